// The message queue: posting order, sending, peeking, quitting, and what
// happens to messages of windows that are gone.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/winsys_internal.h"
#include "tests/platform/winsys/window_test_support.h"

namespace {

using QueueTest = WindowTest;

// Takes every waiting message and dispatches it; returns the messages taken.
std::vector<MSG> Drain() {
    std::vector<MSG> taken;
    MSG msg;
    // The zeros select any window and any message. Messages that a procedure posts while it is
    // being dispatched are picked up by the same loop.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        taken.push_back(msg);
        // PeekMessage returns true for WM_QUIT as well, so the loop has to stop on it by hand. The
        // quit is recorded but not dispatched, and whatever is queued behind it stays there.
        if (msg.message == WM_QUIT) {
            break;
        }
        DispatchMessage(&msg);
    }
    return taken;
}

// Messages for two windows are interleaved to show that there is one common order, not one per
// window.
TEST_F(QueueTest, PostedMessagesComeOutInOrder) {
    HWND a = MakeTopLevel("a");
    HWND b = MakeTopLevel("b");
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 1, 10));
    ASSERT_TRUE(PostMessage(b, WM_USER + 2, 2, 20));
    ASSERT_TRUE(PostMessage(a, WM_USER + 3, 3, 30));
    EXPECT_TRUE(platform::MessageWaiting());
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].hwnd, a);
    EXPECT_EQ(taken[0].message, WM_USER + 1);
    EXPECT_EQ(taken[0].lParam, 10);
    EXPECT_EQ(taken[1].hwnd, b);
    EXPECT_EQ(taken[1].wParam, 2);
    EXPECT_EQ(taken[2].message, WM_USER + 3);
    EXPECT_FALSE(platform::MessageWaiting());
    // The procedure saw them in the same order.
    std::vector<UINT> seen;
    for (const LoggedMessage& m : g_log) {
        // Creating the windows also fills the log. The system messages lie below WM_USER, so this
        // keeps just the three posted ones.
        if (m.msg > WM_USER) {
            seen.push_back(m.msg);
        }
    }
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
}

// The inner send to b completes before the procedure of a goes on. Its 41 becomes 41 + 1 = 42 for
// the outer caller. Nothing passes through the queue, which is why no message is waiting at the
// end.
TEST_F(QueueTest, SendMessageRunsTheProcedureAtOnceAndNests) {
    HWND a = MakeTopLevel("a");
    HWND b = MakeTopLevel("b");
    std::vector<std::string> trace;
    g_hook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_USER) {
            trace.push_back("a in");
            LRESULT inner = SendMessage(b, WM_USER + 1, 0, 0);
            trace.push_back("a out " + std::to_string(inner));
            return inner + 1;
        }
        if (msg == WM_USER + 1) {
            trace.push_back("b");
            return 41;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 42);
    EXPECT_EQ(trace, (std::vector<std::string>{"a in", "b", "a out 41"}));
    EXPECT_FALSE(platform::MessageWaiting());
}

// Looking twice with PM_NOREMOVE must find the same message. Once it has been removed, the next
// look finds nothing.
TEST_F(QueueTest, NoRemoveLeavesTheMessageWaiting) {
    HWND a = MakeTopLevel();
    PostMessage(a, WM_USER, 7, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

// The quit overtakes the message posted before it. Each round looks at it and then removes it, so
// the next code starts afresh.
TEST_F(QueueTest, QuitComesFirstWithItsCode) {
    HWND a = MakeTopLevel();
    PostMessage(a, WM_USER, 0, 0);
    for (int16_t code : {0, 1, -1, 255}) {
        SCOPED_TRACE(code);
        PostQuitMessage(code);
        MSG msg{};
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_QUIT);
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(msg.hwnd, 0);
        // The code travels in wParam, so -1 has to be converted to WPARAM in the same way before
        // the two are compared.
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(code));
    }
    // The posted message is still there behind it.
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
}

// The quit is posted after the first fetch because it would otherwise come out ahead of WM_USER.
// The return value of 0 is what ends a loop built on GetMessage, with the exit code left in
// wParam.
TEST_F(QueueTest, GetMessageReturnsZeroForQuit) {
    HWND a = MakeTopLevel();
    PostMessage(a, WM_USER, 0, 0);
    MSG msg{};
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER);
    PostQuitMessage(3);
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(QueueTest, FiltersSelectWindowAndRange) {
    HWND a = MakeTopLevel("a");
    HWND b = MakeTopLevel("b");
    PostMessage(a, WM_USER, 0, 0);
    PostMessage(b, WM_USER + 5, 0, 0);
    MSG msg{};
    // The window filter reaches past the older message for a and leaves it queued.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    // The message for a lies just below this range and the one for b has already been taken, so
    // nothing matches. Both ends of a range are inclusive, as the next look with equal bounds
    // shows.
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
}

// Destroying the window also discards what was queued for it, so the drain at the end delivers
// nothing. Later posts report failure and a send returns 0 without reaching the procedure.
TEST_F(QueueTest, DeadWindowsGetNothing) {
    HWND a = MakeTopLevel();
    PostMessage(a, WM_USER, 0, 0);
    DestroyWindow(a);
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(0, WM_USER, 0, 0));
    // A message left for it is not delivered.
    g_log.clear();
    // Built by hand to bypass the queue, so DispatchMessage itself has to notice that the window
    // is gone.
    MSG msg{a, WM_USER + 1, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessage(&msg), 0);
    Drain();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(QueueTest, DispatchCountsAsActivityAndTranslateDoesNothing) {
    HWND a = MakeTopLevel();
    PostMessage(a, WM_CHAR, 'x', 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // Sampled after the message was taken, so the look at the queue cannot account for the rise.
    uint64_t before = platform::ActivityCount();
    EXPECT_EQ(TranslateMessage(&msg), 0);
    // Translating must not queue a further character, otherwise the procedure would see WM_CHAR
    // twice.
    EXPECT_FALSE(platform::MessageWaiting());
    DispatchMessage(&msg);
    EXPECT_GT(platform::ActivityCount(), before);
    ASSERT_EQ(Logged(WM_CHAR).size(), 1u);
}

// The procedure destroys its own window while it is still running for that window, and the
// dispatch must survive that. The message already queued for b disappears with b, and each window
// receives one WM_DESTROY.
TEST_F(QueueTest, ProcedureMayDestroyWindowsWhileTheQueueRuns) {
    HWND a = MakeTopLevel("a");
    HWND b = MakeTopLevel("b");
    g_hook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_USER && hwnd == a) {
            DestroyWindow(b);
            DestroyWindow(a);
            return 5;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    PostMessage(a, WM_USER, 0, 0);
    PostMessage(b, WM_USER + 1, 0, 0);
    Drain();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_TRUE(Logged(WM_USER + 1).empty());
    EXPECT_EQ(Logged(WM_DESTROY).size(), 2u);
}

// An empty queue makes PeekMessage return false at once and not wait, and repeated looks do not
// change that.
TEST_F(QueueTest, EmptyLooksReturnWithoutAMessage) {
    MSG msg{};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    }
}

// Nothing is posted by the test itself: the signal turns up as WM_CLOSE at the next look, so the
// program closes by its normal path.
TEST_F(QueueTest, SignalBecomesACloseForTopLevelWindows) {
    HWND a = MakeTopLevel();
    platform::RaiseSignalForTest(SIGINT);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(msg.message, WM_CLOSE);
    DispatchMessage(&msg);
    EXPECT_FALSE(IsWindow(a));  // DefWindowProc destroys on WM_CLOSE
}

// A pending quit is kept in mind as well as the posted message, and both must go. If either
// survived a reset, it would reach whatever runs next.
TEST_F(QueueTest, ResetForgetsMessagesAndQuit) {
    HWND a = MakeTopLevel();
    PostMessage(a, WM_USER, 0, 0);
    PostQuitMessage(0);
    platform::ResetPlatform();
    EXPECT_FALSE(platform::MessageWaiting());
    EXPECT_FALSE(IsWindow(a));
    EXPECT_TRUE(platform::TopLevelWindows().empty());
}

}  // namespace
