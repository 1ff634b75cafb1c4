// The console's writer over real pipes: text the reader does not take at
// once goes out from the one wait, in order; a full queue whose reader takes
// nothing stalls and drops instead of blocking; a signal, a held terminal
// and a closed pipe never make it wait.
#include "platform/frontend/console/output_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/base/event_wait.h"
#include "platform/testing/base_testing.h"
#include "tests/fakes/driven_clock.h"
#include "tests/support/pipe.h"

namespace {

using platform::OutputQueue;
using Clock = std::chrono::steady_clock;

// Text of `size` bytes that shows where each byte came from.
std::string Numbered(size_t size) {
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) {
        text += std::to_string(i) + ' ';
    }
    text.resize(size);
    return text;
}

// Everything the pipe holds now, without waiting.
std::string TakeWaiting(int fd) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::string got;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        got.append(buffer, static_cast<size_t>(n));
    }
    fcntl(fd, F_SETFL, flags);
    return got;
}

// Reads what the queue writes, running the one wait, until `size` bytes
// came or a generous deadline passed.
std::string ReadThroughTheWait(int fd, size_t size) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (got.size() < size && Clock::now() < deadline) {
        got += TakeWaiting(fd);
        platform::IdleWait(50);
    }
    return got + TakeWaiting(fd);
}

class OutputQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        platform::ForgetPendingSignals();
        ASSERT_TRUE(pipe_.ok());
    }
    void TearDown() override { platform::ForgetPendingSignals(); }

    Pipe pipe_;
};

TEST_F(OutputQueueTest, WhatTheReaderTakesLaterArrivesWholeAndInOrder) {
    // More than a pipe holds, less than the queue: nothing waits or drops.
    const std::string text = Numbered(300 * 1024);
    OutputQueue queue(pipe_.write, 1 << 20, 10000);
    EXPECT_TRUE(queue.Write(text.substr(0, 1000)));
    EXPECT_TRUE(queue.Write(text.substr(1000)));
    EXPECT_GT(queue.Pending(), 0u) << "the pipe cannot have taken it all";
    EXPECT_EQ(ReadThroughTheWait(pipe_.read, text.size()), text);
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_EQ(queue.Dropped(), 0u);
    // Its own description is non-blocking; the caller's stays as it was.
    EXPECT_EQ(fcntl(pipe_.write, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(OutputQueueTest, AFullQueueWhoseReaderTakesNothingStallsAndDrops) {
    DrivenClock clock;
    clock.SetWaitsAdvance(true);  // the stall time passes in the waits
    const size_t capacity = 4096;
    const std::string text = Numbered(200 * 1024);
    OutputQueue queue(pipe_.write, capacity, 5000);
    DWORD before = clock.Ticks();
    EXPECT_FALSE(queue.Write(text));
    EXPECT_TRUE(queue.Stalled());
    EXPECT_GE(clock.Ticks() - before, 5000u) << "it waited the stall time for the reader";
    EXPECT_EQ(queue.Pending(), capacity);
    size_t inPipe = text.size() - capacity - queue.Dropped();
    // Stalled, it no longer waits: a new line is dropped at once.
    before = clock.Ticks();
    EXPECT_FALSE(queue.Write("more\n"));
    EXPECT_EQ(clock.Ticks(), before);
    // The reader comes back: what was kept arrives, the oldest first, and
    // the stall ends.
    std::string got = ReadThroughTheWait(pipe_.read, inPipe + capacity);
    EXPECT_EQ(got, text.substr(0, inPipe + capacity));
    EXPECT_FALSE(queue.Stalled());
    EXPECT_TRUE(queue.Write("again\n"));
}

TEST_F(OutputQueueTest, NothingMakesItWaitButAReaderWithinItsTime) {
    struct Case {
        const char* name;
        void (*before)(OutputQueue& queue);
    };
    const Case cases[] = {
        {"a signal is pending", [](OutputQueue&) { platform::RaiseSignalForTest(SIGTERM); }},
        {"a signal came and was handed on",
         [](OutputQueue&) {
             platform::RaiseSignalForTest(SIGINT);
             platform::ForgetPendingSignals();
         }},
        {"the output is held", [](OutputQueue& queue) { queue.Hold(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ForgetPendingSignals();
        Pipe pipe;
        DrivenClock clock;
        clock.SetWaitsAdvance(true);
        OutputQueue queue(pipe.write, 1024, 5000);
        c.before(queue);
        DWORD before = clock.Ticks();
        EXPECT_FALSE(queue.Write(Numbered(200 * 1024)));
        EXPECT_EQ(clock.Ticks(), before) << "it waited";
        EXPECT_FALSE(queue.Stalled());
        EXPECT_EQ(queue.Pending(), 1024u);
    }
}

TEST_F(OutputQueueTest, HeldOutputWaitsUntilReleased) {
    OutputQueue queue(pipe_.write, 1 << 20, 10000);
    queue.Hold(true);
    EXPECT_TRUE(queue.Write("while the pager runs\n"));
    EXPECT_EQ(TakeWaiting(pipe_.read), "");
    queue.Hold(false);
    EXPECT_EQ(TakeWaiting(pipe_.read), "while the pager runs\n");
}

TEST_F(OutputQueueTest, AClosedReaderFailsTheQueueWithoutWaiting) {
    OutputQueue queue(pipe_.write, 1024, 10000);
    pipe_.CloseRead();
    EXPECT_FALSE(queue.Write("nobody\n"));
    EXPECT_TRUE(queue.Failed());
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_FALSE(queue.Write("still nobody\n"));
    EXPECT_EQ(queue.Dropped(), 20u);
}

TEST_F(OutputQueueTest, AnOwnedDescriptorClosesOnceItsTextIsWritten) {
    const std::string text = Numbered(150 * 1024);
    int end = pipe_.write;
    pipe_.write = -1;
    fcntl(end, F_SETFL, O_NONBLOCK);
    OutputQueue queue(platform::UniqueFd(end), text.size(), 10000);
    EXPECT_TRUE(queue.Write(text));
    queue.CloseWhenWritten();
    EXPECT_EQ(ReadThroughTheWait(pipe_.read, text.size()), text);
    EXPECT_EQ(queue.Pending(), 0u);
    // The write end is closed: the reader sees the end of the text.
    char byte;
    EXPECT_EQ(read(pipe_.read, &byte, 1), 0);
}

}  // namespace
