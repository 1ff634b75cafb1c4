// End to end with two real tavro processes over the cable: the line each
// side writes when a transfer completes (byte count and SHA-256 of the
// lines, each counted with CR LF) is the same on both, and is the SHA-256
// of the file as received with CR LF, computed here by sha256sum; the NUL
// bytes the sender dropped are said.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/integration/transfer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

// The summary line of a log ("27 bytes, SHA-256 <hex>"), empty when none;
// more than one is a failure.
std::string SummaryIn(const std::string& log) {
    static const std::regex line(" --- ([0-9]+ bytes, SHA-256 [0-9a-f]{64}) ---");
    std::string found;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it) {
        EXPECT_TRUE(found.empty()) << "two summaries in " << log;
        found = (*it)[1];
    }
    return found;
}

// What sha256sum says of the file at path, in the summary's form.
std::string SummaryBySha256sum(const fs::path& path) {
    std::string command = "sha256sum < '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "(sha256sum did not start)";
    }
    char hex[65] = "";
    int read = std::fscanf(pipe, "%64s", hex);
    pclose(pipe);
    if (read != 1) {
        return "(sha256sum said nothing)";
    }
    return std::to_string(FileSize(path)) + " bytes, SHA-256 " + hex;
}

TEST_F(TransferTest, BothSidesShowTheSameCheckOfTheLines) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> receiverOptions;
        std::string received;
        std::string dropped;  // the sender's text about NUL bytes, empty for none
    };
    const std::string crlf = "one\r\ntwo\r\n\r\nlast\r\n";
    const Case cases[] = {
        {"CR LF lines", crlf, {}, crlf, ""},
        {"LF lines with NUL bytes",
         std::string("one\ntw\0o\n\0\nlast", 15),
         {},
         crlf,
         "2 NUL bytes of \"in.txt\" dropped: they cannot be sent"},
        {"received with --lf", "one\ntwo\n\nlast\n", {"--lf"}, "one\ntwo\n\nlast\n", ""},
        {"an empty file", "", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cable cable;
        fs::path rx;
        fs::path tx;
        ASSERT_TRUE(StartCase(c.name, "in.txt", c.file, &cable, &rx, &tx));
        std::vector<std::string> args = {"out.txt", "/p1r", "/x"};
        args.insert(args.end(), c.receiverOptions.begin(), c.receiverOptions.end());
        ChildProcess receiver = StartTavro(rx, args, {{"TAVRO_COM1", cable.endA}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"out.txt\"", 10s))
            << Log(rx) << Errors(rx);
        ChildProcess sender = StartTavro(tx, {"in.txt", "/p1", "/x"}, {{"TAVRO_COM1", cable.endB}});
        EXPECT_EQ(sender.Wait(60s), 0) << Log(tx) << Errors(tx);
        EXPECT_EQ(receiver.Wait(30s), 0) << Log(rx) << Errors(rx);
        ASSERT_EQ(ReadWholeFile(rx / "out.txt"), c.received);

        // The check is of the lines with CR LF, whatever the files hold.
        WriteWholeFile(rx / "as-crlf.txt", crlf.substr(0, c.file.empty() ? 0 : crlf.size()));
        std::string expected = SummaryBySha256sum(rx / "as-crlf.txt");
        EXPECT_EQ(SummaryIn(Log(tx)), expected) << Log(tx);
        EXPECT_EQ(SummaryIn(Log(rx)), expected) << Log(rx);
        // It follows the completion text.
        EXPECT_LT(Log(tx).find("transmitted."), Log(tx).find("SHA-256"));
        EXPECT_LT(Log(rx).find("received."), Log(rx).find("SHA-256"));

        if (c.dropped.empty()) {
            EXPECT_EQ(Log(tx).find("NUL"), std::string::npos) << Log(tx);
            EXPECT_EQ(Errors(tx).find("NUL"), std::string::npos) << Errors(tx);
        } else {
            EXPECT_NE(Log(tx).find(c.dropped), std::string::npos) << Log(tx);
            EXPECT_NE(Errors(tx).find("tavro: " + c.dropped), std::string::npos) << Errors(tx);
        }
    }
}

}  // namespace
