// The full-screen front-end while a transfer runs: the screen is painted at a
// bounded rate, however fast lines go, and the transfer does not wait for
// it. The sender runs full screen on a pseudo-terminal the test reads; the
// receiver on the console; a nullmodem cable between them.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/integration/processes.h"
#include "tests/integration/receiving_end.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kRows = 24;
constexpr int kCols = 80;

TEST(TerminalPaint, ThePaintRateIsBoundedWhileATransferRuns) {
    TempDir root("tavro-paint");
    ASSERT_TRUE(root.ok());
    fs::create_directories(root / "tx");
    // Lines that differ, so each one echoed changes the pane.
    {
        std::ofstream in(root / "tx" / "in.txt", std::ios::binary);
        for (int i = 0; i < 4000; ++i) {
            in << "line " << i << " of a file whose every line is shown in the pane\r\n";
        }
    }
    ReceivingEnd far;
    ASSERT_TRUE(StartReceivingEnd(root.path(), {}, &far));

    // The sender's terminal: 80 x 24, read by the test.
    Pty terminal(PtyOptions{.openSlave = true});
    ASSERT_TRUE(terminal.ok());
    struct winsize size {};
    size.ws_row = kRows;
    size.ws_col = kCols;
    ASSERT_EQ(ioctl(terminal.master(), TIOCSWINSZ, &size), 0);
    auto start = std::chrono::steady_clock::now();
    ChildProcess sender =
        StartTerminalTavro(terminal, root / "tx", {"in.txt", "/p1", "/e", "/s", "/x"},
                           {{"TAVRO_COM1", far.senderPort()}});
    ASSERT_TRUE(sender.started());

    size_t bytes = 0;
    int status = -1;
    while (status < 0 && std::chrono::steady_clock::now() - start < 60s) {
        bytes += ReadWaiting(terminal.master(), 20, 0).size();
        status = sender.Wait(0ms);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, 0) << ReadWholeFile(root / "tx" / "stderr.log");
    EXPECT_EQ(far.receiver.Wait(10s), 0) << ReadWholeFile(root / "rx" / "stderr.log");
    EXPECT_EQ(ReadWholeFile(root / "rx" / "out.txt"), ReadWholeFile(root / "tx" / "in.txt"));

    // Every line echoed scrolls the pane, so a paint per line would write
    // the whole pane 4000 times. At about 30 paints a second the terminal
    // gets at most a few whole screens' worth a second: allow 40 paints of
    // every cell with four bytes each, plus the start and the end.
    double bound = 40.0 * kRows * kCols * 4 * seconds + 2.0 * kRows * kCols * 8;
    EXPECT_LT(static_cast<double>(bytes), bound)
        << bytes << " bytes in " << seconds << " s for 4000 lines";
    // Something was shown while the lines went.
    EXPECT_GT(bytes, static_cast<size_t>(kRows * kCols));
}

}  // namespace
