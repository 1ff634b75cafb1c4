// Random byte streams through the receiver, compared with a plain model of
// the protocol: the same answers, the same file, and RxLine never overrun
// (the fields around it stay as they were; AddressSanitizer watches the
// rest). Seeded, so every run is the same.
#include <random>
#include <string>

#include "protocol/line_frame.h"
#include "protocol/line_receiver.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/receiver_model.h"

namespace {

// A stream of frames, good and bad, short and over-long, with noise.
std::string RandomStream(std::mt19937& random) {
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> shortLength(0, 40);
    std::uniform_int_distribution<int> nearLimit(MAX_LINE_DATA - 4, MAX_LINE_DATA + 4);
    std::uniform_int_distribution<int> longLength(MAX_LINE_DATA + 5, MAX_LINE_DATA + 3000);
    const char special[] = {'\0', '\r', '\x1A', '\x06', '\x15', '\x07', '\n'};
    std::string stream;
    for (int frames = 0; frames < 40; ++frames) {
        int kind = percent(random);
        int length = kind < 70   ? shortLength(random)
                     : kind < 90 ? nearLimit(random)
                                 : longLength(random);
        std::string data;
        for (int i = 0; i < length; ++i) {
            char c = percent(random) < 10 ? special[percent(random) % 7]
                                          : static_cast<char>(anyByte(random));
            // Mostly whole lines; now and then a CR cuts one short.
            if (c == '\r' && percent(random) < 80) {
                c = 'r';
            }
            // A SUB at the start would end the stream; keep that rare.
            if (i == 0 && c == '\x1A' && percent(random) < 90) {
                c = 's';
            }
            data += c;
        }
        std::string frame = FrameOf(data);
        if (percent(random) < 20) {
            frame.back() = static_cast<char>(frame.back() + 1 + percent(random) % 200);
        }
        if (percent(random) < 15) {
            frame.insert(0, std::string(static_cast<size_t>(percent(random) % 5), '\0'));
        }
        if (percent(random) < 5) {
            frame += static_cast<char>(anyByte(random));
        }
        stream += frame;
    }
    return stream;
}

class ReceiverFuzzTest : public ProtocolFixture {};

TEST_F(ReceiverFuzzTest, RandomStreamsMatchTheModel) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scripted_comm::ClearWritten();
        StartReceive("rx.txt");
        App.TransferFlags |= round % 5 == 0 ? TF_ECHO | TF_LINECOUNT : 0;
        HWND mainBefore = App.hWndMain;
        HWND editBefore = App.hWndEdit;

        ReceiverModel model;
        std::string stream = RandomStream(random);
        for (unsigned char b : stream) {
            int expected = model.Take(b);
            int16_t result = ReceiveByte(b);
            ASSERT_GE(App.RxCount, 0);
            ASSERT_LE(App.RxCount, RX_LINE_SIZE);
            ASSERT_EQ(result, expected);
            if (expected == RX_END_OF_FILE) {
                break;
            }
        }
        ASSERT_EQ(App.hWndMain, mainBefore);
        ASSERT_EQ(App.hWndEdit, editBefore);
        EXPECT_EQ(Hex(scripted_comm::Written()), Hex(model.answers));
        if (App.hRxFile != -1) {
            _lclose(App.hRxFile);
            App.hRxFile = -1;
        }
        EXPECT_EQ(Hex(HeldBytes("rx.txt")), Hex(model.file));
    }
}

}  // namespace
