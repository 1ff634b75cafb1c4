// The Open and Save As dialogs through a scripted front-end, the Font
// dialog, and the drawing objects the Font command uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/api/window_api.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/platform/winsys/window_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the file and font dialog calls against a scripted front-end, which hands back the queued
// answers and records each prompt as text. One OPENFILENAME and its two buffers serve all the
// calls of a test, so the path one call leaves behind is the text the next prompt starts from. A
// call with no text answer queued counts as cancelled. The last test leaves the dialogs and
// follows display contexts and font handles from creation to release, deletion and platform reset.
class CommonDialogTest : public WindowTest {
protected:
    char path[128] = "";
    char title[32] = "";
    OPENFILENAME ofn{};
    TempDir temp{"tavro_cdlg"};
    std::string dir;

    // The record points into the fixture's own buffers. Their sizes count the terminator, so a
    // path may have 127 characters and a title 31.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(temp.ok());
        dir = temp.path();
        ofn.lStructSize = OPENFILENAME_SIZE;
        ofn.lpstrFile = path;
        ofn.nMaxFile = sizeof path;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
        ofn.lpstrDefExt = "TXT";
    }
    // The removal is checked, so a directory that cannot be deleted fails the test that left it.
    void TearDown() override {
        EXPECT_TRUE(temp.Remove());
        WindowTest::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // dialog looks for it.
    void Touch(const std::string& p) { std::ofstream(p) << "x"; }
};

TEST_F(CommonDialogTest, CancelChangesNothing) {
    std::strcpy(path, "/old/path.txt");
    std::strcpy(title, "path.txt");
    ofn.lpstrTitle = "File to Transmit";
    // Nothing is queued, so this is a cancel: the prompt is still shown with the old path, but
    // neither buffer is written.
    EXPECT_EQ(GetOpenFileName(&ofn), 0);
    EXPECT_STREQ(path, "/old/path.txt");
    EXPECT_STREQ(title, "path.txt");
    ASSERT_EQ(fe.prompts.size(), 1u);
    EXPECT_EQ(fe.prompts[0], "text: File to Transmit [/old/path.txt]");
    // An empty answer chooses nothing either.
    fe.textAnswers = {""};
    EXPECT_EQ(GetSaveFileName(&ofn), 0);
    EXPECT_STREQ(path, "/old/path.txt");
}

TEST_F(CommonDialogTest, DefaultTitlesAndExtension) {
    struct Case {
        bool save;
        const char* answer;
        const char* prompt;
        const char* path;
        const char* title;
        // Both count from the start of the path. In "/data/report.txt" the name starts at 6 and
        // the extension, after the dot, at 13. For "trailing." the extension is 9, the place of
        // the terminator.
        UINT offset, extension;
    };
    // The order of the rows matters, since each prompt shows the path the row before it left. A
    // dot in a directory is no extension: "/a.b/plain" still gets ".txt", while "trailing." ends
    // in a dot and gets nothing.
    const Case cases[] = {
        {false, "/data/report", "text: Open []", "/data/report.txt", "report.txt", 6, 13},
        {true, "notes", "text: Save As [/data/report.txt]", "notes.txt", "notes.txt", 0, 6},
        {false, "/a.b/file.log", "text: Open [notes.txt]", "/a.b/file.log", "file.log", 5, 10},
        {false, "/a.b/plain", "text: Open [/a.b/file.log]", "/a.b/plain.txt", "plain.txt", 5, 11},
        {false, "trailing.", "text: Open [/a.b/plain.txt]", "trailing.", "trailing.", 0, 9},
        // The extension takes the case of the name typed.
        {false, "/DATA/REPORT", "text: Open [trailing.]", "/DATA/REPORT.TXT", "REPORT.TXT", 6, 13},
        {false, "/DATA/Mixed", "text: Open [/DATA/REPORT.TXT]", "/DATA/Mixed.txt", "Mixed.txt", 6,
         12},
        {false, "/data/2024", "text: Open [/DATA/Mixed.txt]", "/data/2024.txt", "2024.txt", 6, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fe.prompts.clear();
        fe.textAnswers = {c.answer};
        BOOL ok = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
        EXPECT_EQ(ok, 1);
        ASSERT_EQ(fe.prompts.size(), 1u);
        EXPECT_EQ(fe.prompts[0], c.prompt);
        EXPECT_STREQ(path, c.path);
        EXPECT_STREQ(title, c.title);
        EXPECT_EQ(ofn.nFileOffset, c.offset);
        EXPECT_EQ(ofn.nFileExtension, c.extension);
    }
    // Without a default extension the name stays as typed.
    ofn.lpstrDefExt = nullptr;
    fe.textAnswers = {"bare"};
    EXPECT_EQ(GetOpenFileName(&ofn), 1);
    EXPECT_STREQ(path, "bare");
    // There is no dot, so the offset is the length of "bare", where its terminator stands.
    EXPECT_EQ(ofn.nFileExtension, 4u);
}

TEST_F(CommonDialogTest, OpenNeverDemandsThatTheFileExist) {
    // The flags do not ask for an existing file, and the single prompt shows that no question
    // follows the answer.
    fe.textAnswers = {dir + "/missing.txt"};
    EXPECT_EQ(GetOpenFileName(&ofn), 1);
    EXPECT_EQ(std::string(path), dir + "/missing.txt");
    EXPECT_EQ(fe.prompts.size(), 1u);
}

TEST_F(CommonDialogTest, SaveAsksBeforeReplacingAndAsksAgainOnNo) {
    std::string existing = dir + "/exists.txt";
    Touch(existing);
    ofn.lpstrTitle = "File to Receive";
    // The default extension is added before the check for an existing file, so "exists" collides
    // with exists.txt. The "no" brings a second text prompt, and new.txt is then taken without a
    // question.
    fe.textAnswers = {dir + "/exists", dir + "/new"};
    fe.yesNoAnswers = {false};
    EXPECT_EQ(GetSaveFileName(&ofn), 1);
    ASSERT_EQ(fe.prompts.size(), 3u);
    EXPECT_EQ(fe.prompts[1], "yesno: " + existing + " already exists.\nDo you want to replace it?");
    // The prompt after a "no" starts from the refused name, not from the path the record came
    // with.
    EXPECT_EQ(fe.prompts[2], "text: File to Receive [" + existing + "]");
    EXPECT_EQ(std::string(path), dir + "/new.txt");

    fe.prompts.clear();
    fe.textAnswers = {existing};
    fe.yesNoAnswers = {true};
    EXPECT_EQ(GetSaveFileName(&ofn), 1);
    EXPECT_EQ(std::string(path), existing);
    EXPECT_STREQ(title, "exists.txt");

    // Cancel after a "no" ends the dialog with nothing chosen.
    fe.prompts.clear();
    // One text answer is queued, so the prompt that follows the "no" is cancelled. The refused
    // name must not have reached the caller's buffer by then.
    fe.textAnswers = {existing};
    fe.yesNoAnswers = {false};
    std::strcpy(path, "kept");
    EXPECT_EQ(GetSaveFileName(&ofn), 0);
    EXPECT_STREQ(path, "kept");

    // Without OFN_OVERWRITEPROMPT nobody is asked; Open never asks.
    ofn.Flags = 0;
    fe.prompts.clear();
    // Two calls with two prompts in all: both took the existing name with no yes/no question.
    fe.textAnswers = {existing, existing};
    EXPECT_EQ(GetSaveFileName(&ofn), 1);
    EXPECT_EQ(GetOpenFileName(&ofn), 1);
    EXPECT_EQ(fe.prompts.size(), 2u);
}

TEST_F(CommonDialogTest, NamesThatDoNotFit) {
    // A path longer than the record's buffer is refused, not cut.
    std::string longPath = "/" + std::string(140, 'p') + ".txt";
    std::strcpy(path, "before");
    // 1 + 140 + 4 makes 145 characters for a buffer that holds 127. The call fails with one
    // diagnostic and leaves the buffer alone.
    fe.textAnswers = {longPath};
    EXPECT_EQ(GetOpenFileName(&ofn), 0);
    EXPECT_STREQ(path, "before");
    ASSERT_EQ(fe.diagnostics.size(), 1u);
    // 127 characters fit exactly.
    std::string fits = "/" + std::string(122, 'q') + ".txt";
    ASSERT_EQ(fits.size(), 127u);
    fe.textAnswers = {fits};
    EXPECT_EQ(GetOpenFileName(&ofn), 1);
    EXPECT_EQ(std::string(path), fits);
    // The display name is cut to its buffer.
    EXPECT_EQ(std::strlen(title), 31u);
    // The name has 126 characters and the buffer takes the first 31, so the extension is lost.
    // Unlike a path that is too long, this does not fail the call.
    EXPECT_EQ(std::string(title), std::string(31, 'q'));
    EXPECT_EQ(GetOpenFileName(nullptr), 0);
}

// A record with room for any path the system takes holds one of PATH_MAX - 1
// characters whole; a longer answer is refused, never cut to fit.
TEST_F(CommonDialogTest, PathsUpToPathMaxAreTakenWhole) {
    static char big[PATH_MAX];
    ofn.lpstrFile = big;
    ofn.nMaxFile = sizeof big;
    // 1 + (PATH_MAX - 6) + 4 is PATH_MAX - 1, which leaves one byte for the terminator.
    std::string fits = "/" + std::string(PATH_MAX - 6, 'f') + ".txt";
    ASSERT_EQ(fits.size(), (size_t)PATH_MAX - 1);
    fe.textAnswers = {fits};
    EXPECT_EQ(GetOpenFileName(&ofn), 1);
    EXPECT_EQ(std::string(big), fits);
    // PATH_MAX is the first length with no room for the terminator. The slash and ".txt" make up
    // the 5 taken off below.
    for (size_t length : {(size_t)PATH_MAX, (size_t)PATH_MAX + 1, (size_t)PATH_MAX + 500}) {
        SCOPED_TRACE("an answer of " + std::to_string(length) + " characters");
        std::strcpy(big, "before");
        fe.diagnostics.clear();
        fe.textAnswers = {"/" + std::string(length - 5, 'p') + ".txt"};
        EXPECT_EQ(GetOpenFileName(&ofn), 0);
        EXPECT_STREQ(big, "before");
        EXPECT_EQ(fe.diagnostics.size(), 1u);
    }
}

// A record of another size is refused before anything is asked, as on the
// platform the program was written for.
TEST_F(CommonDialogTest, ARecordOfAnotherSizeIsRefused) {
    LOGFONT lf{};
    CHOOSEFONT cf{};
    cf.lpLogFont = &lf;
    fe.fontAnswer = true;
    // Queued once, outside the loop: a refused record must use up no answer, so both are still
    // there for a size that is accepted.
    fe.textAnswers = {"notes.txt", "notes.txt"};
    for (DWORD size : {0u, 46u, 72u, 73u, static_cast<DWORD>(sizeof(OPENFILENAME))}) {
        SCOPED_TRACE(size);
        fe.prompts.clear();
        ofn.lStructSize = size;
        cf.lStructSize = size;
        BOOL fileAccepted = size == OPENFILENAME_SIZE;
        BOOL fontAccepted = size == CHOOSEFONT_SIZE;
        EXPECT_EQ(GetOpenFileName(&ofn) != 0, fileAccepted);
        EXPECT_EQ(GetSaveFileName(&ofn) != 0, fileAccepted);
        EXPECT_EQ(ChooseFont(&cf) != 0, fontAccepted);
        // An accepted file record prompts twice, for Open and for Save As, and an accepted font
        // record once. A refused one adds nothing.
        EXPECT_EQ(fe.prompts.size(), (fileAccepted ? 2u : 0u) + (fontAccepted ? 1u : 0u));
    }
}

TEST_F(CommonDialogTest, ChooseFontAsksTheFrontEnd) {
    LOGFONT lf{};
    CHOOSEFONT cf{};
    cf.lStructSize = CHOOSEFONT_SIZE;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    // The front-end declines until fontAnswer is set, but it is asked all the same.
    EXPECT_EQ(ChooseFont(&cf), 0);
    EXPECT_EQ(fe.prompts.back(), "font: ");
    fe.fontAnswer = true;
    std::strcpy(fe.fontChoice.lfFaceName, "Fixed");
    fe.fontChoice.lfHeight = 16;
    EXPECT_EQ(ChooseFont(&cf), 1);
    EXPECT_STREQ(lf.lfFaceName, "Fixed");
    EXPECT_EQ(ChooseFont(&cf), 1);
    EXPECT_EQ(fe.prompts.back(), "font: Fixed");  // starts from the last choice
    // fontAnswer is still true here, so the failure comes from the null pointer and not from a
    // cancel.
    cf.lpLogFont = nullptr;
    EXPECT_EQ(ChooseFont(&cf), 0);
    EXPECT_EQ(ChooseFont(nullptr), 0);
}

TEST_F(CommonDialogTest, FontsAndDisplayContexts) {
    HWND h = MakeTopLevel();
    HDC dc = GetDC(h);
    EXPECT_NE(dc, 0);
    EXPECT_EQ(GetDC(4321), 0);
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    // A context can be given back once; the second release finds nothing to release.
    EXPECT_EQ(ReleaseDC(h, dc), 0);

    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "Courier");
    lf.lfHeight = -12;
    EXPECT_EQ(CreateFontIndirect(nullptr), 0);
    HFONT first = CreateFontIndirect(&lf);
    ASSERT_NE(first, 0);
    lf.lfHeight = 20;
    HFONT second = CreateFontIndirect(&lf);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(platform::LiveFontCount(), 2u);
    LOGFONT back{};
    ASSERT_TRUE(platform::GetFontLogFont(first, &back));
    // lf was set to 20 after the first font was made, so -12 shows that the font keeps its own
    // copy.
    EXPECT_EQ(back.lfHeight, -12);
    EXPECT_STREQ(back.lfFaceName, "Courier");
    EXPECT_EQ(DeleteObject(first), 1);
    EXPECT_EQ(DeleteObject(first), 0);
    EXPECT_EQ(DeleteObject(999), 0);
    EXPECT_EQ(platform::LiveFontCount(), 1u);
    EXPECT_FALSE(platform::GetFontLogFont(first, &back));
    // The second font was never deleted; the reset has to drop it.
    platform::ResetPlatform();
    EXPECT_EQ(platform::LiveFontCount(), 0u);
}

}  // namespace
