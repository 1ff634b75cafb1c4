// Both ends of the line protocol byte for byte: the reader and sender
// against a peer that acknowledges every frame, and the receiver fed with
// what the sender wrote.
#include <cstring>
#include <random>
#include <string>

#include "protocol/line_frame.h"
#include "protocol/line_reader.h"
#include "protocol/line_receiver.h"
#include "protocol/line_sender.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

class FrameExchangeTest : public ProtocolFixture {
protected:
    // Transmits the file as the main loop does: each line until the data
    // end, then the end-of-file frame at TxLine. Returns the count of frames
    // acknowledged, the end-of-file frame included.
    int TransmitFile(const std::string& bytes) {
        StartTransmit(bytes);
        if (App.hTxFile == -1) {
            return 0;
        }
        int acknowledged = 0;
        for (;;) {
            if (ReadFileLine(App.hTxFile) == 0) {
                break;
            }
            if (!SendLineWaitAck()) {
                return acknowledged;
            }
            ++acknowledged;
        }
        std::memcpy(App.TxLine, "\x1A\x0D\x27\x00", 4);
        App.TxLineLen = EOF_FRAME_LEN;
        acknowledged += SendLineWaitAck();
        _lclose(App.hTxFile);
        App.hTxFile = -1;
        return acknowledged;
    }

    static void AcknowledgeEveryFrame() {
        scripted_comm::OnWrite([](const std::string&) { scripted_comm::Feed("\x06"); });
    }

    // Feeds bytes to the receiver and runs it until it ends or they are all
    // taken.
    static int16_t ReceiveAll(const std::string& bytes) {
        scripted_comm::OnIdleRead([] {
            PostMessage(App.hWndMain, WM_USER, 0, 0);
            platform::NoteActivity();
        });
        scripted_comm::Feed(bytes);
        int16_t result = RX_MESSAGE_WAITING;
        while (result == RX_MESSAGE_WAITING && scripted_comm::Pending() > 0) {
            result = ReceivePoll();
            PumpMessages();
        }
        return result;
    }
};

TEST_F(FrameExchangeTest, SenderWritesTheFrameTable) {
    AcknowledgeEveryFrame();
    EXPECT_EQ(TransmitFile("AB\r\nC\r\n"), 3);
    EXPECT_EQ(Hex(scripted_comm::Written()), "41 42 0D 90 43 0D 50 1A 0D 27");
}

TEST_F(FrameExchangeTest, EmptyFileSendsOnlyTheEndOfFileFrame) {
    AcknowledgeEveryFrame();
    EXPECT_EQ(TransmitFile(""), 1);
    EXPECT_EQ(Hex(scripted_comm::Written()), "1A 0D 27");
}

TEST_F(FrameExchangeTest, EmptyLineIsTheFrame0D0D) {
    AcknowledgeEveryFrame();
    EXPECT_EQ(TransmitFile("\r\n"), 2);
    EXPECT_EQ(Hex(scripted_comm::Written()), "0D 0D 1A 0D 27");
}

// A refused frame is sent again, up to TxAttempts times in all; refused on
// every attempt it ends the transmit.
TEST_F(FrameExchangeTest, RefusedFrameIsSentAgainUpToItsAttempts) {
    struct Case {
        const char* name;
        int16_t attempts;
        int naks;  // NAKs for the second frame before it is acknowledged
        int acknowledged;
        int secondFrameWrites;
    };
    const Case cases[] = {
        {"one attempt, NAK", 1, 1, 1, 1},
        {"three attempts, NAK then ACK", 3, 1, 4, 2},
        {"three attempts, two NAKs then ACK", 3, 2, 4, 3},
        {"three attempts, NAK on every one", 3, 3, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_comm::ClearWritten();
        App.TxAttempts = c.attempts;
        int frames = 0;
        int naks = c.naks;
        scripted_comm::OnWrite([&frames, &naks](const std::string&) {
            ++frames;
            bool refuse = frames >= 2 && naks > 0;
            naks -= refuse ? 1 : 0;
            scripted_comm::Feed(refuse ? "\x15" : "\x06");
        });
        EXPECT_EQ(TransmitFile("AB\r\nC\r\nD\r\n"), c.acknowledged);
        std::string expected = "AB\r\x90";
        for (int i = 0; i < c.secondFrameWrites; ++i) {
            expected += "C\r\x50";
        }
        if (c.acknowledged > 1) {
            expected += FrameOf("D") + "\x1A\r\x27";
        }
        EXPECT_EQ(Hex(scripted_comm::Written()), Hex(expected));
        if (App.hTxFile != -1) {
            _lclose(App.hTxFile);
            App.hTxFile = -1;
        }
    }
}

TEST_F(FrameExchangeTest, ReceiverAnswersTheFrameTable) {
    StartReceive("rx.txt");
    EXPECT_EQ(ReceiveAll("\x41\x42\x0D\x90\x43\x0D\x50\x1A\x0D\x27"), RX_END_OF_FILE);
    EXPECT_EQ(Hex(scripted_comm::Written()), "06 06 06");
    EXPECT_EQ(Hex(HeldBytes("rx.txt")), "41 42 0D 0A 43 0D 0A");
}

// A file of CR LF lines of up to MAX_LINE_DATA bytes without NUL or SUB
// arrives unchanged, across several buffers.
TEST_F(FrameExchangeTest, FileArrivesUnchanged) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> length(0, MAX_LINE_DATA);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string file;
    int lines = 0;
    while (file.size() < 120000) {
        std::string line;
        for (int i = length(random); i > 0; --i) {
            int b = byte(random);
            if (b == CH_CR || b == CH_LF || b == CH_SUB) {
                b = 'x';
            }
            line += static_cast<char>(b);
        }
        file += line + "\r\n";
        ++lines;
    }
    AcknowledgeEveryFrame();
    EXPECT_EQ(TransmitFile(file), lines + 1);
    std::string wire = scripted_comm::Written();

    // The receiving end takes the bytes one by one as its loop hands them
    // over (the scripted port itself notes no activity per byte, so the
    // window system would idle between them in the receive loop).
    scripted_comm::Reset();
    App.CommId = OpenComm("com1", 1024, 256);
    StartReceive("rx.txt");
    size_t taken = 0;
    int16_t result = 1;
    while (taken < wire.size() && result != RX_END_OF_FILE) {
        result = ReceiveByte(static_cast<BYTE>(wire[taken++]));
    }
    EXPECT_EQ(result, RX_END_OF_FILE);
    EXPECT_EQ(taken, wire.size());
    EXPECT_EQ(scripted_comm::Written(), std::string(static_cast<size_t>(lines) + 1, '\x06'));
    ExpectSameBytes(HeldBytes("rx.txt"), file);
}

}  // namespace
