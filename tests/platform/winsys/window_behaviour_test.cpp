// Windows: creation, geometry and show states, WM_SIZE, text and title,
// focus, subclassing, destruction, icons and cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/api/window_api.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"
#include "tests/platform/winsys/window_test_support.h"

namespace {

using WindowBehaviourTest = WindowTest;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r) {
    std::string text = "{";
    text += std::to_string(r.left) + "," + std::to_string(r.top) + ",";
    text += std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
    return text;
}

// This is a macro so that a failure is reported at the line of the test that used it. The
// rectangle is evaluated a second time when the check fails, to print it.
#define EXPECT_RECT(actual, l, t, r, b) \
    EXPECT_TRUE(SameRect(actual, RECT{l, t, r, b})) << Str(actual)

TEST_F(WindowBehaviourTest, CreateSendsCreateAndSizeAndStartsHidden) {
    HWND h = MakeTopLevel();
    ASSERT_NE(h, 0);
    EXPECT_TRUE(IsWindow(h));
    // The entry at index 0 is read next, so an empty log has to end the test here.
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log[0].msg, WM_CREATE);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(GetParent(h), 0);
    EXPECT_EQ(platform::TopLevelWindows(), std::vector<HWND>{h});
}

TEST_F(WindowBehaviourTest, CreateFailsForUnknownClassOrMissingParent) {
    EXPECT_EQ(CreateWindow("NOSUCHCLASS", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    // A child cannot exist without a parent: WS_CHILD with parent 0 is refused although the class
    // is known.
    EXPECT_EQ(CreateWindow("TESTWND", "", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = &LoggingProc;
    wc.lpszClassName = "testwnd";  // names are case-insensitive
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(nullptr), 0);
}

TEST_F(WindowBehaviourTest, CreateRefusedByTheProcedure) {
    // The hook refuses creation by answering -1 to WM_CREATE and leaves everything else to the
    // default procedure.
    g_hook = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return msg == WM_CREATE ? -1 : DefWindowProc(hwnd, msg, wParam, lParam);
    };
    EXPECT_EQ(MakeTopLevel(), 0);
    // The window already existed while its procedure handled WM_CREATE, so the refusal has to
    // remove it again and not just return 0.
    EXPECT_TRUE(platform::AllWindows().empty());
}

TEST_F(WindowBehaviourTest, DefaultRectangleAndClientFrame) {
    HWND h = CreateWindow("TESTWND", "t", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                          0, 0, 0, nullptr);
    RECT r{};
    GetWindowRect(h, &r);
    // The test screen is 640 by 480. The default position is a sixteenth of it, 40 and 30, and the
    // default size three quarters, 480 by 360, which gives the edges 520 and 390.
    EXPECT_RECT(r, 40, 30, 520, 390);
    GetClientRect(h, &r);
    // 8 pixels of border left, right and bottom, 16 of caption, no menu.
    EXPECT_RECT(r, 0, 0, 464, 336);
    // A frame larger than the window leaves an empty client area.
    HWND tiny = MakeTopLevel("tiny", 0, 0, 10, 10);
    GetClientRect(tiny, &r);
    EXPECT_RECT(r, 0, 0, 0, 0);
}

TEST_F(WindowBehaviourTest, DefaultRectangleFollowsTheScreen) {
    fe.screen = RECT{0, 0, 800, 640};
    HWND h = CreateWindow("TESTWND", "t", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                          0, 0, 0, nullptr);
    RECT r{};
    GetWindowRect(h, &r);
    // The same shares of 800 by 640 give the position 50 and 40 and the size 600 by 480, so the
    // defaults are worked out from the current screen and are not fixed numbers.
    EXPECT_RECT(r, 50, 40, 650, 520);
}

TEST_F(WindowBehaviourTest, ChildGeometryIsRelativeToTheParentClientArea) {
    HWND parent = MakeTopLevel("p", 100, 50, 300, 200);
    HWND child = CreateWindow("TESTWND", "", WS_CHILD, 5, 6, 70, 40, parent,
                              static_cast<HMENU>(121), 0, nullptr);
    ASSERT_NE(child, 0);
    EXPECT_EQ(GetParent(child), parent);
    platform::WindowView view;
    ASSERT_TRUE(platform::ViewWindow(child, &view));
    // For a child the HMENU argument is its identifier and not a menu.
    EXPECT_EQ(view.id, 121);
    RECT r{};
    GetClientRect(child, &r);
    // A plain child has no frame, so its client area has the full size it was created with.
    EXPECT_RECT(r, 0, 0, 70, 40);
    GetWindowRect(child, &r);
    // The parent's client area begins 8 to the right and 16 below its corner, at 108 and 66. The
    // child's offset of 5 and 6 leads to 113 and 72, and its size of 70 by 40 to 183 and 112.
    EXPECT_RECT(r, 113, 72, 183, 112);
    EXPECT_EQ(platform::TopLevelWindows(), std::vector<HWND>{parent});
    EXPECT_EQ(platform::ChildWindows(parent), std::vector<HWND>{child});
}

TEST_F(WindowBehaviourTest, ShowStatesAndWmSize) {
    HWND h = MakeTopLevel("m", 10, 20, 300, 200);
    g_log.clear();
    // The answer tells whether the window was visible before the call: 0 for the first show and 1
    // for the second.
    EXPECT_EQ(ShowWindow(h, SW_SHOWNORMAL), 0);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(ShowWindow(h, SW_SHOWNORMAL), 1);
    EXPECT_TRUE(Logged(WM_SIZE).empty());  // nothing changed size

    struct Case {
        int16_t cmd;
        WPARAM sizeCode;
        RECT window;
        RECT client;
        bool iconic, zoomed;
    };
    // The cases run on one window in this order, each from the state the one before left.
    // Minimised is a bar of 160 by 16 at the bottom left, so its top is 480 - 16 = 464. The client
    // sizes are the window's less 16 in width and 24 in height. The last case goes from minimised
    // to maximised without passing through normal.
    const Case cases[] = {
        {SW_SHOWMAXIMIZED, SIZE_MAXIMIZED, {0, 0, 640, 480}, {0, 0, 624, 456}, false, true},
        {SW_RESTORE, SIZE_RESTORED, {10, 20, 310, 220}, {0, 0, 284, 176}, false, false},
        {SW_SHOWMINIMIZED, SIZE_MINIMIZED, {0, 464, 160, 480}, {0, 0, 0, 0}, true, false},
        {SW_SHOWNORMAL, SIZE_RESTORED, {10, 20, 310, 220}, {0, 0, 284, 176}, false, false},
        {SW_SHOWMINIMIZED, SIZE_MINIMIZED, {0, 464, 160, 480}, {0, 0, 0, 0}, true, false},
        {SW_SHOWMAXIMIZED, SIZE_MAXIMIZED, {0, 0, 640, 480}, {0, 0, 624, 456}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        g_log.clear();
        fe.changed.clear();
        ShowWindow(h, c.cmd);
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_TRUE(SameRect(r, c.window)) << Str(r);
        GetClientRect(h, &r);
        EXPECT_TRUE(SameRect(r, c.client)) << Str(r);
        EXPECT_EQ(IsIconic(h) != 0, c.iconic);
        EXPECT_EQ(IsZoomed(h) != 0, c.zoomed);
        std::vector<LoggedMessage> sizes = Logged(WM_SIZE);
        // Every change gives exactly one WM_SIZE, the last one too: no message for the normal size
        // may appear on the way.
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].wParam, c.sizeCode);
        // The message carries the size of the client area, width in the low half and height in the
        // high half, and not that of the whole window.
        EXPECT_EQ(sizes[0].lParam, MAKELPARAM(c.client.right, c.client.bottom));
        // The window has to be among those reported as changed. It may be there more than once, so
        // the list is searched and not compared.
        EXPECT_NE(std::find(fe.changed.begin(), fe.changed.end(), h), fe.changed.end());
    }
    EXPECT_EQ(ShowWindow(h, SW_HIDE), 1);
    EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(WindowBehaviourTest, MovingAMaximisedWindowChangesItsRestoredRectangle) {
    HWND h = MakeTopLevel("m", 10, 20, 300, 200);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    g_log.clear();
    // While the window fills the screen, the new rectangle is stored for later: nothing moves and
    // no WM_SIZE is sent. Restoring then shows it at 50 and 60 with the new size of 200 by 100.
    SetWindowPos(h, 0, 50, 60, 200, 100, SWP_NOZORDER);
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_RECT(r, 0, 0, 640, 480);
    EXPECT_TRUE(Logged(WM_SIZE).empty());
    ShowWindow(h, SW_RESTORE);
    GetWindowRect(h, &r);
    EXPECT_RECT(r, 50, 60, 250, 160);
}

TEST_F(WindowBehaviourTest, SetWindowPosAndMoveWindowSendSizeOnlyWhenItChanges) {
    HWND h = MakeTopLevel("m", 10, 20, 300, 200);
    ShowWindow(h, SW_SHOWNORMAL);
    g_log.clear();
    // With SWP_NOSIZE the two zeros for the size are ignored, so the window keeps 300 by 200 and
    // needs no WM_SIZE.
    SetWindowPos(h, 0, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_RECT(r, 30, 40, 330, 240);
    EXPECT_TRUE(Logged(WM_SIZE).empty());
    // With SWP_NOMOVE the position is ignored instead. The new window size of 400 by 300 less the
    // frame gives the 384 by 276 that WM_SIZE reports.
    SetWindowPos(h, 0, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(h, &r);
    EXPECT_RECT(r, 30, 40, 430, 340);
    ASSERT_EQ(Logged(WM_SIZE).size(), 1u);
    EXPECT_EQ(Logged(WM_SIZE)[0].lParam, MAKELPARAM(384, 276));

    HWND child = MakeChild(h, 1);
    g_log.clear();
    // The child gets exactly the client area of its parent. One WM_SIZE is expected, and it must
    // be the child's, because resizing a child does not resize the parent.
    MoveWindow(child, 0, 0, 384, 276, 1);
    GetClientRect(child, &r);
    EXPECT_RECT(r, 0, 0, 384, 276);
    ASSERT_EQ(Logged(WM_SIZE).size(), 1u);
    EXPECT_EQ(Logged(WM_SIZE)[0].hwnd, child);
    MoveWindow(child, 0, 0, -5, -5, 1);  // negative sizes become empty
    GetClientRect(child, &r);
    EXPECT_RECT(r, 0, 0, 0, 0);
}

TEST_F(WindowBehaviourTest, ChildrenAreShownButNeverMinimisedOrMaximised) {
    HWND parent = MakeTopLevel();
    HWND child = MakeChild(parent, 5);
    // For a child the command to minimise amounts to showing it. It becomes visible later without
    // another call, as soon as its parent is shown.
    ShowWindow(child, SW_SHOWMINIMIZED);
    EXPECT_FALSE(IsIconic(child));
    EXPECT_FALSE(IsWindowVisible(child));  // the parent is still hidden
    ShowWindow(parent, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsWindowVisible(child));
    ShowWindow(child, SW_SHOWMAXIMIZED);
    EXPECT_FALSE(IsZoomed(child));
    RECT r{};
    GetClientRect(child, &r);
    // The child still has the size MakeChild gave it, although it was told to minimise and to
    // maximise.
    EXPECT_RECT(r, 0, 0, 100, 50);
}

TEST_F(WindowBehaviourTest, ScreenChangeRefitsMaximisedWindows) {
    HWND h = MakeTopLevel();
    ShowWindow(h, SW_SHOWMAXIMIZED);
    g_log.clear();
    // Changing the screen in the front-end tells the windows nothing. ScreenChanged has to be
    // called after it so that maximised windows learn their new size through WM_SIZE.
    fe.screen = RECT{0, 0, 800, 320};
    platform::ScreenChanged();
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_RECT(r, 0, 0, 800, 320);
    ASSERT_EQ(Logged(WM_SIZE).size(), 1u);
    // The new client area is 800 - 16 = 784 wide and 320 - 24 = 296 high.
    EXPECT_EQ(Logged(WM_SIZE)[0].lParam, MAKELPARAM(784, 296));
}

// A screen smaller than a window shows it moved and shrunk onto it, with
// its title bar reachable; the placement, which is what the program saves,
// stays where the user left it until the user moves or sizes the window.
TEST_F(WindowBehaviourTest, WindowsAreFittedToASmallerScreenButKeepTheirPlacement) {
    // A window that fits is moved as a whole by as much as it sticks out. The second case is 320
    // by 240, so its left edge becomes 640 - 320 = 320 and its top 480 - 240 = 240. A side longer
    // than the screen is cut to the screen's length.
    const struct {
        const char* name;
        RECT placement;
        RECT screen;
        RECT shown;
    } cases[] = {
        {"fits: unchanged", {16, 32, 336, 272}, {0, 0, 640, 480}, {16, 32, 336, 272}},
        {"off the right and bottom: moved",
         {400, 300, 720, 540},
         {0, 0, 640, 480},
         {320, 240, 640, 480}},
        {"above and left: moved in", {-100, -50, 220, 190}, {0, 0, 640, 480}, {0, 0, 320, 240}},
        {"larger than the screen: shrunk", {40, 40, 1040, 840}, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {"a terminal made smaller", {80, 64, 560, 448}, {0, 0, 320, 192}, {0, 0, 320, 192}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is set before the window is made, so the window is fitted from the start and
        // no ScreenChanged is needed.
        fe.screen = c.screen;
        HWND h = MakeTopLevel("Fit", c.placement.left, c.placement.top,
                              static_cast<int16_t>(c.placement.right - c.placement.left),
                              static_cast<int16_t>(c.placement.bottom - c.placement.top));
        ShowWindow(h, SW_SHOWNORMAL);
        platform::WindowView v;
        ASSERT_TRUE(platform::ViewWindow(h, &v));
        // The two ways to ask differ here: ViewWindow gives the front-end the fitted rectangle to
        // draw, while GetWindowRect gives the program the placement as it was set. Returning the
        // fitted one from GetWindowRect would make a small screen overwrite a saved placement.
        EXPECT_RECT(v.windowRect, c.shown.left, c.shown.top, c.shown.right, c.shown.bottom);
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_RECT(r, c.placement.left, c.placement.top, c.placement.right, c.placement.bottom);
        // The client area is that of the window shown.
        GetClientRect(h, &r);
        // The client area starts at 0, so its right edge is its width: that of the window shown
        // less 8 for each side border.
        EXPECT_EQ(r.right, c.shown.right - c.shown.left - 16);
        DestroyWindow(h);
    }
}

TEST_F(WindowBehaviourTest, TheUsersPlacementArrivesAsMessages) {
    HWND h = MakeTopLevel("Placed", 80, 64, 320, 240);
    ShowWindow(h, SW_SHOWNORMAL);
    // The steps build on each other. With SWP_NOSIZE the LPARAM holds a position, with SWP_NOMOVE
    // a size: 400 by 160 at 8 and 16 ends at 408 and 176. The position -16 and -32 must keep its
    // sign although each number travels in 16 bits. Restoring, from minimised or maximised,
    // returns to the last placement.
    const struct {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        RECT expected;
        bool iconic, zoomed;
    } steps[] = {
        {platform::kMsgPlaceWindow, SWP_NOSIZE, MAKELPARAM(8, 16), {8, 16, 328, 256}, false, false},
        {platform::kMsgPlaceWindow,
         SWP_NOMOVE,
         MAKELPARAM(400, 160),
         {8, 16, 408, 176},
         false,
         false},
        {platform::kMsgPlaceWindow,
         SWP_NOSIZE,
         MAKELPARAM(-16, -32),
         {-16, -32, 384, 128},
         false,
         false},
        {WM_SYSCOMMAND, SC_MINIMIZE, 0, {-16, -32, 384, 128}, true, false},
        {WM_SYSCOMMAND, SC_RESTORE, 0, {-16, -32, 384, 128}, false, false},
        {WM_SYSCOMMAND, SC_MAXIMIZE, 0, {0, 0, 640, 480}, false, true},
        {WM_SYSCOMMAND, SC_RESTORE, 0, {-16, -32, 384, 128}, false, false},
    };
    for (const auto& s : steps) {
        // The message is posted, so nothing has happened to the window until the waiting messages
        // are dispatched.
        PostMessage(h, s.msg, s.wParam, s.lParam);
        DispatchWaiting();
        RECT r{};
        GetWindowRect(h, &r);
        // A minimised window reports the place of its bar, not its placement, so the rectangle is
        // compared in the other states alone.
        if (!s.iconic) {
            EXPECT_RECT(r, s.expected.left, s.expected.top, s.expected.right, s.expected.bottom);
        }
        EXPECT_EQ(IsIconic(h) != 0, s.iconic);
        EXPECT_EQ(IsZoomed(h) != 0, s.zoomed);
    }
    g_log.clear();
    PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    DispatchWaiting();
    // The close command goes through WM_CLOSE, so a program gets the chance to refuse. Nothing
    // refuses here, and the window is gone afterwards.
    EXPECT_EQ(Logged(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(h));
}

// With no screen (the console) a maximised window keeps its placement, so a
// run with /m writes the stored Position back unchanged.
TEST_F(WindowBehaviourTest, WithoutAScreenAWindowIsItsPlacement) {
    fe.hasScreen = false;
    HWND h = MakeTopLevel("Console", 100, 50, 500, 300);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    RECT r{};
    GetWindowRect(h, &r);
    // The window is maximised, but there is no screen to fill, so the answer is the placement: 100
    // + 500 = 600 and 50 + 300 = 350.
    EXPECT_RECT(r, 100, 50, 600, 350);
    // No further ShowWindow is needed when the screen returns: the maximised state was kept, and
    // the rectangle is worked out when it is asked for.
    fe.hasScreen = true;
    GetWindowRect(h, &r);
    EXPECT_RECT(r, 0, 0, 640, 480);
}

TEST_F(WindowBehaviourTest, TextAndTitle) {
    HWND h = MakeTopLevel("First");
    char buf[64];
    // The size passed includes the terminator, the length returned does not. Below, a size of 6
    // gives the five characters of "Trans".
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "First");
    SetWindowText(h, "Transmitting [a.txt]");
    // One title is recorded although the window has had two texts: the front-end is told of the
    // change, and the text given at creation does not count as one.
    ASSERT_EQ(fe.titles.size(), 1u);
    EXPECT_EQ(fe.titles[0], "Transmitting [a.txt]");
    ASSERT_EQ(Logged(WM_SETTEXT).size(), 1u);
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 20);
    EXPECT_EQ(GetWindowText(h, buf, 6), 5);
    EXPECT_STREQ(buf, "Trans");
    // Children have text too, but no title.
    HWND child = MakeChild(h, 1);
    SetWindowText(child, "child");
    // The list still has the parent's title alone, because the child's text went to the child and
    // not to the front-end.
    EXPECT_EQ(fe.titles.size(), 1u);
    EXPECT_EQ(GetWindowText(child, buf, sizeof buf), 5);
    // A dead window gives an empty text.
    DestroyWindow(h);
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 0);
    // The buffer still held "child". It must be ended anew for a dead window, or the caller would
    // read the old text.
    EXPECT_STREQ(buf, "");
}

TEST_F(WindowBehaviourTest, FocusReturnsThePreviousOne) {
    HWND h = MakeTopLevel();
    HWND a = MakeChild(h, 1);
    HWND b = MakeChild(h, 2);
    EXPECT_EQ(SetFocus(a), 0);
    EXPECT_EQ(GetFocus(), a);
    g_log.clear();
    // The window that loses the focus is told as well as the one that gets it, and the return
    // value names the loser.
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Logged(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(Logged(WM_KILLFOCUS)[0].hwnd, a);
    ASSERT_EQ(Logged(WM_SETFOCUS).size(), 1u);
    EXPECT_EQ(Logged(WM_SETFOCUS)[0].hwnd, b);
    EXPECT_EQ(SetFocus(9999), 0);  // not a window: nothing changes
    EXPECT_EQ(GetFocus(), b);
    DestroyWindow(b);
    // Destroying the window with the focus leaves no window with it. It does not pass to the
    // sibling or the parent, and GetFocus must not return a dead handle.
    EXPECT_EQ(GetFocus(), 0);
}

LRESULT g_lastSubclassMessage = 0;
// The procedure to chain to is a global because a window procedure is a plain function and cannot
// carry state of its own.
WNDPROC g_oldProc = nullptr;

LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_lastSubclassMessage = msg;
    // WM_USER stops here with an answer of its own, and every other message goes on to the old
    // procedure. The test tells the two ways apart by the log, which the old procedure writes.
    if (msg == WM_USER) {
        return 99;  // consumed here
    }
    return CallWindowProc(g_oldProc, hwnd, msg, wParam, lParam);
}

TEST_F(WindowBehaviourTest, SubclassingInstallsAndChainsProcedures) {
    HWND h = MakeTopLevel();
    // From this call on, messages reach SubclassProc, but g_oldProc is set two lines later. A
    // message in between would be chained to a null procedure and answered with 0.
    LONG_PTR old = SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
    ASSERT_EQ(old, reinterpret_cast<LONG_PTR>(&LoggingProc));
    g_oldProc = reinterpret_cast<WNDPROC>(old);
    EXPECT_EQ(GetWindowLong(h, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassProc));
    g_log.clear();
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 99);
    // The log is written by the old procedure, so an empty log proves that the message was not
    // passed on.
    EXPECT_TRUE(g_log.empty());
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_lastSubclassMessage, WM_USER + 1);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].msg, WM_USER + 1);
    // Nothing is installed for other indexes, null procedures or dead windows.
    EXPECT_EQ(SetWindowLong(h, -16, 5), 0);
    EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 0), 0);
    EXPECT_EQ(SetWindowLong(4321, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)), 0);
    EXPECT_EQ(CallWindowProc(nullptr, h, WM_USER, 0, 0), 0);
}

TEST_F(WindowBehaviourTest, DestroySendsDestroyParentFirstWhileStillAWindow) {
    HWND h = MakeTopLevel();
    HWND child = MakeChild(h, 1);
    std::vector<HWND> order;
    bool parentStillThere = false;
    // The hook refers to variables of this test, so it may run only while the test does. Both
    // windows are gone before the end.
    g_hook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_DESTROY) {
            order.push_back(hwnd);
            if (hwnd == h) {
                RECT r{};
                GetWindowRect(h, &r);
                // While the parent handles WM_DESTROY, both windows must still answer, and the
                // parent must still have its rectangle, since this is where a program saves its
                // position.
                parentStillThere = IsWindow(h) && IsWindow(child) && r.right > r.left;
                DestroyWindow(h);  // again, from inside: harmless
            }
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    fe.changed.clear();
    EXPECT_TRUE(DestroyWindow(h));
    // Each window appears once, the parent before the child. The nested call did not send
    // WM_DESTROY again, or the parent would be listed twice.
    EXPECT_EQ(order, (std::vector<HWND>{h, child}));
    EXPECT_TRUE(parentStillThere);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_NE(std::find(fe.changed.begin(), fe.changed.end(), h), fe.changed.end());
    // The handle is dead by now, so a second call reports failure and does nothing.
    EXPECT_FALSE(DestroyWindow(h));
}

TEST_F(WindowBehaviourTest, CloseDestroysThroughDefWindowProc) {
    HWND h = MakeTopLevel();
    EXPECT_EQ(DefWindowProc(h, WM_CHAR, 'a', 0), 0);
    // The test procedure leaves WM_CLOSE to the default procedure, which is what destroys the
    // window.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowBehaviourTest, HandlesAreNonzeroAndNotReusedSoon) {
    std::set<HWND> seen;
    // Each window is destroyed before the next is made, so its handle would be free to be given
    // out again. A program that still holds an old handle would then reach a stranger's window,
    // and a repeat within 200 rounds fails the insertion.
    for (int i = 0; i < 200; ++i) {
        HWND h = MakeTopLevel();
        ASSERT_NE(h, 0);
        EXPECT_TRUE(seen.insert(h).second) << h;
        DestroyWindow(h);
    }
}

TEST_F(WindowBehaviourTest, InvalidHandlesAreNoOps) {
    // The rectangle starts with four distinct values, so a write by either call would show, even
    // one that merely set it to zero.
    RECT r{1, 2, 3, 4};
    GetClientRect(777, &r);
    GetWindowRect(777, &r);
    EXPECT_RECT(r, 1, 2, 3, 4);
    EXPECT_EQ(ShowWindow(777, SW_SHOW), 0);
    EXPECT_EQ(SetWindowPos(777, 0, 0, 0, 1, 1, 0), 0);
    EXPECT_EQ(IsIconic(777), 0);
    EXPECT_EQ(IsWindowVisible(0), 0);
    EXPECT_EQ(GetParent(777), 0);
    EXPECT_EQ(GetMenu(777), 0);
    SetWindowText(777, "x");
    EXPECT_TRUE(fe.titles.empty());
}

TEST_F(WindowBehaviourTest, IconsAndCursors) {
    static const LPCSTR rows[] = {"[]"};
    // These tables are static because the resources are used where they lie: IconResource below
    // returns the address of the entry itself and not of a copy, so the entry must outlive the
    // handle.
    static const platform::IconTemplate icons[] = {{"TESTICON", rows, 1}};
    static const platform::ResourceSet set = {nullptr, 0, nullptr, 0, nullptr, 0, icons, 1};
    HINSTANCE inst = platform::RegisterInstance(&set);
    HICON icon = LoadIcon(inst, "TESTICON");
    ASSERT_NE(icon, 0);
    // Loading the same icon again, with its name in small letters, gives the same handle and not a
    // second one.
    EXPECT_EQ(LoadIcon(inst, "testicon"), icon);
    EXPECT_EQ(platform::IconResource(icon), &icons[0]);
    EXPECT_EQ(LoadIcon(inst, "NOICON"), 0);
    EXPECT_NE(LoadIcon(0, reinterpret_cast<LPCSTR>(32512)), 0);  // the application icon
    // Instance 0 asks for what the system itself provides, and the arrow is found there. A name
    // that the program's own resources lack gives 0.
    EXPECT_NE(LoadCursor(0, IDC_ARROW), 0);
    EXPECT_EQ(LoadCursor(inst, "NOCURSOR"), 0);
}

}  // namespace
