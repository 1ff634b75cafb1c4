// The message loop and its transfer steps, with scripted stand-ins for the
// protocol functions, a recording main window and a real edit control as
// the pane.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/exit_status.h"
#include "app/main_loop.h"
#include "platform/api/comm_api.h"
#include "platform/api/digest_api.h"
#include "platform/api/file_api.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "protocol/line_frame.h"
#include "protocol/line_sender.h"
#include "resources/resource_ids.h"
#include "tests/app/scripted_protocol.h"
#include "tests/fakes/program_fixture.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/fakes/scripted_frontend.h"
#include "tests/support/pipe.h"

namespace {

namespace sp = scripted_protocol;

struct Delivered {
    UINT message;
    WPARAM wParam;
};

std::vector<Delivered>& DeliveredMessages() {
    static std::vector<Delivered> messages;
    return messages;
}

// Stands in for the main window: records what reaches it and does nothing
// about WM_CLOSE, so a test can see whether the loop asked for it.
LRESULT RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE || message >= WM_USER) {
        DeliveredMessages().push_back({message, wParam});
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// Ends the loop once it has gone idle. The platform waits on its inputs only
// when nothing happened since its last look, and every stand-in call counts
// as activity, so a wait means no transfer step ran before it. This
// descriptor is always ready: each wait sees it at once. On every third
// wait (so at least one idle pass lies between) it runs onIdle if set, else
// posts WM_QUIT.
class IdleWatch {
public:
    IdleWatch() {
        if (pipe_.ok()) {
            (void)!write(pipe_.write, "x", 1);
            platform::AddWaitFd(pipe_.read, POLLIN, &IdleWatch::Ready, this);
        }
    }
    ~IdleWatch() { platform::RemoveWaitFd(pipe_.read); }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    std::function<void()> onIdle;
    int waits = 0;

private:
    static void Ready(int, short, void* context) {
        auto* self = static_cast<IdleWatch*>(context);
        if (++self->waits % 3 != 0) {
            return;
        }
        if (self->onIdle) {
            std::function<void()> once = std::move(self->onIdle);
            self->onIdle = nullptr;
            once();
            return;
        }
        PostQuitMessage(0);
    }

    Pipe pipe_;
};

// The text with the title in place of its %s, if it has one.
std::string Text(const char* format, const char* title) {
    std::string text = format;
    size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, title);
    }
    return text;
}

const char kTransmitted[] = "\r\n --- File \"%s\" transmitted. ---\r\n\r\n";
const char kTransmitError[] = "\r\n --- Error transmitting \"%s\". ---\r\n\r\n";
const char kReceived[] = "\r\n --- File \"%s\" received.  ---\r\n\r\n";
const char kReceiveError[] = "\r\n --- Error receiving \"%s\". ---\r\n\r\n";
// The check after a completed transfer of no lines.
const char kNoLines[] =
    "\r\n --- 0 bytes, SHA-256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 "
    "---\r\n\r\n";

// The program's fresh state with a main window of the test's own that
// records what reaches it, and the pane.
class MainLoopTest : public ProgramFixture {
public:
    void SetUp() override {
        StartFresh();
        if (HasFatalFailure()) {
            return;
        }
        sp::Reset();
        DeliveredMessages().clear();

        WNDCLASS wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = TavroInstance();
        wc.lpszClassName = "LOOPTEST";
        ASSERT_TRUE(RegisterClass(&wc));
        App.hInst = TavroInstance();
        App.hWndMain = CreateWindow("LOOPTEST", APP_TITLE, WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0,
                                    0, TavroInstance(), nullptr);
        ASSERT_NE(App.hWndMain, 0);
        App.hWndEdit =
            CreateWindow("EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 0,
                         0, 400, 300, App.hWndMain, IDC_DISPLAY, TavroInstance(), nullptr);
        ASSERT_NE(App.hWndEdit, 0);
        App.fConnected = 1;
        // As Send and Receive start them.
        DigestStart(&App.TxDigest);
        DigestStart(&App.RxDigest);
        frontEnd_.appended.clear();
        frontEnd_.titles.clear();
    }

    void TearDown() override {
        EXPECT_EQ(sp::Unscripted(), 0) << "a stand-in was called beyond its script";
        ProgramFixture::TearDown();
    }

    // A real file to stand for the transmitted or received one.
    HFILE OpenScratchFile(const char* name) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << "AB\r\nC\r\n";
        OFSTRUCT ofs = {};
        return OpenFile(path.c_str(), &ofs, OF_READWRITE);
    }

    void StartTransmit(WORD flags, const char* title = "data.txt") {
        App.hTxFile = OpenScratchFile(title);
        ASSERT_GE(App.hTxFile, 0);
        std::snprintf(App.FileTitle, sizeof App.FileTitle, "%s", title);
        App.TransferFlags = flags | TF_TRANSMIT;
        SetWindowText(App.hWndMain, (std::string("Transmitting [") + title + "]").c_str());
    }

    // The scratch file stands for the receive's partial file.
    void StartReceive(WORD flags, const char* title = "recv.txt") {
        App.hRxFile = OpenScratchFile(title);
        ASSERT_GE(App.hRxFile, 0);
        std::snprintf(App.RxPartPath, sizeof App.RxPartPath, "%s/%s", dir_.c_str(), title);
        std::snprintf(App.FileTitle, sizeof App.FileTitle, "%s", title);
        App.TransferFlags = flags | TF_RECEIVE;
        SetWindowText(App.hWndMain, (std::string("Receiving [") + title + "]").c_str());
    }

    // Runs the loop until it has gone idle (or a stand-in ran out), then
    // takes what is still queued.
    int16_t RunLoop() {
        IdleWatch idle;
        idle.onIdle = onIdle_;
        int16_t result = MainLoop();
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            leftover_.push_back({msg.message, msg.wParam});
        }
        return result;
    }

    // WM_CLOSE reached the window, or waits in the queue behind WM_QUIT.
    bool CloseRequested() const {
        for (const Delivered& d : DeliveredMessages()) {
            if (d.message == WM_CLOSE) {
                return true;
            }
        }
        for (const Delivered& d : leftover_) {
            if (d.message == WM_CLOSE) {
                return true;
            }
        }
        return false;
    }

    std::string Title() const {
        char buffer[128] = "";
        GetWindowText(App.hWndMain, buffer, sizeof buffer);
        return buffer;
    }

    static bool IsOpen(HFILE file) { return _llseek(file, 0, 1) != -1; }

    ScriptedFrontEnd frontEnd_;
    std::vector<Delivered> leftover_;
    std::function<void()> onIdle_;
};

// ---- Transmit --------------------------------------------------------------

TEST_F(MainLoopTest, EmptyFileSendsOnlyTheEndOfFileFrame) {
    StartTransmit(0, "empty.txt");
    HFILE file = App.hTxFile;
    App.RxSum = 0x55;
    sp::ScriptEndOfData();
    sp::ScriptSend(1);

    EXPECT_EQ(RunLoop(), 0);

    ASSERT_EQ(sp::Sends().size(), 1u);
    EXPECT_EQ(sp::Sends()[0].frame, std::string("\x1A\x0D\x27"));
    EXPECT_EQ(sp::Sends()[0].after, 0);
    EXPECT_EQ(sp::Sends()[0].offset, 0);
    EXPECT_EQ(sp::ReadHandles(), std::vector<HFILE>{file});
    EXPECT_EQ(frontEnd_.appended, Text(kTransmitted, "empty.txt") + kNoLines);
    EXPECT_EQ(Title(), APP_TITLE);
    EXPECT_EQ(App.hTxFile, -1);
    EXPECT_FALSE(IsOpen(file));
    EXPECT_EQ(App.TransferFlags & TF_TRANSMIT, 0);
    EXPECT_EQ(App.TxLineLen, 0);
    EXPECT_EQ(App.RxSum, 0);
    EXPECT_FALSE(CloseRequested());
}

TEST_F(MainLoopTest, TwoLinesTakeTwoStepsThenTheEndOfFileFrame) {
    StartTransmit(0);
    sp::ScriptLine("AB");
    sp::ScriptLine("C");
    sp::ScriptEndOfData("DEFG");
    sp::ScriptSend(1);
    sp::ScriptSend(1);
    sp::ScriptSend(1);

    EXPECT_EQ(RunLoop(), EXIT_OK);

    EXPECT_EQ(sp::Calls(),
              (std::vector<std::string>{"read", "send", "read", "send", "read", "send"}));
    ASSERT_EQ(sp::Sends().size(), 3u);
    EXPECT_EQ(sp::Sends()[0].frame, std::string("AB\x0D\x90"));
    EXPECT_EQ(sp::Sends()[1].frame, std::string("C\x0D\x50"));
    // The end-of-file frame lies where the reader's last scan began, over
    // the unfinished last line, and a NUL ends it there.
    EXPECT_EQ(sp::Sends()[2].frame, std::string("\x1A\x0D\x27"));
    EXPECT_EQ(sp::Sends()[2].after, 0);
    EXPECT_EQ(sp::Sends()[2].offset, 7);
    // The check counts each acknowledged line's data with CR LF: "AB\r\nC\r\n".
    EXPECT_EQ(frontEnd_.appended,
              Text(kTransmitted, "data.txt") +
                  "\r\n --- 7 bytes, SHA-256 "
                  "5c868562c7eb54cff8a59179094d85b24cf35a590cd1047ca5733aa36817f8b6 ---\r\n\r\n");
    EXPECT_EQ(App.hTxFile, -1);
    EXPECT_EQ(App.TransferFlags, 0);
}

TEST_F(MainLoopTest, EndOfFileFrameIsNeitherEchoedNorCountedAndFlagsComeBack) {
    const WORD options = TF_ECHO | TF_LINECOUNT | TF_APPEND | TF_TIMEOUT;
    for (int16_t answer : {1, 0}) {
        SCOPED_TRACE(answer ? "end-of-file frame acknowledged" : "end-of-file frame unanswered");
        sp::Reset();
        StartTransmit(options);
        sp::ScriptLine("A");
        sp::ScriptEndOfData();
        sp::ScriptSend(1);
        sp::ScriptSend(answer);

        EXPECT_EQ(RunLoop(), answer ? EXIT_OK : EXIT_TRANSFER_FAILED);

        ASSERT_EQ(sp::Sends().size(), 2u);
        EXPECT_EQ(sp::Sends()[0].flags, options | TF_TRANSMIT);
        EXPECT_EQ(sp::Sends()[1].flags, (options | TF_TRANSMIT) & ~(TF_ECHO | TF_LINECOUNT));
        EXPECT_EQ(App.TransferFlags, options);
    }
}

// Without the answer to its end-of-file frame the receiver may never have
// closed its file: the transmit failed, though the file is done with.
TEST_F(MainLoopTest, UnansweredEndOfFileFrameFailsTheTransmitWithItsText) {
    frontEnd_.screen = true;
    StartTransmit(TF_EXITONDONE | TF_LINECOUNT);
    SetWindowText(App.hWndMain, "Line 2");
    HFILE file = App.hTxFile;
    sp::ScriptEndOfData();
    sp::ScriptSend(0);

    EXPECT_EQ(RunLoop(), EXIT_TRANSFER_FAILED);

    EXPECT_EQ(frontEnd_.appended, Text(kTransmitError, "data.txt"));
    EXPECT_EQ(Title(), APP_TITLE);
    EXPECT_EQ(App.hTxFile, -1);
    EXPECT_FALSE(IsOpen(file));
    EXPECT_EQ(App.TransferFlags, TF_EXITONDONE | TF_LINECOUNT);
    EXPECT_FALSE(CloseRequested());
    EXPECT_EQ(frontEnd_.diagnostics,
              (std::vector<std::string>{"transmitting \"data.txt\" failed at the end of the file: "
                                        "not acknowledged"}));
}

// A close that comes while a transfer runs (a signal, the menu) ends the run
// with the transfer unfinished: no success or failure text in the pane, the
// interruption on the diagnostic line, the interrupted status.
TEST_F(MainLoopTest, CloseDuringATransferEndsTheRunAsInterrupted) {
    struct Case {
        const char* name;
        bool receive;
        bool atEnd;  // the end-of-file frame's answer was awaited
        const char* diagnostic;
    };
    const Case cases[] = {
        {"waiting for a line's answer", false, false, "transmit of \"data.txt\" interrupted"},
        {"waiting for the end-of-file frame's answer", false, true,
         "transmit of \"data.txt\" interrupted"},
        {"waiting for a frame", true, false,
         "receive of \"recv.txt\" interrupted; the lines received are kept in \"%s\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        frontEnd_.diagnostics.clear();
        if (c.receive) {
            StartReceive(0);
        } else {
            StartTransmit(0);
        }
        sp::QuitWhenCalled();
        if (c.receive) {
            sp::ScriptReceive(RX_MESSAGE_WAITING);
        } else {
            if (c.atEnd) {
                sp::ScriptEndOfData();
            } else {
                sp::ScriptLine("A");
            }
            sp::ScriptSend(SEND_INTERRUPTED);
        }
        EXPECT_EQ(RunLoop(), EXIT_INTERRUPTED);

        EXPECT_EQ(frontEnd_.appended.find("---"), std::string::npos) << frontEnd_.appended;
        EXPECT_EQ(frontEnd_.diagnostics,
                  (std::vector<std::string>{Text(c.diagnostic, App.RxPartPath)}));
        TearDown();
    }
}

TEST_F(MainLoopTest, RefusedLineEndsTheTransmitAtOnceWithItsFileOpen) {
    frontEnd_.screen = true;
    StartTransmit(TF_EXITONDONE);
    HFILE file = App.hTxFile;
    sp::ScriptLine("A");
    sp::ScriptLine("B");
    sp::ScriptEndOfData();
    sp::ScriptSend(0);
    sp::ScriptSend(1);
    sp::ScriptSend(1);

    EXPECT_EQ(RunLoop(), EXIT_TRANSFER_FAILED);

    EXPECT_EQ(sp::Calls(), (std::vector<std::string>{"read", "send"}));
    EXPECT_EQ(frontEnd_.appended, Text(kTransmitError, "data.txt"));
    EXPECT_EQ(Title(), APP_TITLE);
    EXPECT_EQ(App.TransferFlags, TF_EXITONDONE);
    EXPECT_EQ(App.hTxFile, file);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_FALSE(CloseRequested());
}

// A file that cannot be read on (a failed read, a line too long for the
// buffer) ends the transmit as failed: no end-of-file frame, nothing said to
// be transmitted, no exit, the file left open.
TEST_F(MainLoopTest, FileThatCannotBeReadOnEndsTheTransmitAsFailed) {
    frontEnd_.screen = true;
    StartTransmit(TF_EXITONDONE);
    HFILE file = App.hTxFile;
    sp::ScriptLine("A");
    sp::ScriptCannotRead();
    sp::ScriptSend(1);

    EXPECT_EQ(RunLoop(), EXIT_TRANSFER_FAILED);

    EXPECT_EQ(sp::Calls(), (std::vector<std::string>{"read", "send", "read"}));
    EXPECT_EQ(frontEnd_.appended, Text(kTransmitError, "data.txt"));
    EXPECT_EQ(Title(), APP_TITLE);
    EXPECT_EQ(App.TransferFlags, TF_EXITONDONE);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_FALSE(CloseRequested());
}

// ---- Receive ----------------------------------------------------------------

TEST_F(MainLoopTest, ReceivedEndOfFileCompletesTheReceive) {
    for (bool receiverClosed : {true, false}) {
        SCOPED_TRACE(receiverClosed ? "receiver closed the file" : "file still open");
        sp::Reset();
        frontEnd_.appended.clear();
        StartReceive(0);
        HFILE file = App.hRxFile;
        App.RxSum = 0x33;
        sp::ScriptReceive(RX_END_OF_FILE, receiverClosed);

        EXPECT_EQ(RunLoop(), 0);

        EXPECT_EQ(frontEnd_.appended, Text(kReceived, "recv.txt") + kNoLines);
        EXPECT_EQ(Title(), APP_TITLE);
        EXPECT_EQ(App.hRxFile, -1);
        EXPECT_FALSE(IsOpen(file));
        EXPECT_EQ(App.TransferFlags, 0);
        EXPECT_EQ(App.RxSum, 0);
    }
}

TEST_F(MainLoopTest, SilenceEndsTheReceiveKeepingFileAndLine) {
    frontEnd_.screen = true;
    StartReceive(TF_EXITONDONE);
    HFILE file = App.hRxFile;
    App.RxCount = 2;
    App.RxSum = 0x83;
    App.RxLine[0] = 'A';
    App.RxLine[1] = 'B';
    std::snprintf(App.RxPartPath, sizeof App.RxPartPath, "%s", "/some/where/recv.txt.part");
    sp::ScriptReceive(RX_SILENCE);

    EXPECT_EQ(RunLoop(), EXIT_TRANSFER_FAILED);

    // The error, then where the lines received so far are.
    EXPECT_EQ(frontEnd_.appended,
              Text(kReceiveError, "recv.txt") +
                  "\r\n --- The lines received so far are kept in \"/some/where/recv.txt.part\". "
                  "---\r\n\r\n");
    EXPECT_EQ(Title(), APP_TITLE);
    EXPECT_EQ(App.TransferFlags, TF_EXITONDONE);
    EXPECT_EQ(App.hRxFile, file);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_EQ(App.RxCount, 2);
    EXPECT_EQ(App.RxSum, 0x83);
    EXPECT_EQ(App.RxLine[0], 'A');
    EXPECT_FALSE(CloseRequested());
}

// A port whose device hung up during a transfer ends the transfer as
// failed with the device named, and the connection is closed.
TEST_F(MainLoopTest, HangUpEndsTheTransferAndClosesThePort) {
    const char kHungUp[] =
        "\r\n --- COM1 (/dev/ttyS0) hung up. ---\r\n\r\n"
        "\r\n --- Communications port closed. ---\r\n\r\n";
    for (bool transmit : {true, false}) {
        SCOPED_TRACE(transmit ? "transmit" : "receive");
        TearDown();
        SetUp();
        App.CommId = OpenComm("com1", 1024, 256);
        ASSERT_EQ(App.CommId, 0);
        std::string pane;
        std::string why;
        if (transmit) {
            StartTransmit(0);
            sp::ScriptLine("A");
            sp::ScriptSend(0);
            App.TxFailure = TXF_HUNG_UP;
            pane = Text(kTransmitError, "data.txt");
            why = "transmitting \"data.txt\" failed at line 1: COM1 (/dev/ttyS0) hung up";
        } else {
            StartReceive(0);
            std::snprintf(App.RxPartPath, sizeof App.RxPartPath, "%s", "/r/recv.txt.part");
            sp::ScriptReceive(RX_HUNG_UP);
            pane = Text(kReceiveError, "recv.txt") +
                   "\r\n --- The lines received so far are kept in \"/r/recv.txt.part\". "
                   "---\r\n\r\n";
            why =
                "receiving \"recv.txt\" failed: COM1 (/dev/ttyS0) hung up; the lines received "
                "are kept in \"/r/recv.txt.part\"";
        }

        EXPECT_EQ(RunLoop(), EXIT_TRANSFER_FAILED);

        EXPECT_EQ(frontEnd_.appended, pane + kHungUp);
        ASSERT_FALSE(frontEnd_.diagnostics.empty());
        EXPECT_EQ(frontEnd_.diagnostics.back(), why);
        EXPECT_EQ(App.fConnected, 0);
        EXPECT_FALSE(scripted_comm::IsOpen());
        EXPECT_EQ(App.TransferFlags & (TF_TRANSMIT | TF_RECEIVE), 0);
        EXPECT_EQ(Title(), APP_TITLE);
    }
}

// A line that could not be written ends the receive at once: the pane and
// the diagnostic give the partial file and the system's reason, the lines
// so far stay in the partial file, and the run fails (status 1).
TEST_F(MainLoopTest, WriteFailureEndsTheReceiveWithTheReason) {
    StartReceive(TF_EXITONDONE);
    // The partial file open for reading only: a write there fails.
    _lclose(App.hRxFile);
    OFSTRUCT ofs = {};
    App.hRxFile = OpenFile(App.RxPartPath, &ofs, OF_READ);
    ASSERT_GE(App.hRxFile, 0);
    ASSERT_EQ(_lwrite(App.hRxFile, "x", 1), -1);
    HFILE file = App.hRxFile;
    sp::ScriptReceive(RX_WRITE_FAILED);

    EXPECT_EQ(RunLoop(), EXIT_TRANSFER_FAILED);

    std::string part = App.RxPartPath;
    EXPECT_EQ(frontEnd_.appended,
              "\r\n --- cannot write " + part + ": Bad file descriptor. ---\r\n\r\n" +
                  Text(kReceiveError, "recv.txt") +
                  "\r\n --- The lines received so far are kept in \"" + part + "\". ---\r\n\r\n");
    ASSERT_EQ(frontEnd_.diagnostics.size(), 1u);
    EXPECT_EQ(frontEnd_.diagnostics[0], "receiving \"recv.txt\" failed: cannot write " + part +
                                            ": Bad file descriptor; the lines received are kept "
                                            "in \"" +
                                            part + "\"");
    EXPECT_EQ(Title(), APP_TITLE);
    EXPECT_EQ(App.TransferFlags, TF_EXITONDONE);
    EXPECT_EQ(App.hRxFile, file);
    EXPECT_TRUE(CloseRequested());
}

// A receive that ends before any line came leaves no partial file: the
// empty one is closed and removed, and no text points to it.
TEST_F(MainLoopTest, ReceiveEndingBeforeAnyLineRemovesItsEmptyPartialFile) {
    for (int16_t result : {RX_SILENCE, RX_WRITE_FAILED}) {
        SCOPED_TRACE(result == RX_SILENCE ? "silence" : "write failure");
        sp::Reset();
        frontEnd_.appended.clear();
        frontEnd_.diagnostics.clear();
        std::string part = dir_ + "/empty.txt.part";
        OFSTRUCT ofs = {};
        App.hRxFile = OpenFile(part.c_str(), &ofs, OF_CREATE);
        ASSERT_GE(App.hRxFile, 0);
        std::snprintf(App.RxPartPath, sizeof App.RxPartPath, "%s", part.c_str());
        std::snprintf(App.FileTitle, sizeof App.FileTitle, "%s", "empty.txt");
        App.TransferFlags = TF_RECEIVE;
        HFILE file = App.hRxFile;
        sp::ScriptReceive(result);

        EXPECT_EQ(RunLoop(), EXIT_TRANSFER_FAILED);

        EXPECT_EQ(App.hRxFile, -1);
        EXPECT_FALSE(IsOpen(file));
        EXPECT_EQ(access(part.c_str(), F_OK), -1) << "the empty partial file is still there";
        EXPECT_EQ(frontEnd_.appended.find("kept"), std::string::npos) << frontEnd_.appended;
        ASSERT_EQ(frontEnd_.diagnostics.size(), 1u);
        EXPECT_EQ(frontEnd_.diagnostics[0].find("kept"), std::string::npos);
    }
}

TEST_F(MainLoopTest, WaitingMessageLetsTheReceiveGoOn) {
    StartReceive(0);
    sp::ScriptReceive(RX_MESSAGE_WAITING);
    sp::ScriptReceive(RX_MESSAGE_WAITING);
    sp::ScriptReceive(RX_END_OF_FILE);

    EXPECT_EQ(RunLoop(), 0);

    EXPECT_EQ(sp::Calls(), (std::vector<std::string>{"receive", "receive", "receive"}));
    EXPECT_EQ(frontEnd_.appended, Text(kReceived, "recv.txt") + kNoLines);
}

// ---- Ending the program --------------------------------------------------------

TEST_F(MainLoopTest, ExitOnDoneOnlyAfterACompletedTransfer) {
    struct Case {
        const char* name;
        WORD options;
        std::function<void(MainLoopTest*, WORD)> script;
        bool closesWithScreen;  // full screen: the window stays after a failure
        bool closesOnConsole;   // no screen: X closes after a failure too
        int16_t status;
    };
    auto transmit = [](int16_t lineAnswer, int16_t endAnswer) {
        return [=](MainLoopTest* t, WORD options) {
            t->StartTransmit(options);
            sp::ScriptLine("A");
            sp::ScriptSend(lineAnswer);
            if (lineAnswer) {
                sp::ScriptEndOfData();
                sp::ScriptSend(endAnswer);
            }
        };
    };
    auto receive = [](int16_t result) {
        return [=](MainLoopTest* t, WORD options) {
            t->StartReceive(options);
            sp::ScriptReceive(result);
        };
    };
    const Case cases[] = {
        {"transmit completed", TF_EXITONDONE, transmit(1, 1), true, true, EXIT_OK},
        {"transmit, end-of-file frame unanswered", TF_EXITONDONE, transmit(1, 0), false, true,
         EXIT_TRANSFER_FAILED},
        {"transmit, line refused", TF_EXITONDONE, transmit(0, 0), false, true,
         EXIT_TRANSFER_FAILED},
        {"receive completed", TF_EXITONDONE, receive(RX_END_OF_FILE), true, true, EXIT_OK},
        {"receive fell silent", TF_EXITONDONE, receive(RX_SILENCE), false, true,
         EXIT_TRANSFER_FAILED},
        {"transmit completed without X", 0, transmit(1, 1), false, false, EXIT_OK},
        {"receive completed without X", 0, receive(RX_END_OF_FILE), false, false, EXIT_OK},
        {"transmit failed without X", 0, transmit(0, 0), false, false, EXIT_TRANSFER_FAILED},
        {"receive failed without X", 0, receive(RX_SILENCE), false, false, EXIT_TRANSFER_FAILED},
    };
    for (bool screen : {true, false}) {
        frontEnd_.screen = screen;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (screen ? ", full screen" : ", console"));
            sp::Reset();
            DeliveredMessages().clear();
            leftover_.clear();
            App.ExitStatus = EXIT_OK;
            c.script(this, c.options);

            EXPECT_EQ(RunLoop(), c.status);

            EXPECT_EQ(CloseRequested(), screen ? c.closesWithScreen : c.closesOnConsole);
            _lclose(App.hTxFile);
            _lclose(App.hRxFile);
            App.hTxFile = App.hRxFile = -1;
        }
    }
}

// ---- When steps run ----------------------------------------------------------

TEST_F(MainLoopTest, NoStepRunsWhileDisconnected) {
    StartTransmit(0);
    App.TransferFlags |= TF_RECEIVE;
    App.fConnected = 0;
    sp::ScriptLine("A");
    sp::ScriptSend(1);
    sp::ScriptReceive(RX_END_OF_FILE);

    // The loop ends with both transfers still in progress: interrupted.
    EXPECT_EQ(RunLoop(), EXIT_INTERRUPTED);

    EXPECT_TRUE(sp::Calls().empty());
    EXPECT_EQ(App.TransferFlags, TF_TRANSMIT | TF_RECEIVE);
    EXPECT_GE(App.hTxFile, 0);
}

TEST_F(MainLoopTest, ConnectingAgainContinuesWithTheNextLine) {
    StartTransmit(0);
    App.fConnected = 0;
    sp::ScriptLine("B");
    sp::ScriptEndOfData();
    sp::ScriptSend(1);
    sp::ScriptSend(1);
    size_t callsWhileDisconnected = 99;
    onIdle_ = [&] {
        callsWhileDisconnected = sp::Calls().size();
        App.fConnected = 1;
    };

    EXPECT_EQ(RunLoop(), 0);

    EXPECT_EQ(callsWhileDisconnected, 0u);
    ASSERT_EQ(sp::Sends().size(), 2u);
    EXPECT_EQ(sp::Sends()[0].frame, std::string("B\x0D\x4F"));
    EXPECT_EQ(frontEnd_.appended,
              Text(kTransmitted, "data.txt") +
                  "\r\n --- 3 bytes, SHA-256 "
                  "65be7a95a3a5b68952c6ee7d6d7429270e8b24f632656ba2bf161885dcdbf6b3 ---\r\n\r\n");
}

TEST_F(MainLoopTest, TransmitRunsToItsEndBeforeTheReceive) {
    StartTransmit(0);
    App.TransferFlags |= TF_RECEIVE;
    App.hRxFile = OpenScratchFile("recv.txt");
    sp::ScriptLine("A");
    sp::ScriptEndOfData();
    sp::ScriptSend(1);
    sp::ScriptSend(1);
    sp::ScriptReceive(RX_END_OF_FILE);

    EXPECT_EQ(RunLoop(), 0);

    EXPECT_EQ(sp::Calls(), (std::vector<std::string>{"read", "send", "read", "send", "receive"}));
    EXPECT_EQ(App.TransferFlags, 0);
}

TEST_F(MainLoopTest, QuitWithAnyWParamEndsTheLoopWithTheRunsStatus) {
    for (WPARAM code : {0, 1, 0x7FFF, 0xFFFF}) {
        SCOPED_TRACE(code);
        DeliveredMessages().clear();
        leftover_.clear();
        PostMessage(App.hWndMain, WM_USER, 1, 0);
        PostMessage(App.hWndMain, WM_QUIT, code, 0);
        PostMessage(App.hWndMain, WM_USER + 1, 2, 0);

        EXPECT_EQ(MainLoop(), 0);

        // Messages before the quit were dispatched; the one behind it waits.
        ASSERT_EQ(DeliveredMessages().size(), 1u);
        EXPECT_EQ(DeliveredMessages()[0].message, WM_USER);
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_USER + 1);
    }
    PostQuitMessage(3);
    EXPECT_EQ(MainLoop(), 0);
    App.ExitStatus = EXIT_PORT_FAILED;
    PostQuitMessage(0);
    EXPECT_EQ(MainLoop(), EXIT_PORT_FAILED);
}

// ---- WinMain -------------------------------------------------------------------------

class WinMainTest : public MainLoopTest {
protected:
    void SetUp() override {
        StartFresh();
        sp::Reset();
    }
};

TEST_F(WinMainTest, StartsUpAndRunsTheLoopUntilQuit) {
    PostQuitMessage(5);
    char cmdLine[] = "";

    EXPECT_EQ(WinMain(TavroInstance(), 0, cmdLine, SW_SHOWNORMAL), 0);

    ASSERT_TRUE(IsWindow(App.hWndMain));
    EXPECT_TRUE(IsWindowVisible(App.hWndMain));
    EXPECT_EQ(Title(), APP_TITLE);
    EXPECT_EQ(App.FileDialogRecord.lStructSize, static_cast<DWORD>(OPENFILENAME_SIZE));
}

TEST_F(WinMainTest, WithoutItsWindowsItEndsAtOnce) {
    // A second copy relies on a class that nobody registered: no window.
    PostQuitMessage(0);
    char cmdLine[] = "/c";

    EXPECT_EQ(WinMain(TavroInstance(), 1, cmdLine, SW_SHOWNORMAL), 0);

    EXPECT_EQ(App.hWndMain, 0);
    // Neither start-up nor the loop ran: the quit is still queued.
    EXPECT_EQ(App.FileDialogRecord.lStructSize, 0u);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(scripted_comm::IsOpen());
}

}  // namespace
