// The line receiver fed by a scripted peer: answers, the received file, the
// end-of-file frame, echo and line count, silence with a driven clock, a
// waiting message, lines that do not fit, and a file that cannot be written.
#include <cstring>
#include <string>

#include "platform/api/digest_api.h"
#include "protocol/line_frame.h"
#include "protocol/line_receiver.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

class LineReceiverTest : public ProtocolFixture {
protected:
    void SetUp() override {
        ProtocolFixture::SetUp();
        StopWhenIdle();
    }

    // An empty port makes a message wait, so the receive loop hands back
    // (-1) once it has taken every byte fed; the clock stands still.
    static void StopWhenIdle() {
        scripted_comm::OnIdleRead([] {
            PostMessage(App.hWndMain, WM_USER, 0, 0);
            platform::NoteActivity();
        });
    }

    // Feeds bytes and runs the receive loop, as the main loop does, until
    // they are all taken or it ends; returns its last result.
    static int16_t Receive(const std::string& bytes) {
        scripted_comm::Feed(bytes);
        int16_t result = RX_MESSAGE_WAITING;
        for (int guard = 0; guard < 100000; ++guard) {
            result = ReceivePoll();
            if (result != RX_MESSAGE_WAITING) {
                return result;
            }
            PumpMessages();
            if (scripted_comm::Pending() == 0) {
                return result;
            }
        }
        ADD_FAILURE() << "the receive loop kept returning";
        return result;
    }

    std::string Received() const { return HeldBytes("rx.txt"); }
    static std::string Answers() { return Hex(scripted_comm::Written()); }
};

TEST_F(LineReceiverTest, FrameTableArrivesAsTheFile) {
    StartReceive("rx.txt");
    EXPECT_EQ(Receive("\x41\x42\x0D\x90"), RX_MESSAGE_WAITING);
    EXPECT_EQ(Answers(), "06");
    EXPECT_EQ(Receive("\x43\x0D\x50"), RX_MESSAGE_WAITING);
    EXPECT_EQ(Answers(), "06 06");
    EXPECT_EQ(Receive("\x1A\x0D\x27"), RX_END_OF_FILE);
    EXPECT_EQ(Answers(), "06 06 06");
    EXPECT_EQ(App.hRxFile, -1);
    EXPECT_EQ(App.RxCount, 0);
    EXPECT_EQ(App.RxSum, 0);
    EXPECT_EQ(Hex(Received()), "41 42 0D 0A 43 0D 0A");
}

// With fLineEndsLF each accepted line goes into the file with LF alone;
// the echo and the answers are as with CR LF.
TEST_F(LineReceiverTest, LineEndsLFWritesEachLineWithLFAlone) {
    struct Case {
        BOOL lf;
        std::string written;
    };
    const Case cases[] = {
        {0, std::string("AB\r\n\r\nx\0y\r\n", 11)},
        {1, std::string("AB\n\nx\0y\n", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lf ? "LF" : "CRLF");
        scripted_comm::ClearWritten();
        StartReceive("rx.txt");
        App.fLineEndsLF = c.lf;
        App.TransferFlags |= TF_ECHO;
        SetWindowText(App.hWndEdit, "");
        EXPECT_EQ(Receive(FrameOf("AB") + FrameOf("") + FrameOf(std::string("x\0y", 3))),
                  RX_MESSAGE_WAITING);
        EXPECT_EQ(Receive("\x1A\x0D\x27"), RX_END_OF_FILE);
        EXPECT_EQ(Answers(), "06 06 06 06");
        EXPECT_EQ(Hex(Received()), Hex(c.written));
        EXPECT_EQ(PaneText(), "AB\r\n\r\nx^@y\r\n");
    }
}

// The receive's check counts each accepted line as it came, with CR LF,
// whatever line ends the file gets; a refused line and one that could not
// be written do not count.
TEST_F(LineReceiverTest, CheckCountsTheAcceptedLinesWithCrLf) {
    for (BOOL lf : {0, 1}) {
        SCOPED_TRACE(lf ? "LF" : "CRLF");
        StartReceive("rx.txt");
        DigestStart(&App.RxDigest);
        App.fLineEndsLF = lf;
        EXPECT_EQ(
            Receive(FrameOf("AB") + "x\r\x01" + FrameOf("") + FrameOf(std::string("x\0y", 3))),
            RX_MESSAGE_WAITING);
        char summary[DIGEST_SUMMARY_SIZE];
        DigestSummary(&App.RxDigest, summary, sizeof summary);
        EXPECT_STREQ(summary,
                     "11 bytes, SHA-256 "
                     "cd175a4410bc7cefde2f50ac4a2790004d20aed190da8bf574e0ed23102211e3");
        {
            FileSizeLimit none(0);
            ASSERT_TRUE(none.ok());
            EXPECT_EQ(Receive(FrameOf("lost")), RX_WRITE_FAILED);
        }
        DigestSummary(&App.RxDigest, summary, sizeof summary);
        EXPECT_EQ(std::string(summary).substr(0, 9), "11 bytes,");
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

// The byte after a CR is the checksum whatever its value.
TEST_F(LineReceiverTest, ChecksumIsTakenByPosition) {
    struct Case {
        const char* name;
        std::string frame;
        std::string written;
    };
    const Case cases[] = {
        {"0D: the empty line", "\x0D\x0D", "\r\n"},
        {"00", std::string("\xF3\x0D\x00", 3), "\xF3\r\n"},
        {"06", "\xF9\x0D\x06", "\xF9\r\n"},
        {"15", "\x08\x0D\x15", "\x08\r\n"},
        {"07", "\xFA\x0D\x07", "\xFA\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_comm::ClearWritten();
        StartReceive("rx.txt");
        EXPECT_EQ(Receive(c.frame + FrameOf("C")), RX_MESSAGE_WAITING);
        EXPECT_EQ(Answers(), "06 06");
        EXPECT_EQ(Hex(Received()), Hex(c.written + "C\r\n"));
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

TEST_F(LineReceiverTest, WrongChecksumIsRefusedAndNothingWritten) {
    StartReceive("rx.txt");
    EXPECT_EQ(Receive("\x41\x42\x0D\x91"), RX_MESSAGE_WAITING);
    EXPECT_EQ(Answers(), "15");
    EXPECT_EQ(Received(), "");
    EXPECT_EQ(App.RxCount, 0);
    // What follows begins a new line, and the file still ends as usual.
    EXPECT_EQ(Receive(FrameOf("C")), RX_MESSAGE_WAITING);
    EXPECT_EQ(Receive("\x1A\x0D\x27"), RX_END_OF_FILE);
    EXPECT_EQ(Answers(), "15 06 06");
    EXPECT_EQ(Received(), "C\r\n");
}

TEST_F(LineReceiverTest, NulsBetweenFramesAreDropped) {
    StartReceive("rx.txt");
    EXPECT_EQ(Receive(std::string("\0\0AB\r\x90\0\0\0C\r\x50\0", 13)), RX_MESSAGE_WAITING);
    EXPECT_EQ(Answers(), "06 06");
    EXPECT_EQ(Received(), "AB\r\nC\r\n");
    EXPECT_EQ(App.RxCount, 0);
}

// Every byte of a good line reaches the file as it came, NUL and 8-bit bytes
// included; the echo shows a NUL as ^@, since the pane's texts end at one.
TEST_F(LineReceiverTest, EveryByteOfALineIsWritten) {
    struct Case {
        const char* name;
        std::string data;
        std::string echo;
    };
    const Case cases[] = {
        {"NUL inside", std::string("A\0B", 3), "A^@B"},
        {"NULs at both ends", std::string("\x01\0\0", 3), "\x01^@^@"},
        {"8-bit bytes", "\xE9\xFF\x80\x9B", "\xE9\xFF\x80\x9B"},
        {"escape sequence", "\x1B[2J", "\x1B[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartReceive("rx.txt");
        App.TransferFlags |= TF_ECHO;
        SetWindowText(App.hWndEdit, "");
        scripted_comm::ClearWritten();
        EXPECT_EQ(Receive(FrameOf(c.data)), RX_MESSAGE_WAITING);
        EXPECT_EQ(Answers(), "06");
        EXPECT_EQ(Hex(Received()), Hex(c.data + "\r\n"));
        EXPECT_EQ(PaneText(), c.echo + "\r\n");
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

TEST_F(LineReceiverTest, EchoAndLineCount) {
    StartReceive("rx.txt");
    App.TransferFlags |= TF_ECHO | TF_LINECOUNT;
    Receive(FrameOf("AB"));
    EXPECT_EQ(MainTitle(), "Line 1");
    Receive(FrameOf("C"));
    EXPECT_EQ(MainTitle(), "Line 2");
    EXPECT_EQ(PaneText(), "AB\r\nC\r\n");
    // The end-of-file frame is neither echoed nor counted.
    EXPECT_EQ(Receive("\x1A\x0D\x27"), RX_END_OF_FILE);
    EXPECT_EQ(App.LineCount, 2);
    EXPECT_EQ(MainTitle(), "Line 2");
    EXPECT_EQ(PaneText(), "AB\r\nC\r\n");
}

TEST_F(LineReceiverTest, AnyGoodFrameStartingWithSubEndsTheFile) {
    StartReceive("rx.txt");
    EXPECT_EQ(Receive(FrameOf("\x1A"
                              "XY")),
              RX_END_OF_FILE);
    EXPECT_EQ(Answers(), "06");
    EXPECT_EQ(App.hRxFile, -1);
    EXPECT_EQ(Received(), "");
}

// Without an open file a receive acknowledges and counts lines but never
// ends by the end-of-file frame.
TEST_F(LineReceiverTest, WithoutAFileTheEndOfFileFrameIsALine) {
    BeginReceiveState("none.txt");
    App.TransferFlags |= TF_LINECOUNT;
    EXPECT_EQ(Receive(FrameOf("AB") + "\x1A\x0D\x27"), RX_MESSAGE_WAITING);
    EXPECT_EQ(Answers(), "06 06");
    EXPECT_EQ(App.LineCount, 2);
    EXPECT_EQ(MainTitle(), "Line 2");
}

TEST_F(LineReceiverTest, RefusedAnswerByteIsReportedAndTheLineStillHandled) {
    StartReceive("rx.txt");
    scripted_comm::SetTransmitCharResult(-1);
    EXPECT_EQ(Receive(FrameOf("AB")), RX_MESSAGE_WAITING);
    EXPECT_EQ(PaneText(), "Transmit error");
    EXPECT_EQ(Received(), "AB\r\n");
    EXPECT_EQ(Receive("X\r\x01"), RX_MESSAGE_WAITING);
    EXPECT_EQ(PaneText(), "Transmit errorTransmit error");
    EXPECT_EQ(App.RxCount, 0);
}

// Lines longer than MAX_LINE_DATA never overrun RxLine: they are refused at
// their checksum byte and nothing of them is written. The checksum byte is
// still found where it stands, so the next frame is received as usual.
TEST_F(LineReceiverTest, OverlongLinesAreRefused) {
    struct Case {
        size_t dataBytes;
        bool accepted;
    };
    const Case cases[] = {{253, true},
                          {254, true},
                          {1000, true},
                          {MAX_LINE_DATA - 1, true},
                          {MAX_LINE_DATA, true},
                          {MAX_LINE_DATA + 1, false},
                          {MAX_LINE_DATA + 2, false},
                          {40000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataBytes) + " data bytes");
        scripted_comm::ClearWritten();
        StartReceive("rx.txt");
        HWND mainBefore = App.hWndMain;
        HWND editBefore = App.hWndEdit;
        std::string line(c.dataBytes, 'x');
        scripted_comm::Feed(line);
        for (size_t i = 0; i < c.dataBytes; ++i) {
            BYTE b = 0;
            ASSERT_EQ(ReadComm(App.CommId, &b, 1), 1);
            ReceiveByte(b);
            ASSERT_LE(App.RxCount, RX_LINE_SIZE);
        }
        EXPECT_EQ(App.hWndMain, mainBefore);
        EXPECT_EQ(App.hWndEdit, editBefore);
        std::string frame = FrameOf(line);
        EXPECT_EQ(Receive(frame.substr(c.dataBytes) + FrameOf("C")), RX_MESSAGE_WAITING);
        EXPECT_EQ(Answers(), c.accepted ? "06 06" : "15 06");
        EXPECT_EQ(Received(), (c.accepted ? line + "\r\n" : std::string()) + "C\r\n");
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

// The receive loop takes a line's plain bytes as one run: whatever the cut
// of the reads, it ends in the same state, the same answers and the same
// file as bytes handed to ReceiveByte one by one.
TEST_F(LineReceiverTest, ReadsOfAnySizeEndLikeByteByByte) {
    std::string nulInside = std::string("a\0b", 3);
    struct Case {
        const char* name;
        std::string bytes;
        size_t cut;  // the first read ends here (the rest is the second)
    };
    const Case cases[] = {
        {"two frames", FrameOf("AB") + FrameOf("CDE"), 3},
        {"cut before the checksum", FrameOf("hello"), 6},
        {"cut after the checksum", FrameOf("hello") + FrameOf("x"), 7},
        {"NULs before, a NUL inside", std::string(3, '\0') + FrameOf(nulInside) + FrameOf("z"), 2},
        {"checksum that is a CR", FrameOf("\x80\x80") + FrameOf("q"), 1},
        {"wrong checksum, then a good line", "abc\r\x01" + FrameOf("abc"), 4},
        {"a line of the most data bytes", FrameOf(std::string(MAX_LINE_DATA, 'm')), 5000},
        {"an overlong line, then a good one",
         FrameOf(std::string(MAX_LINE_DATA + 700, 'o')) + FrameOf("ok"), MAX_LINE_DATA},
        {"overlong, its CR where the held bytes end",
         std::string(MAX_LINE_DATA, 'p') + "\r\x07" + FrameOf("after"), MAX_LINE_DATA + 1},
        {"a half line left over", FrameOf("whole") + "half", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_comm::ClearWritten();
        StartReceive("rx.txt");
        for (char ch : c.bytes) {
            ReceiveByte(static_cast<BYTE>(ch));
        }
        std::string answers = Answers();
        std::string file = Received();
        int16_t count = App.RxCount;
        BYTE sum = App.RxSum;
        _lclose(App.hRxFile);
        App.hRxFile = -1;

        scripted_comm::ClearWritten();
        StartReceive("rx.txt");
        Receive(c.bytes.substr(0, c.cut));
        Receive(c.bytes.substr(c.cut));
        EXPECT_EQ(Answers(), answers);
        EXPECT_TRUE(Received() == file) << "the received file differs";
        EXPECT_EQ(App.RxCount, count);
        EXPECT_EQ(App.RxSum, sum);
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

// A line of which only part reaches the file (the file may not grow past
// 12 bytes here) is refused, the part written is cut off again, and the
// receive ends there: the file holds whole lines only, and the handle says
// why the write failed.
TEST_F(LineReceiverTest, PartlyWrittenLineIsCutBackAndEndsTheReceive) {
    StartReceive("rx.txt");
    FileSizeLimit small(12);
    ASSERT_TRUE(small.ok());

    EXPECT_EQ(Receive(FrameOf("first")), RX_MESSAGE_WAITING);
    EXPECT_EQ(Receive(FrameOf("second") + FrameOf("third")), RX_WRITE_FAILED);
    EXPECT_EQ(Answers(), "06 15");
    EXPECT_EQ(Received(), "first\r\n");
    EXPECT_STREQ(FileWriteError(App.hRxFile), "File too large");
    EXPECT_EQ(App.RxCount, 0);
}

// A line that does not reach the file is not acknowledged: the peer hears
// NAK, and nothing counts it.
TEST_F(LineReceiverTest, LineThatCannotBeWrittenIsRefused) {
    // The partial file opened for reading only: every write fails.
    StartReceive("full.txt");
    _lclose(App.hRxFile);
    OFSTRUCT ofs = {};
    App.hRxFile = OpenFile(App.RxPartPath, &ofs, OF_READ);
    ASSERT_NE(App.hRxFile, -1);
    App.TransferFlags |= TF_ECHO | TF_LINECOUNT;
    std::string title = MainTitle();
    EXPECT_EQ(Receive(FrameOf("AB")), RX_WRITE_FAILED);
    EXPECT_EQ(Answers(), "15");
    EXPECT_EQ(PaneText(), "");
    EXPECT_EQ(App.LineCount, 0);
    EXPECT_EQ(MainTitle(), title);
    EXPECT_EQ(App.RxCount, 0);
    EXPECT_STREQ(FileWriteError(App.hRxFile), "Bad file descriptor");
}

TEST_F(LineReceiverTest, FailedReadIsReportedAndTheReceiveGoesOn) {
    StartReceive("rx.txt");
    scripted_comm::FailReads(1, CE_OVERRUN);
    EXPECT_EQ(Receive(FrameOf("AB")), RX_MESSAGE_WAITING);
    EXPECT_EQ(PaneText(), "Comm Read Error.\r\n : CE_OVERRUN\r\n");
    EXPECT_EQ(Answers(), "06");
    EXPECT_EQ(Received(), "AB\r\n");
}

// A port whose device hangs up ends the receive at once, after the bytes
// that came before it, not after the silence.
TEST_F(LineReceiverTest, HangUpEndsTheReceiveAtOnce) {
    StartReceive("rx.txt");
    scripted_comm::Feed(FrameOf("AB"));
    scripted_comm::HangUp();
    DWORD before = clock_.Ticks();
    EXPECT_EQ(ReceivePoll(), RX_HUNG_UP);
    EXPECT_LT(clock_.Ticks() - before, 100u) << "the receiver waited for the silence";
    EXPECT_EQ(Received(), "AB\r\n");
    // Its ACK could not go out any more.
    EXPECT_EQ(PaneText(), "Transmit errorComm Read Error.\r\n : CE_IOE\r\n");
}

// A waiting message makes the loop return after one pass: what was queued,
// up to 4096 bytes, is taken and handled (a whole short frame answered), the
// rest waits; the message stays queued and the line goes on at the next call.
TEST_F(LineReceiverTest, WaitingMessageReturnsMinusOneAndStaysQueued) {
    struct Case {
        size_t dataBytes;
        size_t pendingAfter;  // of the frame's bytes, still queued after the pass
        int16_t heldAfter;    // RxCount after the pass
        const char* answersAfter;
    };
    const Case cases[] = {
        {2, 0, 0, "06"}, {4094, 0, 0, "06"}, {4095, 1, 4096, ""}, {6000, 1906, 4096, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataBytes) + " data bytes");
        scripted_comm::ClearWritten();
        StartReceive("rx.txt");
        std::string line(c.dataBytes, 'a');
        scripted_comm::Feed(FrameOf(line));
        PostMessage(App.hWndMain, WM_USER + 7, 3, 4);
        EXPECT_EQ(ReceivePoll(), RX_MESSAGE_WAITING);
        EXPECT_EQ(scripted_comm::Pending(), c.pendingAfter);
        EXPECT_EQ(App.RxCount, c.heldAfter);
        EXPECT_EQ(Answers(), c.answersAfter);
        bool found = false;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            found = found || (msg.message == WM_USER + 7 && msg.wParam == 3 && msg.lParam == 4);
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(Receive(""), RX_MESSAGE_WAITING);
        EXPECT_EQ(Answers(), "06");
        EXPECT_EQ(Received(), line + "\r\n");
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

class ReceiveSilenceTest : public ProtocolFixture {};

TEST_F(ReceiveSilenceTest, SilenceEndsTheReceiveAfterTimeoutSecs) {
    struct Case {
        const char* name;
        WORD flags;
        DWORD timeoutSecs;
        DWORD endsAfter;
    };
    const Case cases[] = {
        {"default", 0, 0, 31},
        {"D option clear: value replaced", 0, 5, 31},
        {"D option with 0: default", TF_TIMEOUT, 0, 31},
        {"D option with 5", TF_TIMEOUT, 5, 6},
        {"D option with 1", TF_TIMEOUT, 1, 2},
    };
    SetIdleStep(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartReceive("rx.txt");
        App.TransferFlags = static_cast<WORD>(TF_RECEIVE | c.flags);
        App.TimeoutSecs = c.timeoutSecs;
        DWORD start = clock_.Ticks();
        EXPECT_EQ(ReceivePoll(), RX_SILENCE);
        EXPECT_EQ((clock_.Ticks() - start) / 1000, c.endsAfter);
        // The file stays open for the next Receive command to close.
        EXPECT_NE(App.hRxFile, -1);
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

TEST_F(ReceiveSilenceTest, SilenceIsMeasuredInWholeSeconds) {
    // From the middle of a second: the default ends between 30 and 31
    // seconds after the last byte.
    clock_.Advance(500);
    SetIdleStep(100);
    StartReceive("rx.txt");
    DWORD startTicks = clock_.Ticks();
    EXPECT_EQ(ReceivePoll(), RX_SILENCE);
    DWORD waitedMs = clock_.Ticks() - startTicks;
    EXPECT_GT(waitedMs, 30000u);
    EXPECT_LE(waitedMs, 31000u);
}

TEST_F(ReceiveSilenceTest, EachByteRestartsTheSilence) {
    StartReceive("rx.txt");
    int idle = 0;
    scripted_comm::OnIdleRead([this, &idle] {
        clock_.Advance(1000);
        platform::NoteActivity();
        if (++idle == 20) {
            scripted_comm::Feed("A");
        }
    });
    DWORD start = clock_.Ticks();
    EXPECT_EQ(ReceivePoll(), RX_SILENCE);
    EXPECT_EQ((clock_.Ticks() - start) / 1000, 20u + 31u);
    EXPECT_EQ(App.RxCount, 1);
}

// A pause longer than the timeout (the port closed for a while) ends the
// receive at its first step, even with a message waiting.
TEST_F(ReceiveSilenceTest, TimeoutWinsOverAWaitingMessage) {
    StartReceive("rx.txt");
    App.LastRxTime = clock_.Ticks() - 40 * 1000;
    PostMessage(App.hWndMain, WM_USER, 0, 0);
    EXPECT_EQ(ReceivePoll(), RX_SILENCE);
}

TEST_F(ReceiveSilenceTest, WaitingByteAfterAPauseIsTakenFirst) {
    StartReceive("rx.txt");
    App.LastRxTime = clock_.Ticks() - 40 * 1000;
    scripted_comm::Feed("A");
    PostMessage(App.hWndMain, WM_USER, 0, 0);
    EXPECT_EQ(ReceivePoll(), RX_MESSAGE_WAITING);
    EXPECT_EQ(App.RxCount, 1);
}

}  // namespace
