// The one message queue: posted messages in order, the quit request ahead of
// them, and sent messages as direct calls.
//
// Idle: PeekMessage on an empty queue sleeps in the one poll() (IdleWait)
// when nothing has happened since its previous empty look, until input, a
// signal or the program's wake time (WakeAfter); so a program that polls in
// a loop costs no CPU, and no wake-up at all, while it has nothing to do.
#include <algorithm>
#include <deque>

#include "platform/api/clock_api.h"
#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/winsys/signal_messages.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {

Queue& Q() {
    static Queue queue;
    return queue;
}

namespace {

bool InFilter(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return message >= filterMin && message <= filterMax;
}

// Copies the next matching message into *out (removing it when `remove`).
bool Take(MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    Queue& q = Q();
    if (q.quit && InFilter(WM_QUIT, filterMin, filterMax)) {
        *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {0, 0}};
        if (remove) {
            q.quit = false;
        }
        return true;
    }
    for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
        bool forWindow = hwnd == 0 || it->hwnd == hwnd || it->message == WM_QUIT;
        if (forWindow && InFilter(it->message, filterMin, filterMax)) {
            *out = *it;
            if (remove) {
                q.messages.erase(it);
            }
            return true;
        }
    }
    return false;
}

}  // namespace

void ResetQueue() {
    Q() = Queue{};
}

void PurgeMessagesFor(HWND hwnd) {
    auto& messages = Q().messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                   messages.end());
}

}  // namespace platform::detail

namespace platform {

void PostQuitBehindMessages(int16_t exitCode) {
    // hwnd 0: no window is its target, and every look that takes any
    // window's messages takes it.
    detail::Q().messages.push_back(
        MSG{0, WM_QUIT, static_cast<WPARAM>(exitCode), 0, GetTickCount(), {0, 0}});
}

}  // namespace platform

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    using namespace platform::detail;
    MSG local{};
    MSG* out = msg ? msg : &local;
    bool remove = (removeFlags & PM_REMOVE) != 0;
    static const bool signalsInstalled = (platform::InstallSignalMessages(), true);
    (void)signalsInstalled;
    platform::DispatchPendingSignals();
    if (Take(out, hwnd, filterMin, filterMax, remove)) {
        return 1;
    }
    Queue& q = Q();
    // Nothing done and no sleep since the last empty look (a caller that
    // slept in ReadComm in between has waited already): sleep now.
    if (q.lookedEmpty && platform::ActivityCount() == q.activityAtEmptyLook &&
        platform::WaitCount() == q.waitsAtEmptyLook) {
        platform::IdleWait(platform::QueueSleepLimit());
        platform::DispatchPendingSignals();
        if (Take(out, hwnd, filterMin, filterMax, remove)) {
            return 1;
        }
    }
    q.lookedEmpty = true;
    q.activityAtEmptyLook = platform::ActivityCount();
    q.waitsAtEmptyLook = platform::WaitCount();
    return 0;
}

BOOL TranslateMessage(const MSG* /*msg*/) {
    // Front-ends post WM_CHAR themselves.
    return 0;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    platform::NoteActivity();
    platform::detail::Window* w = platform::detail::FindWindowRecord(msg->hwnd);
    if (!w || !w->proc) {
        return 0;
    }
    WNDPROC proc = w->proc;
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!platform::detail::FindWindowRecord(hwnd)) {
        return 0;
    }
    platform::detail::Q().messages.push_back(
        MSG{hwnd, msg, wParam, lParam, GetTickCount(), {0, 0}});
    return 1;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    platform::detail::Window* w = platform::detail::FindWindowRecord(hwnd);
    if (!w || !w->proc) {
        return 0;
    }
    WNDPROC proc = w->proc;
    return proc(hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int16_t exitCode) {
    platform::detail::Queue& q = platform::detail::Q();
    q.quit = true;
    q.quitCode = exitCode;
}
