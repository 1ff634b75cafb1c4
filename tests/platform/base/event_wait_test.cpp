// The one wait and the signal handling: descriptors end the wait and run
// their handlers, descriptors that stay in error are dropped, and signals
// become window messages.
#include "platform/base/event_wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "tests/fakes/driven_clock.h"
#include "tests/support/pipe.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A driven clock that sends signo to the process from another thread when a
// wait is about to sleep with nothing ready, so the signal comes while the
// program waits, whatever the machine's speed.
class SignalWhenTheWaitSleeps : public DrivenClock {
public:
    explicit SignalWhenTheWaitSleeps(int signo) : signo_(signo) {}
    int SleepFor(int ms) override {
        if (!sent_) {
            sent_ = true;
            std::thread([signo = signo_] { kill(getpid(), signo); }).join();
        }
        return ms;
    }

private:
    int signo_;
    bool sent_ = false;
};

// True once thread `tid` of this process is in one of the system calls
// (the one it sleeps in, from /proc), within a generous deadline.
bool BlockedIn(pid_t tid, std::initializer_list<long> calls) {
    std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    for (auto deadline = Clock::now() + std::chrono::seconds(30); Clock::now() < deadline;) {
        std::ifstream in(path);
        long number = -1;
        if (in >> number && std::find(calls.begin(), calls.end(), number) != calls.end()) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

bool BlockedInRead(pid_t tid) {
    return BlockedIn(tid, {SYS_read});
}

struct Call {
    int fd;
    short revents;
};

// Records every call; reads one byte when input is there.
struct Recorder {
    std::vector<Call> calls;
    bool reRegister = false;
    int removeOther = -1;

    static void Ready(int fd, short revents, void* context) {
        auto* self = static_cast<Recorder*>(context);
        self->calls.push_back(Call{fd, revents});
        if ((revents & POLLIN) != 0) {
            char byte;
            ssize_t n = ::read(fd, &byte, 1);
            (void)n;
        }
        if (self->reRegister) {
            platform::AddWaitFd(fd, POLLIN, &Recorder::Ready, self);
        }
        if (self->removeOther >= 0) {
            platform::RemoveWaitFd(self->removeOther);
        }
    }
};

struct Delivered {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
std::vector<Delivered> g_delivered;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION || message == WM_CLOSE) {
        g_delivered.push_back(Delivered{hwnd, message, wParam});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Takes every queued message without dispatching it (bounded, in case the
// window system keeps generating paint requests for undispatched windows).
std::vector<MSG> TakeQueuedMessages() {
    std::vector<MSG> taken;
    MSG msg;
    for (int i = 0; i < 100 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
        taken.push_back(msg);
    }
    return taken;
}

int CountMessages(const std::vector<MSG>& messages, HWND hwnd, UINT message) {
    int count = 0;
    for (const MSG& msg : messages) {
        if (msg.hwnd == hwnd && msg.message == message) {
            ++count;
        }
    }
    return count;
}

// The messages' identifiers, in queue order.
std::vector<UINT> MessageIds(const std::vector<MSG>& messages) {
    std::vector<UINT> ids;
    for (const MSG& msg : messages) {
        ids.push_back(msg.message);
    }
    return ids;
}

bool HasQuit(const std::vector<MSG>& messages) {
    for (const MSG& msg : messages) {
        if (msg.message == WM_QUIT) {
            return true;
        }
    }
    return false;
}

class EventWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetPlatform();
        g_delivered.clear();
    }
    void TearDown() override {
        // Leave no signal behind for the next test.
        platform::DispatchPendingSignals();
        platform::ResetPlatform();
    }

    HWND MakeTopLevel(const char* title) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "EVENTWAITTEST";
        RegisterClass(&wc);  // a second registration may fail; the class is there
        HWND hwnd = CreateWindow("EVENTWAITTEST", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                                 0, nullptr);
        EXPECT_NE(hwnd, 0);
        return hwnd;
    }
};

TEST_F(EventWaitTest, ReadyPipeEndsTheWaitAtOnceAndRunsItsHandler) {
    Pipe pipe;
    Recorder recorder;
    platform::AddWaitFd(pipe.read, POLLIN, &Recorder::Ready, &recorder);
    ASSERT_EQ(write(pipe.write, "x", 1), 1);

    Clock::time_point start = Clock::now();
    EXPECT_TRUE(platform::IdleWait(10000));
    // Ended by the byte, not by the 10 s bound.
    EXPECT_LT(MillisSince(start), 5000);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].fd, pipe.read);
    EXPECT_NE(recorder.calls[0].revents & POLLIN, 0);

    // The byte was consumed, so the next wait runs to its bound.
    EXPECT_FALSE(platform::IdleWait(20));
    EXPECT_EQ(recorder.calls.size(), 1u);
    platform::RemoveWaitFd(pipe.read);
}

TEST_F(EventWaitTest, NothingReadyWaitsForTheBoundAndReturnsFalse) {
    Pipe pipe;
    Recorder recorder;
    platform::AddWaitFd(pipe.read, POLLIN, &Recorder::Ready, &recorder);

    Clock::time_point start = Clock::now();
    EXPECT_FALSE(platform::IdleWait(200));
    EXPECT_GE(MillisSince(start), 190);
    EXPECT_TRUE(recorder.calls.empty());
    platform::RemoveWaitFd(pipe.read);
}

TEST_F(EventWaitTest, DescriptorWithoutHandlerOnlyEndsTheWait) {
    Pipe pipe;
    platform::AddWaitFd(pipe.read, POLLIN);
    ASSERT_EQ(write(pipe.write, "x", 1), 1);
    EXPECT_TRUE(platform::IdleWait(10000));
    platform::RemoveWaitFd(pipe.read);
    // Removed: the unread byte no longer ends a wait.
    EXPECT_FALSE(platform::IdleWait(20));
}

TEST_F(EventWaitTest, RegisteringAgainReplacesTheEntry) {
    Pipe pipe;
    Recorder first;
    Recorder second;
    platform::AddWaitFd(pipe.read, POLLIN, &Recorder::Ready, &first);
    platform::AddWaitFd(pipe.read, POLLIN, &Recorder::Ready, &second);
    ASSERT_EQ(write(pipe.write, "x", 1), 1);
    EXPECT_TRUE(platform::IdleWait(1000));
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);
    platform::RemoveWaitFd(pipe.read);
}

// A descriptor that reports hang-up for ever must not make every wait end at
// once: after its handler the entry is gone unless the handler kept it.
TEST_F(EventWaitTest, HungUpDescriptorIsDroppedAfterItsHandler) {
    Pipe pipe;
    pipe.CloseWrite();  // the read end now reports POLLHUP continuously
    Recorder recorder;
    platform::AddWaitFd(pipe.read, POLLIN, &Recorder::Ready, &recorder);

    EXPECT_TRUE(platform::IdleWait(1000));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_NE(recorder.calls[0].revents & POLLHUP, 0);

    EXPECT_FALSE(platform::IdleWait(20));
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(EventWaitTest, HungUpDescriptorStaysWhenTheHandlerRegistersItAgain) {
    Pipe pipe;
    pipe.CloseWrite();
    Recorder recorder;
    recorder.reRegister = true;
    platform::AddWaitFd(pipe.read, POLLIN, &Recorder::Ready, &recorder);

    EXPECT_TRUE(platform::IdleWait(1000));
    EXPECT_TRUE(platform::IdleWait(1000));
    EXPECT_EQ(recorder.calls.size(), 2u);
    platform::RemoveWaitFd(pipe.read);
    EXPECT_FALSE(platform::IdleWait(20));
}

TEST_F(EventWaitTest, ClosedDescriptorWithoutHandlerIsDropped) {
    // The first wait makes the signal pipe; make it now, so it cannot take
    // the number of the descriptor closed below.
    platform::IdleWait(0);
    int stale;
    {
        Pipe pipe;
        stale = pipe.read;
    }
    platform::AddWaitFd(stale, POLLIN);  // closed: poll reports POLLNVAL
    EXPECT_TRUE(platform::IdleWait(1000));
    EXPECT_FALSE(platform::IdleWait(20));
}

TEST_F(EventWaitTest, HandlerThatRemovesAnotherEntrySuppressesItsHandler) {
    Pipe first;
    Pipe second;
    Recorder firstRecorder;
    Recorder secondRecorder;
    firstRecorder.removeOther = second.read;
    platform::AddWaitFd(first.read, POLLIN, &Recorder::Ready, &firstRecorder);
    platform::AddWaitFd(second.read, POLLIN, &Recorder::Ready, &secondRecorder);
    ASSERT_EQ(write(first.write, "x", 1), 1);
    ASSERT_EQ(write(second.write, "y", 1), 1);

    EXPECT_TRUE(platform::IdleWait(1000));
    EXPECT_EQ(firstRecorder.calls.size(), 1u);
    EXPECT_TRUE(secondRecorder.calls.empty());
    platform::RemoveWaitFd(first.read);
}

// The idle rule as a caller sees it, on a driven clock whose time passes
// only in waits: an empty look right after work does not sleep; a second
// empty look with nothing done in between does.
TEST_F(EventWaitTest, AnEmptyQueueSleepsOnlyWhenNothingWasDoneSinceTheLastLook) {
    DrivenClock clock;
    clock.SetWaitsAdvance(true);
    MSG msg{};
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    DWORD before = clock.Ticks();
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_GT(clock.Ticks(), before) << "nothing done: the second look waits";

    platform::NoteActivity();
    before = clock.Ticks();
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(clock.Ticks(), before) << "work was done: no wait";
}

TEST_F(EventWaitTest, NoPendingSignalLeavesTheQueueEmpty) {
    HWND hwnd = MakeTopLevel("main");
    TakeQueuedMessages();
    platform::DispatchPendingSignals();
    std::vector<MSG> messages = TakeQueuedMessages();
    EXPECT_EQ(CountMessages(messages, hwnd, WM_CLOSE), 0);
    EXPECT_FALSE(HasQuit(messages));
}

TEST_F(EventWaitTest, InterruptAndHangUpPostCloseToEveryTopLevelWindow) {
    for (int signo : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        platform::ResetPlatform();
        HWND first = MakeTopLevel("first");
        HWND second = MakeTopLevel("second");
        HWND child = CreateWindow("EDIT", "", WS_CHILD, 0, 0, 10, 10, first, 1, 0, nullptr);
        TakeQueuedMessages();

        uint64_t activity = platform::ActivityCount();
        platform::RaiseSignalForTest(signo);
        std::vector<MSG> messages = TakeQueuedMessages();
        EXPECT_EQ(CountMessages(messages, first, WM_CLOSE), 1);
        EXPECT_EQ(CountMessages(messages, second, WM_CLOSE), 1);
        if (child != 0) {
            EXPECT_EQ(CountMessages(messages, child, WM_CLOSE), 0);
        }
        EXPECT_FALSE(HasQuit(messages));
        EXPECT_GT(platform::ActivityCount(), activity);
        // Posted, not sent.
        EXPECT_TRUE(g_delivered.empty());

        // The signal is handled once.
        EXPECT_EQ(CountMessages(TakeQueuedMessages(), first, WM_CLOSE), 0);
    }
}

TEST_F(EventWaitTest, InterruptWithNoWindowEndsTheLoop) {
    platform::RaiseSignalForTest(SIGINT);
    EXPECT_TRUE(HasQuit(TakeQueuedMessages()));
}

TEST_F(EventWaitTest, TerminatePostsEndSessionThenQuits) {
    HWND first = MakeTopLevel("first");
    HWND second = MakeTopLevel("second");
    TakeQueuedMessages();

    platform::RaiseSignalForTest(SIGTERM);
    std::vector<MSG> messages = TakeQueuedMessages();
    // Posted, not sent: every window hears it from the loop, then the quit.
    EXPECT_TRUE(g_delivered.empty());
    ASSERT_EQ(MessageIds(messages), (std::vector<UINT>{WM_ENDSESSION, WM_ENDSESSION, WM_QUIT}));
    EXPECT_EQ(messages[0].hwnd, first);
    EXPECT_EQ(messages[0].wParam, 1);
    EXPECT_EQ(messages[1].hwnd, second);
}

// The end of a session delivers what was posted before it, then its own
// messages, then the quit.
TEST_F(EventWaitTest, EndSessionQuitWaitsBehindMessagesAlreadyPosted) {
    HWND hwnd = MakeTopLevel("main");
    TakeQueuedMessages();
    PostMessage(hwnd, WM_USER, 0, 0);
    platform::RaiseSignalForTest(SIGTERM);
    std::vector<MSG> messages = TakeQueuedMessages();
    EXPECT_EQ(MessageIds(messages), (std::vector<UINT>{WM_USER, WM_ENDSESSION, WM_QUIT}));
}

TEST_F(EventWaitTest, SignalEndsAWaitInProgress) {
    HWND hwnd = MakeTopLevel("main");
    TakeQueuedMessages();
    platform::RaiseSignalForTest(SIGINT);
    Clock::time_point start = Clock::now();
    EXPECT_TRUE(platform::IdleWait(10000));
    EXPECT_LT(MillisSince(start), 5000);
    EXPECT_EQ(CountMessages(TakeQueuedMessages(), hwnd, WM_CLOSE), 1);
}

// Real signals through the installed handlers; the previous dispositions
// are put back so the test program can still be interrupted.
class InstalledSignalsTest : public EventWaitTest {
protected:
    void SetUp() override {
        EventWaitTest::SetUp();
        for (size_t i = 0; i < kSaved.size(); ++i) {
            sigaction(kSaved[i], nullptr, &saved_[i]);
        }
        platform::InstallSignalHandlers();
    }
    void TearDown() override {
        for (size_t i = 0; i < kSaved.size(); ++i) {
            sigaction(kSaved[i], &saved_[i], nullptr);
        }
        EventWaitTest::TearDown();
    }

    static constexpr std::array<int, 4> kSaved = {SIGINT, SIGHUP, SIGTERM, SIGPIPE};
    std::array<struct sigaction, 4> saved_ = {};
};

// A signal that lands while the program is blocked in a system call does not
// make that call fail: it goes on (the handler only records the signal).
TEST_F(InstalledSignalsTest, ASignalDuringABlockingReadDoesNotFailTheRead) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    ssize_t got = 0;
    int readErrno = 0;
    std::atomic<pid_t> tid{0};
    std::thread reader([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        char byte = 0;
        got = ::read(pipe.read, &byte, 1);
        readErrno = got < 0 ? errno : 0;
    });
    while (tid == 0) {
        std::this_thread::yield();
    }
    bool blocked = BlockedInRead(tid);
    for (int signo : {SIGINT, SIGHUP, SIGTERM}) {
        pthread_kill(reader.native_handle(), signo);
    }
    // The handlers have run on the reader (the pending flag is theirs), and
    // the read it interrupted goes on.
    for (auto deadline = Clock::now() + std::chrono::seconds(30);
         !platform::SignalPending() && Clock::now() < deadline;) {
        std::this_thread::yield();
    }
    bool stillBlocked = BlockedInRead(tid);
    ASSERT_EQ(::write(pipe.write, "x", 1), 1);
    reader.join();
    EXPECT_TRUE(blocked) << "the reader never blocked in read()";
    EXPECT_TRUE(stillBlocked) << "the read did not go on after the signals";
    EXPECT_EQ(got, 1) << strerror(readErrno);
    EXPECT_TRUE(platform::SignalPending());
    platform::DispatchPendingSignals();
}

// Writing to a pipe nobody reads is an error the caller sees, not the end of
// the program.
TEST_F(InstalledSignalsTest, AWriteToAClosedPipeFailsInsteadOfKilling) {
    Pipe pipe;
    pipe.CloseRead();
    errno = 0;
    EXPECT_EQ(::write(pipe.write, "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
}

TEST_F(InstalledSignalsTest, KillWithInterruptPostsClose) {
    HWND hwnd = MakeTopLevel("main");
    TakeQueuedMessages();
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    EXPECT_EQ(CountMessages(TakeQueuedMessages(), hwnd, WM_CLOSE), 1);
}

TEST_F(InstalledSignalsTest, SignalFromAnotherThreadEndsTheWait) {
    HWND hwnd = MakeTopLevel("main");
    TakeQueuedMessages();
    SignalWhenTheWaitSleeps clock(SIGTERM);
    Clock::time_point start = Clock::now();
    bool ready = platform::IdleWait(60000);
    EXPECT_TRUE(ready);
    EXPECT_LT(MillisSince(start), 30000) << "the wait ran to its bound";
    // The wait only recorded the signal: no window heard of it, nothing is
    // queued until the queue is looked at.
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_TRUE(platform::SignalPending());
    std::vector<MSG> messages = TakeQueuedMessages();
    EXPECT_FALSE(platform::SignalPending());
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_EQ(CountMessages(messages, hwnd, WM_ENDSESSION), 1);
    EXPECT_TRUE(HasQuit(messages));
}

}  // namespace

namespace {

// The program's wake time bounds every wait, on the driven clock: the wait
// ends exactly then, and a wake time fires once.
TEST_F(EventWaitTest, AWaitEndsAtTheWakeTimeAndTheWakeTimeFiresOnce) {
    DrivenClock clock;
    clock.SetWaitsAdvance(true);
    DWORD start = clock.Ticks();
    WakeAfter(500);
    EXPECT_TRUE(platform::WakeTimeSet());
    EXPECT_FALSE(platform::IdleWait(platform::kForever));
    EXPECT_EQ(clock.Ticks() - start, 500u);
    EXPECT_FALSE(platform::WakeTimeSet());

    // Gone: the next wait has only its own bound.
    start = clock.Ticks();
    platform::IdleWait(20);
    EXPECT_EQ(clock.Ticks() - start, 20u);

    // A bound shorter than the wake time wins, and the wake time stays.
    WakeAfter(300);
    start = clock.Ticks();
    platform::IdleWait(100);
    EXPECT_EQ(clock.Ticks() - start, 100u);
    EXPECT_TRUE(platform::WakeTimeSet());
    platform::IdleWait(platform::kForever);
    EXPECT_EQ(clock.Ticks() - start, 300u);

    // A wake time already past ends the next wait at once, once.
    WakeAfter(10);
    clock.Advance(50);
    start = clock.Ticks();
    platform::IdleWait(1000);
    EXPECT_EQ(clock.Ticks() - start, 0u);
    platform::IdleWait(1000);
    EXPECT_EQ(clock.Ticks() - start, 1000u);
}

// With nothing open and no wake time, the program's look at an empty queue
// sleeps in one wait until something comes (here a signal): no periodic
// wake-up.
TEST_F(InstalledSignalsTest, AnIdleQueueSleepsInOneWaitUntilASignal) {
    HWND hwnd = MakeTopLevel("main");
    TakeQueuedMessages();
    platform::SetQueueSleepLimit(platform::kForever);
    // The signal comes once this thread sleeps in the wait's poll().
    pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    std::thread killer([self] {
        BlockedIn(self, {SYS_poll, SYS_ppoll});
        kill(getpid(), SIGINT);
    });
    MSG msg{};
    // One empty look first: the next one, with nothing done since, sleeps.
    platform::NoteActivity();
    ASSERT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    uint64_t waits = platform::WaitCount();
    bool got = PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
    killer.join();
    platform::SetQueueSleepLimit(platform::kIdleWaitMs);
    EXPECT_EQ(platform::WaitCount() - waits, 1u) << "one sleep, not a tick";
    ASSERT_TRUE(got);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, WM_CLOSE);
}

}  // namespace
