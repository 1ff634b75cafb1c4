// The serial driver's rings without a device: what goes in comes out in
// order across the wrap, error entries stop the data and are reported in
// their place, and a full ring takes no more.
#include "platform/serial/comm_rings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "platform/serial/comm_termios.h"

namespace {

using platform::comm::kLineErrorEntry;
using platform::comm::ReceiveRing;
using platform::comm::TransmitRing;

std::vector<uint16_t> Data(const std::string& bytes) {
    std::vector<uint16_t> entries;
    for (char c : bytes) {
        entries.push_back(static_cast<uint8_t>(c));
    }
    return entries;
}

std::string TakeAllData(ReceiveRing& ring, size_t chunk) {
    std::string got;
    uint8_t buffer[64];
    for (;;) {
        size_t n = ring.TakeData(buffer, chunk);
        if (n == 0) {
            return got;
        }
        got.append(reinterpret_cast<const char*>(buffer), n);
    }
}

TEST(ReceiveRing, DataComesOutInOrderAcrossTheWrap) {
    struct Case {
        size_t capacity;
        size_t firstFill;  // taken out again before the second fill, to move the head
        std::string second;
        size_t chunk;
    };
    // A ring that empties starts again at its first entry, so one '-' of the
    // first fill stays in it: the head stays at firstFill and the second
    // fill lies after it.
    const Case cases[] = {
        {16, 0, "abcdefghijklmno", 16},      // exactly full
        {16, 10, "0123456789ABCDE", 5},      // wraps in the middle
        {16, 15, "xy", 1},                   // wraps at the last place
        {16, 3, "0123456789ABCDEFGHIJ", 7},  // more than fits: the rest is refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + " first " +
                     std::to_string(c.firstFill) + " second " + c.second);
        ReceiveRing ring;
        ring.Reset(c.capacity);
        std::vector<uint16_t> first = Data(std::string(c.firstFill + 1, '-'));
        ASSERT_EQ(ring.Push(first.data(), first.size()), c.firstFill + 1);
        uint8_t buffer[64];
        EXPECT_EQ(ring.TakeData(buffer, c.firstFill), c.firstFill);

        std::vector<uint16_t> second = Data(c.second);
        size_t taken = ring.Push(second.data(), second.size());
        size_t fits = std::min(c.second.size(), c.capacity - 1);
        EXPECT_EQ(taken, fits);
        EXPECT_EQ(ring.Count(), 1 + fits);
        EXPECT_EQ(ring.Free(), c.capacity - 1 - fits);
        EXPECT_EQ(TakeAllData(ring, c.chunk), "-" + c.second.substr(0, fits));
        EXPECT_EQ(ring.Count(), 0u);
    }
}

TEST(ReceiveRing, AnErrorEntryStopsTheDataAndIsReportedInItsPlace) {
    ReceiveRing ring;
    ring.Reset(16);
    std::vector<uint16_t> entries = Data("ab");
    entries.push_back(kLineErrorEntry | CE_FRAME);
    entries.push_back(kLineErrorEntry | CE_BREAK);
    for (uint16_t e : Data("c")) {
        entries.push_back(e);
    }
    ring.Push(entries.data(), entries.size());

    uint8_t buffer[16];
    uint16_t bits = 0;
    EXPECT_EQ(ring.TakeErrors(16, &bits), 0u) << "data comes first";
    EXPECT_EQ(ring.TakeData(buffer, 16), 2u);
    EXPECT_EQ(ring.TakeData(buffer, 16), 0u) << "the bad bytes stop the data";
    EXPECT_EQ(ring.TakeErrors(1, &bits), 1u);
    EXPECT_EQ(bits, CE_FRAME);
    EXPECT_EQ(ring.TakeErrors(16, &bits), 1u);
    EXPECT_EQ(bits, CE_FRAME | CE_BREAK);
    ASSERT_EQ(ring.TakeData(buffer, 16), 1u);
    EXPECT_EQ(buffer[0], 'c');
}

TEST(ReceiveRing, ClearForgetsEverything) {
    ReceiveRing ring;
    ring.Reset(16);
    std::vector<uint16_t> entries = Data("abc");
    ring.Push(entries.data(), entries.size());
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_EQ(ring.Free(), 16u);
    EXPECT_EQ(TakeAllData(ring, 16), "");
}

// The transmit ring as the driver uses it: bytes pushed, the front written
// in one piece as far as the kernel takes it, the rest kept in order.
TEST(TransmitRing, FrontGivesTheOldestBytesInOnePieceUpToTheWrap) {
    struct Case {
        size_t capacity;
        size_t moveHead;  // bytes pushed and dropped first
        std::string pushed;
        size_t kernelTakes;  // per write
    };
    // A ring that empties starts again at its first byte, so one '-' of the
    // filler stays in it: the head stays at moveHead and the pushed bytes lie
    // after it.
    const Case cases[] = {
        {16, 0, "abcdefgh", 100}, {16, 12, "abcdefgh", 100},  // first piece "-abc", then "defgh"
        {16, 12, "abcdefgh", 3},  {16, 5, "0123456789ABCDEFXYZ", 4},  // only 15 fit
        {16, 15, "a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("head " + std::to_string(c.moveHead) + " pushed " + c.pushed +
                     " kernel takes " + std::to_string(c.kernelTakes));
        TransmitRing ring;
        ring.Reset(c.capacity);
        std::string filler(c.moveHead + 1, '-');
        ASSERT_EQ(ring.Push(reinterpret_cast<const uint8_t*>(filler.data()), filler.size()),
                  c.moveHead + 1);
        ring.Drop(c.moveHead);

        size_t fits = std::min(c.pushed.size(), c.capacity - 1);
        EXPECT_EQ(ring.Push(reinterpret_cast<const uint8_t*>(c.pushed.data()), c.pushed.size()),
                  fits);
        EXPECT_EQ(ring.Free(), c.capacity - 1 - fits);

        std::string written;
        while (ring.Count() > 0) {
            size_t length = 0;
            const uint8_t* front = ring.Front(&length);
            ASSERT_GT(length, 0u);
            ASSERT_LE(length, c.capacity);
            size_t n = std::min(length, c.kernelTakes);
            written.append(reinterpret_cast<const char*>(front), n);
            ring.Drop(n);
        }
        EXPECT_EQ(written, "-" + c.pushed.substr(0, fits));
    }
}

TEST(TransmitRing, DropOfMoreThanIsQueuedEmptiesIt) {
    TransmitRing ring;
    ring.Reset(16);
    const uint8_t bytes[] = {1, 2, 3};
    ring.Push(bytes, 3);
    ring.Drop(10);
    EXPECT_EQ(ring.Count(), 0u);
    size_t length = 99;
    ring.Front(&length);
    EXPECT_EQ(length, 0u);
    ring.Drop(1);  // nothing left: no effect
    EXPECT_EQ(ring.Free(), 16u);
}

}  // namespace
