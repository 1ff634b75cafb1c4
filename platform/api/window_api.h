// The window system the program is written against: windows and classes,
// the message queue, menus, the "EDIT" control, dialogs, common dialogs,
// texts, drawing objects, help, the tick count.
//
// Contracts the program relies on:
// - PeekMessage returns at once when a message is waiting, and the first
//   look at an empty queue after work returns at once too. A look at an
//   empty queue with nothing done since the last one sleeps in one poll() on
//   every input (front-end, open ports, the signal pipe) until input, a
//   signal or the program's wake time (WakeAfter): a loop with nothing to do
//   costs no CPU and no wake-up, and any input ends the sleep at once.
// - PostMessage queues behind the waiting messages, in order; SendMessage
//   calls the target procedure before it returns (nesting allowed).
// - PostQuitMessage makes WM_QUIT the next message PeekMessage takes.
// - Which calls run window procedures: SendMessage, DispatchMessage,
//   CreateWindow, DestroyWindow, ShowWindow/SetWindowPos/MoveWindow (their
//   WM_SIZE), SetWindowText, the modal calls (DialogBox, MessageBox, the
//   common dialogs, whose loops dispatch messages) and the calls that send
//   to a control. No call that waits does: PeekMessage only takes
//   messages, and a signal or input that arrives during their wait (or
//   during ReadComm's, or any platform call's) becomes a posted message
//   (SIGINT and SIGHUP: WM_CLOSE; SIGTERM: WM_ENDSESSION, then WM_QUIT)
//   that the loop dispatches between its steps.
// - An invalid window handle makes every call a no-op that returns 0.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <type_traits>

#include "platform/api/win_types.h"

// ---- Classes and windows ----------------------------------------------------
BOOL RegisterClass(const WNDCLASS* wc);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                  void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int16_t cmdShow);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int16_t x, int16_t y, int16_t cx, int16_t cy,
                  UINT flags);
void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
void SetWindowText(HWND hwnd, LPCSTR text);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);

// Subclassing: with GWL_WNDPROC, SetWindowLong installs the procedure given
// as newLong (a WNDPROC cast to LONG_PTR) and returns the previous one.
LONG_PTR SetWindowLong(HWND hwnd, int16_t index, LONG_PTR newLong);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Message queue --------------------------------------------------------------
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int16_t exitCode);

// ---- Menus ---------------------------------------------------------------------
HMENU GetMenu(HWND hwnd);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
int16_t CheckMenuItem(HMENU menu, UINT id, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags);

// ---- Dialogs ---------------------------------------------------------------------
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
// Runs the dialog template `templateName` of `instance` modally until
// EndDialog; returns EndDialog's result, or -1 when the dialog cannot be made.
int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
void EndDialog(HWND dialog, int16_t result);
HWND GetDlgItem(HWND dialog, int16_t id);
UINT IsDlgButtonChecked(HWND dialog, int16_t id);
LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT msg, WPARAM wParam, LPARAM lParam);
int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- Common dialogs ------------------------------------------------------------
// Nonzero when a file was chosen; lpstrFile and lpstrFileTitle then hold it.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
// Nonzero on OK; *lpLogFont then holds the choice.
BOOL ChooseFont(CHOOSEFONT* cf);

// ---- Drawing objects ----------------------------------------------------------------
HDC GetDC(HWND hwnd);
int16_t ReleaseDC(HWND hwnd, HDC dc);
HFONT CreateFontIndirect(const LOGFONT* logFont);
BOOL DeleteObject(HGDIOBJ object);

// ---- Texts ------------------------------------------------------------------------
// Copies the string `id` of `instance` into buffer (at most max - 1 characters
// and a NUL); returns the characters copied, 0 when the id is absent.
int16_t LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int16_t max);
// %s and %d (with the usual flags and widths of the original: %u, %x, %c,
// %ld too). Returns the characters written. Arguments as the C promotions
// pass them: %d, %u, %x, %c an int; %ld, %lu, %lx a LONG (32-bit); %s a
// char pointer.
//
// Into an array the output is cut to the array's size, so it cannot run
// past it; into a plain pointer, whose room is not known, at
// WSPRINTF_LIMIT bytes. Either way the NUL counts and the text is never
// longer than WSPRINTF_LIMIT - 1 characters.
#define WSPRINTF_LIMIT 8192

namespace platform {
// What both forms of wsprintf call: at most `size` bytes into out, the NUL
// included.
int16_t FormatText(LPSTR out, size_t size, LPCSTR format, va_list args);
}  // namespace platform

template <size_t N>
int16_t wsprintf(char (&out)[N], LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int16_t written = platform::FormatText(out, N, format, args);
    va_end(args);
    return written;
}

template <typename Out>
requires std::is_same_v<Out, LPSTR> || std::is_same_v<Out, std::nullptr_t> int16_t
wsprintf(Out out, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int16_t written = platform::FormatText(out, WSPRINTF_LIMIT, format, args);
    va_end(args);
    return written;
}

// ---- Diagnostics and the screen --------------------------------------------------
// A diagnostic the pane does not carry (why a run failed): the console
// front-end prints it on standard error as "tavro: text", the full-screen
// front-end on its bottom line and again after the session.
void OutputDebugString(LPCSTR text);
// Nonzero when the windows are drawn on a screen the user watches (the
// full-screen front-end); 0 for the console front-end, whose pane is a log,
// and when there is no front-end.
BOOL HasScreen();

// ---- Help ----------------------------------------------------------------------------
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, LPARAM data);
