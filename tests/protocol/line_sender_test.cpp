// The line sender against a scripted peer: the answers, the timeout, short
// writes, echo and the line count.
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "protocol/line_frame.h"
#include "protocol/line_sender.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

class LineSenderTest : public ProtocolFixture {
protected:
    // Places the frame of data in TxBuffer as the reader does, one attempt.
    static void PlaceFrame(const std::string& data, int at = 0) {
        std::string frame = FrameOf(data);
        std::memcpy(App.TxBuffer + at, frame.data(), frame.size());
        App.TxLine = App.TxBuffer + at;
        App.TxLineLen = static_cast<int16_t>(frame.size());
        App.RetryCount = 1;
    }

    // The peer answers each frame it gets with the next byte(s) of answers.
    static void AnswerEachFrameWith(std::string answers) {
        auto pending = std::make_shared<std::string>(std::move(answers));
        scripted_comm::OnWrite([pending](const std::string&) {
            if (!pending->empty()) {
                scripted_comm::Feed(pending->substr(0, 1));
                pending->erase(0, 1);
            }
        });
    }

    // Sends the frame of "AB" with `attempts` attempts, the peer answering
    // every write with `answer`; returns the sender's result. Calls() and
    // Written() then hold this send's alone.
    static int16_t SendFrameAnsweredWith(const std::string& answer, int16_t attempts) {
        scripted_comm::ClearCalls();
        scripted_comm::ClearWritten();
        scripted_comm::OnWrite([answer](const std::string&) { scripted_comm::Feed(answer); });
        PlaceFrame("AB");
        App.RetryCount = attempts;
        return SendLineWaitAck();
    }

    // Sends the frame of "AB" with the transfer options `flags`, the peer
    // answering the frames with the bytes of `answers` in turn.
    static int16_t SendFrameWithOptions(WORD flags, std::string answers) {
        App.TransferFlags = flags;
        AnswerEachFrameWith(std::move(answers));
        PlaceFrame("AB");
        return SendLineWaitAck();
    }

    // The peer answers ACK once answerAfterMs have passed since the frame was
    // written, on the driven clock that each empty read moves on by 100 ms;
    // *answered says whether it has. What is left unread afterwards is
    // taken by DrainAnswers.
    void AckAfter(DWORD answerAfterMs, bool* answered) {
        auto start = std::make_shared<DWORD>(0);
        *answered = false;
        scripted_comm::OnWrite([this, start](const std::string&) { *start = clock_.Ticks(); });
        scripted_comm::OnIdleRead([this, start, answerAfterMs, answered] {
            clock_.Advance(100);
            platform::NoteActivity();
            if (!*answered && clock_.Ticks() - *start >= answerAfterMs) {
                *answered = true;
                scripted_comm::Feed("\x06");
            }
        });
    }

    // Reads what the peer sent and the sender left; returns it.
    static std::string DrainAnswers() {
        std::string left;
        while (scripted_comm::Pending() > 0) {
            BYTE b;
            if (ReadComm(App.CommId, &b, 1) == 1) {
                left += static_cast<char>(b);
            }
        }
        return left;
    }

    static int Writes() {
        int n = 0;
        for (const std::string& call : scripted_comm::Calls()) {
            n += call.rfind("WriteComm", 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(LineSenderTest, AnswersDecideTheResult) {
    struct Case {
        const char* name;
        std::string peer;  // what the peer sends after the frame
        int16_t retries;
        int16_t result;
        int writes;
        std::string unread;  // what the sender leaves of it
    };
    const Case cases[] = {
        {"ACK", "\x06", 1, 1, 1, ""},
        {"NAK", "\x15", 1, 0, 1, ""},
        {"BEL", "\x07", 1, 0, 1, ""},
        {"other bytes, then ACK", std::string("x\0\x0D\x41\x06", 5), 1, 1, 1, ""},
        {"other bytes only", "xyz", 1, 0, 1, ""},
        {"BEL with attempts left", "\x07", 2, 0, 1, ""},
        {"NAK with two attempts writes twice", "\x15", 2, 0, 2, ""},
        {"ACK, then more", "\x06\x15z", 1, 1, 1, "\x15z"},
        {"NAK, then more", "\x15\x06", 1, 0, 1, "\x06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendFrameAnsweredWith(c.peer, c.retries), c.result);
        EXPECT_EQ(Writes(), c.writes);
        std::string frames;
        for (int i = 0; i < c.writes; ++i) {
            frames += "AB\r\x90";
        }
        EXPECT_EQ(Hex(scripted_comm::Written()), Hex(frames));
        // Whatever the peer sent after the deciding answer stays unread.
        EXPECT_EQ(Hex(DrainAnswers()), Hex(c.unread));
    }
}

// Only a byte that comes after the frame answers it: whatever waited before
// (noise, a late answer) is discarded, so a stale ACK never covers a line
// the peer refuses.
TEST_F(LineSenderTest, BytesBeforeTheFrameAreNoAnswer) {
    struct Case {
        const char* name;
        std::string before;  // waiting when the sender starts
        std::string after;   // the peer's answer to each write
        int16_t attempts;
        int16_t result;
        int writes;
    };
    const Case cases[] = {
        {"noise ACK, then NAK", "\x06", "\x15", 1, 0, 1},
        {"noise ACKs, then NAK on every attempt", "\x06\x06\x06", "\x15", 3, 0, 3},
        {"noise ACK, then ACK", "\x06", "\x06", 1, 1, 1},
        {"stale NAK, then ACK", "\x15", "\x06", 1, 1, 1},
        {"stale BEL, then ACK", "\x07", "\x06", 1, 1, 1},
        {"noise ACK, then silence", "\x06", "", 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_comm::Feed(c.before);
        EXPECT_EQ(SendFrameAnsweredWith(c.after, c.attempts), c.result);
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(scripted_comm::Pending(), 0u);
    }
}

// A NAKed frame is written again while attempts are left; one without an
// answer is not (the receiver may have written it and lost only its ACK).
TEST_F(LineSenderTest, RefusedFrameIsRetriedUnansweredFrameIsNot) {
    struct Case {
        const char* name;
        std::string answers;  // one per write; '-' for none
        int16_t attempts;
        int16_t result;
        int writes;
        int16_t retryCountAfter;
    };
    const Case cases[] = {
        {"NAK then ACK", "\x15\x06", 3, 1, 2, 1},
        {"two NAKs then ACK", "\x15\x15\x06", 3, 1, 3, 0},
        {"NAK on every attempt", "\x15\x15\x15", 3, 0, 3, -1},
        {"NAK, single attempt", "\x15", 1, 0, 1, -1},
        {"no answer, attempts left", "-", 3, 0, 1, 2},
        {"NAK then no answer", "\x15-", 3, 0, 2, 1},
        {"BEL with attempts left", "\x07", 3, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_comm::ClearCalls();
        scripted_comm::ClearWritten();
        auto pending = std::make_shared<std::string>(c.answers);
        scripted_comm::OnWrite([pending](const std::string&) {
            if (pending->empty()) {
                return;
            }
            if ((*pending)[0] != '-') {
                scripted_comm::Feed(pending->substr(0, 1));
            }
            pending->erase(0, 1);
        });
        PlaceFrame("AB");
        App.RetryCount = c.attempts;
        EXPECT_EQ(SendLineWaitAck(), c.result);
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(App.RetryCount, c.retryCountAfter);
    }
}

// The receiver lost the start of a frame: it answers NAK at once, and NAK
// again 30 ms later for the rest of the frame; its answer to the next
// attempt comes after that. The late NAK is no answer to the next attempt:
// the frame is written twice, not three times (the third would double the
// line in the receiver's file).
TEST_F(LineSenderTest, LateAnswerToARefusedFrameIsNotTakenForTheNext) {
    struct Due {
        DWORD at;
        std::string bytes;
    };
    auto due = std::make_shared<std::vector<Due>>();
    int writes = 0;
    scripted_comm::OnWrite([&, due](const std::string&) {
        DWORD now = clock_.Ticks();
        if (++writes == 1) {
            due->push_back({now, "\x15"});
            due->push_back({now + 30, "\x15"});
        } else {
            DWORD last = due->empty() ? now : std::max(now, due->back().at);
            due->push_back({last + 1, "\x06"});
        }
    });
    scripted_comm::OnIdleRead([this, due] {
        clock_.Advance(5);
        platform::NoteActivity();
        while (!due->empty() && due->front().at <= clock_.Ticks()) {
            scripted_comm::Feed(due->front().bytes);
            due->erase(due->begin());
        }
    });
    PlaceFrame("AB");
    App.RetryCount = 3;
    EXPECT_EQ(SendLineWaitAck(), 1);
    EXPECT_EQ(writes, 2);
}

TEST_F(LineSenderTest, SecondAttemptAfterNakCanBeAcknowledged) {
    AnswerEachFrameWith("\x15\x06");
    PlaceFrame("AB");
    App.RetryCount = 2;
    EXPECT_EQ(SendLineWaitAck(), 1);
    EXPECT_EQ(Hex(scripted_comm::Written()), "41 42 0D 90 41 42 0D 90");
    EXPECT_EQ(App.RetryCount, 0);
}

// With one attempt a refused frame is not written again, and the failure
// names the refusal, which is what the log then says.
TEST_F(LineSenderTest, AFrameRefusedOnItsOnlyAttemptFailsAsRefused) {
    AnswerEachFrameWith("\x15\x06");
    PlaceFrame("AB");
    EXPECT_EQ(SendLineWaitAck(), 0);
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(Hex(scripted_comm::Written()), "41 42 0D 90");
    EXPECT_EQ(App.TxFailure, TXF_REFUSED);
}

TEST_F(LineSenderTest, NoAnswerTimesOutAfterTimeoutSecs) {
    struct Case {
        const char* name;
        WORD flags;
        DWORD timeoutSecs;
        DWORD expectedMs;
        DWORD storedSecs;
    };
    const Case cases[] = {
        {"default", 0, 0, 1000, 1},
        {"D option clear: value replaced", 0, 5, 1000, 1},
        {"D option with 0: default", TF_TIMEOUT, 0, 1000, 1},
        {"D option with 5", TF_TIMEOUT, 5, 5000, 5},
    };
    SetIdleStep(0);
    clock_.SetStepPerTickReading(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App.TransferFlags = c.flags;
        App.TimeoutSecs = c.timeoutSecs;
        PlaceFrame("AB");
        DWORD before = clock_.Ticks();
        EXPECT_EQ(SendLineWaitAck(), 0);
        DWORD waited = clock_.Ticks() - before;
        EXPECT_GE(waited, c.expectedMs);
        // Each of the few readings of the clock around the write and the
        // wait moves this clock on by 7 ms.
        EXPECT_LE(waited, c.expectedMs + 35);
        EXPECT_EQ(App.TimeoutSecs, c.storedSecs);
    }
}

// The elapsed time is measured: a tick count about to wrap does not cut the
// wait short.
TEST_F(LineSenderTest, TickCountWrapDoesNotShortenTheWait) {
    SetIdleStep(0);
    clock_.SetTicks(0xFFFFFF00u);
    clock_.SetStepPerTickReading(10);
    PlaceFrame("AB");
    DWORD before = clock_.Ticks();
    EXPECT_EQ(SendLineWaitAck(), 0);
    EXPECT_GE(clock_.Ticks() - before, 1000u);
}

TEST_F(LineSenderTest, EchoShowsTheDataAndCountsLines) {
    EXPECT_EQ(SendFrameWithOptions(TF_ECHO | TF_LINECOUNT, "\x06\x06"), 1);
    EXPECT_EQ(MainTitle(), "Line 1");
    // The frame's CR now holds the NUL that ended the echoed text.
    EXPECT_EQ(App.TxBuffer[2], 0);
    PlaceFrame("C", 4);
    EXPECT_EQ(SendLineWaitAck(), 1);
    EXPECT_EQ(PaneText(), "AB\r\nC\r\n");
    EXPECT_EQ(MainTitle(), "Line 2");
    EXPECT_EQ(App.LineCount, 2);
}

TEST_F(LineSenderTest, NoEchoOrCountWithoutTheOptions) {
    std::string before = MainTitle();
    EXPECT_EQ(SendFrameWithOptions(0, "\x06"), 1);
    EXPECT_EQ(PaneText(), "");
    EXPECT_EQ(MainTitle(), before);
    EXPECT_EQ(App.LineCount, 0);
    EXPECT_EQ(App.TxBuffer[2], 0x0D);
}

TEST_F(LineSenderTest, RefusedLineIsNeitherEchoedNorCounted) {
    EXPECT_EQ(SendFrameWithOptions(TF_ECHO | TF_LINECOUNT, "\x15"), 0);
    EXPECT_EQ(PaneText(), "");
    EXPECT_EQ(App.LineCount, 0);
}

TEST_F(LineSenderTest, ShortWriteIsReportedAndEndsWithoutWaiting) {
    struct Case {
        const char* name;
        WORD error;
        const char* report;
    };
    const Case cases[] = {
        {"transmit queue full", CE_TXFULL, "Comm Write Error : CE_TXFULL\r\n"},
        {"no error word", 0, "Comm Write Error : CE_MODE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessage(App.hWndEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        scripted_comm::SetWriteLimit(2);
        scripted_comm::RaiseError(c.error);
        clock_.SetStepPerTickReading(1);
        PlaceFrame("AB");
        DWORD before = clock_.Ticks();
        EXPECT_EQ(SendLineWaitAck(), 0);
        EXPECT_EQ(PaneText(), c.report);
        // Each reading of the clock moves it on by 1 ms; waiting for an
        // answer would move it by the 1000 ms timeout.
        EXPECT_LT(clock_.Ticks() - before, 100u) << "the sender waited after a short write";
    }
}

TEST_F(LineSenderTest, ShortWriteThenFullWriteOnTheNextAttempt) {
    int writes = 0;
    scripted_comm::SetWriteLimit(1);
    scripted_comm::OnWrite([&writes](const std::string&) {
        if (++writes == 1) {
            scripted_comm::SetWriteLimit(-1);
        } else {
            scripted_comm::Feed("\x06");
        }
    });
    PlaceFrame("AB");
    App.RetryCount = 2;
    EXPECT_EQ(SendLineWaitAck(), 1);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(PaneText(), "Comm Write Error : CE_MODE\r\n");
}

TEST_F(LineSenderTest, FailedReadIsReportedAndTheWaitGoesOn) {
    scripted_comm::OnWrite([](const std::string&) {
        scripted_comm::FailReads(1, CE_OVERRUN);
        scripted_comm::Feed("\x06");
    });
    PlaceFrame("AB");
    EXPECT_EQ(SendLineWaitAck(), 1);
    EXPECT_EQ(PaneText(), "Comm Read Error.\r\n : CE_OVERRUN\r\n");
}

// A port whose device hangs up ends the send at once, whatever attempts are
// left and long before the timeout: at the write, while the answer is
// awaited, and while the line settles after a refusal.
TEST_F(LineSenderTest, HangUpEndsTheSendAtOnce) {
    struct Case {
        const char* name;
        bool beforeWrite;  // hung up before the frame is written
        std::string peer;  // the peer's answer to the frame, then the hang-up
        const char* pane;
    };
    const Case cases[] = {
        {"before the write", true, "", "Comm Write Error : CE_IOE\r\n"},
        {"while the answer is awaited", false, "", "Comm Read Error.\r\n : CE_IOE\r\n"},
        {"while the line settles after a NAK", false, "\x15", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.beforeWrite) {
            scripted_comm::HangUp();
        }
        scripted_comm::OnWrite([&c](const std::string&) {
            scripted_comm::Feed(c.peer);
            scripted_comm::HangUp();
        });
        PlaceFrame("AB");
        App.RetryCount = 3;
        DWORD before = clock_.Ticks();
        EXPECT_EQ(SendLineWaitAck(), 0);
        EXPECT_EQ(App.TxFailure, TXF_HUNG_UP);
        EXPECT_EQ(Writes(), 1);
        EXPECT_EQ(PaneText(), c.pane);
        EXPECT_LT(clock_.Ticks() - before, 100u) << "the sender waited for its timeout";
    }
}

// A signal that arrives while the answer is awaited becomes a queued close
// or end of session; the wait gives up at once (not at its timeout) and
// leaves the message for the loop. Other messages wait for the answer.
TEST_F(LineSenderTest, QueuedCloseEndsTheWaitForAnAnswerAtOnce) {
    struct Case {
        const char* name;
        int signo;    // raised during the wait, or 0
        UINT posted;  // posted to the main window during the wait, or 0
        int16_t result;
        UINT left;  // the message the loop finds first afterwards
    };
    const Case cases[] = {
        {"SIGINT", SIGINT, 0, SEND_INTERRUPTED, WM_CLOSE},
        {"SIGHUP", SIGHUP, 0, SEND_INTERRUPTED, WM_CLOSE},
        {"SIGTERM", SIGTERM, 0, SEND_INTERRUPTED, WM_ENDSESSION},
        {"a close from the menu", 0, WM_CLOSE, SEND_INTERRUPTED, WM_CLOSE},
        {"another message", 0, WM_USER, 0, WM_USER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        App.TransferFlags |= TF_TIMEOUT;
        App.TimeoutSecs = 20;
        int idle = 0;
        scripted_comm::OnIdleRead([this, &idle, &c] {
            clock_.Advance(10);
            platform::NoteActivity();
            if (++idle != 3) {
                return;
            }
            if (c.signo != 0) {
                platform::RaiseSignalForTest(c.signo);
            } else {
                PostMessage(App.hWndMain, c.posted, 0, 0);
            }
        });
        PlaceFrame("AB");
        DWORD start = clock_.Ticks();
        EXPECT_EQ(SendLineWaitAck(), c.result);
        DWORD waited = clock_.Ticks() - start;
        if (c.result == SEND_INTERRUPTED) {
            EXPECT_LT(waited, 100u);
            EXPECT_EQ(PaneText(), "") << "an interrupted wait is no failure of the line";
        } else {
            EXPECT_GE(waited, 20000u);
        }
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, c.left);
        TearDown();
    }
}

// A signal that ends the wait for the port to take the frame (a short
// write, its wait for room given up) ends the send as interrupted at once:
// no write error, no further attempt, the close left for the loop.
TEST_F(LineSenderTest, SignalDuringAShortWriteEndsTheSendAsInterrupted) {
    scripted_comm::SetWriteLimit(2);
    scripted_comm::OnWrite([](const std::string&) { platform::RaiseSignalForTest(SIGINT); });
    PlaceFrame("AB");
    App.RetryCount = 3;
    EXPECT_EQ(SendLineWaitAck(), SEND_INTERRUPTED);
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(PaneText(), "");
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
}

// An answer counts until the timeout, however long that is: a huge timeout
// does not wrap to a short wait when it is turned into milliseconds
// (4294968 s would be 704 ms in 32 bits). The receiver puts its file in
// place before it answers the end-of-file frame: that answer is waited for
// at least 10 seconds, a line's for the timeout only.
TEST_F(LineSenderTest, AnswerCountsUntilTheTimeout) {
    struct Case {
        const char* name;
        bool endOfFile;
        WORD flags;
        DWORD timeoutSecs;
        DWORD answerAfterMs;
        int16_t result;
    };
    const Case cases[] = {
        {"end of file, answer after 5 s", true, 0, 0, 5000, 1},
        {"end of file, answer after 9.9 s", true, 0, 0, 9900, 1},
        {"end of file, answer after 10.5 s", true, 0, 0, 10500, 0},
        {"end of file, D option 20, answer after 15 s", true, TF_TIMEOUT, 20, 15000, 1},
        {"line, answer after 5 s", false, 0, 0, 5000, 0},
        {"line, answer after 0.9 s", false, 0, 0, 900, 1},
        {"line, D option 4294968, answer after 20 s", false, TF_TIMEOUT, 4294968u, 20000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App.TransferFlags = c.flags;
        App.TimeoutSecs = c.timeoutSecs;
        bool answered = false;
        AckAfter(c.answerAfterMs, &answered);
        if (c.endOfFile) {
            std::memcpy(App.TxBuffer + 100, "\x1A\x0D\x27\x00", 4);
            App.TxLine = App.TxBuffer + 100;
            App.TxLineLen = EOF_FRAME_LEN;
            App.RetryCount = 1;
        } else {
            PlaceFrame("AB");
        }
        EXPECT_EQ(SendLineWaitAck(), c.result);
        EXPECT_EQ(answered, c.result == 1) << "the result is the peer's answer";
        DrainAnswers();
    }
}

// The answer's timeout counts from when the frame can have left the port:
// its length at the port's rate (at most 12 bits a byte) after the write
// began. So a line of 8192 bytes at 300 bit/s, which crosses the line in
// 273 s (10 bits a byte), gets its answer within the default 1 s after
// that, as at 4 Mbit/s; an answer later than the line time and the timeout
// is still too late.
TEST_F(LineSenderTest, AnswerTimeoutCountsFromWhenTheFrameCanHaveLeft) {
    struct Case {
        const char* name;
        DWORD rate;
        size_t dataBytes;
        DWORD answerAfterMs;
        int16_t result;
    };
    auto crossing = [](DWORD rate, size_t dataBytes, DWORD bitsPerByte) {
        return static_cast<DWORD>((dataBytes + 2) * bitsPerByte * 1000 / rate);
    };
    const Case cases[] = {
        {"1 KB at 9600 bit/s", 9600, 1024, crossing(9600, 1024, 10) + 900, 1},
        {"8192 bytes at 300 bit/s", 300, 8192, crossing(300, 8192, 10) + 900, 1},
        {"8192 bytes at 300 bit/s, answer too late", 300, 8192, crossing(300, 8192, 12) + 1100, 0},
        {"8192 bytes at 4000000 bit/s", 4000000, 8192, 900, 1},
        {"8192 bytes at 4000000 bit/s, answer too late", 4000000, 8192, 1200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App.CommDcb.BaudRate = c.rate;
        bool answered = false;
        AckAfter(c.answerAfterMs, &answered);
        PlaceFrame(std::string(c.dataBytes, 'a'));
        EXPECT_EQ(SendLineWaitAck(), c.result);
        EXPECT_EQ(answered, c.result == 1) << "the result is the peer's answer";
        DrainAnswers();
    }
}

TEST_F(LineSenderTest, EndOfFileFrameIsSentAsItStands) {
    std::memcpy(App.TxBuffer + 100, "\x1A\x0D\x27\x00", 4);
    App.TxLine = App.TxBuffer + 100;
    App.TxLineLen = EOF_FRAME_LEN;
    App.RetryCount = 1;
    AnswerEachFrameWith("\x06");
    EXPECT_EQ(SendLineWaitAck(), 1);
    EXPECT_EQ(Hex(scripted_comm::Written()), "1A 0D 27");
}

}  // namespace
