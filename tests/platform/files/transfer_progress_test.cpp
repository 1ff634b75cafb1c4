// A transfer's progress: lines counted against the file, its size and what
// the reader has read, the text the front-ends show, and its end when the
// file closes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/api/file_api.h"
#include "platform/api/progress_api.h"
#include "platform/frontend/frontend.h"
#include "tests/fakes/driven_clock.h"
#include "tests/fakes/scripted_frontend.h"
#include "tests/support/temp_dir.h"

namespace {

// The scripted front-end records each report it is given, so the test checks the last entry after
// each step: mid-transfer, past what was read, and after the close.
TEST(TransferProgress, CountsLinesAgainstTheFileAndEndsWhenItCloses) {
    TempDir dir("tavro-progress");
    ASSERT_TRUE(dir.ok());
    std::string path = (dir / "notes.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 100; ++i) {
            out << "0123456789\r\n";  // 12 bytes a line, 1200 in all
        }
    }
    DrivenClock clock;
    ScriptedFrontEnd fe;
    OFSTRUCT ofs{};
    HFILE file = OpenFile(path.c_str(), &ofs, OF_READ);
    ASSERT_GE(file, 0);
    BYTE buffer[1200];
    // The read has to come before the lines are noted, because the count of bytes sent is held to
    // what has been read from the handle.
    ASSERT_EQ(_lread(file, buffer, 600), 600);  // the reader is half-way
    NoteTransferLine(file, "notes.txt", 1, 12);
    // Time moves only after the first line is noted, so the elapsed time runs from that line and
    // the nine later ones all see 1000 ms.
    clock.Advance(1000);
    for (int i = 0; i < 9; ++i) {
        NoteTransferLine(file, "notes.txt", 1, 12);
    }
    ASSERT_EQ(fe.progress.size(), 10u);
    const platform::TransferProgress& p = fe.progress.back();
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(p.transmit);
    EXPECT_EQ(p.name, "notes.txt");
    EXPECT_EQ(p.lines, 10u);
    EXPECT_EQ(p.bytes, 120u);
    EXPECT_EQ(p.total, 1200u);
    EXPECT_EQ(p.elapsedMs, 1000u);
    // 120 of 1200 bytes is 10%. 120 bytes in one second give 120 B/s, and the 1080 bytes left take
    // 9 s. 1200 / 1024 is 1.17, shown as 1.2 KB.
    EXPECT_EQ(platform::ProgressText(p),
              "Sending notes.txt: 10 lines, 120 B of 1.2 KB (10%), 120 B/s, 9 s left");
    // Never more than the reader has read (lines with shorter ends).
    for (int i = 0; i < 60; ++i) {
        // Seventy lines of 12 bytes would make 840, but only 600 have been read, so the count
        // stops there.
        NoteTransferLine(file, "notes.txt", 1, 12);
    }
    EXPECT_EQ(fe.progress.back().bytes, 600u);

    _lclose(file);
    ASSERT_FALSE(fe.progress.empty());
    EXPECT_FALSE(fe.progress.back().active);
    // A handle that is not open counts nothing.
    size_t before = fe.progress.size();
    NoteTransferLine(file, "notes.txt", 1, 12);
    EXPECT_EQ(fe.progress.size(), before);
}

TEST(TransferProgress, TheLineTheFrontEndsShow) {
    auto make = [](bool transmit, uint32_t lines, uint64_t bytes, uint64_t total, uint32_t ms) {
        platform::TransferProgress p;
        p.active = true;
        p.transmit = transmit;
        p.name = "f.txt";
        p.lines = lines;
        p.bytes = bytes;
        p.total = total;
        p.elapsedMs = ms;
        return p;
    };
    // Shares and rates are cut, not rounded: 1 KB of 1 MB is 0%, and 2 bytes in 800 ms is 2 B/s.
    // In the "minutes left" case 1023 KB remain at 1 KB/s, so 1023 s, which is 17 min 3 s.
    const struct {
        const char* name;
        platform::TransferProgress progress;
        const char* text;
    } cases[] = {
        {"the first line: no rate yet", make(true, 1, 40, 4000, 0),
         "Sending f.txt: 1 line, 40 B of 3.9 KB (1%)"},
        {"a receive has no share", make(false, 500, 30720, 0, 2000),
         "Receiving f.txt: 500 lines, 30.0 KB, 15.0 KB/s"},
        {"minutes left", make(true, 10, 1024, 1024 * 1024, 1000),
         "Sending f.txt: 10 lines, 1.0 KB of 1.0 MB (0%), 1.0 KB/s, 17 min 3 s left"},
        {"done: 100%, nothing left", make(true, 9, 4000, 4000, 4000),
         "Sending f.txt: 9 lines, 3.9 KB of 3.9 KB (100%), 1000 B/s"},
        {"an empty file's size is unknown", make(true, 1, 2, 0, 800),
         "Sending f.txt: 1 line, 2 B, 2 B/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ProgressText(c.progress), c.text);
    }
}

}  // namespace
