// The dialog manager: dialogs built from their templates, run modally until
// EndDialog, with the usual keyboard (Escape, Enter, Tab, arrows within a
// group, mnemonics); and MessageBox through the front-end.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/dialog_layout.h"
#include "platform/winsys/text_layout.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {
namespace {

// Runs modal dialogs: DialogBox builds a hidden window with its controls from a template, sends
// WM_INITDIALOG, shows it and pumps messages until the dialog is marked as ended. Each message is
// offered to DialogKey first and dispatched only if it was not used up there; DialogWndProc then
// asks the program's dialog procedure before it applies defaults. EndDialog only sets the result
// and a flag in the window record, and DialogBox reads them and destroys the window. Program code
// can run inside many of these calls, so windows are held by handle and looked up again.
bool ClassIs(const Window& w, const char* name) {
    return strcasecmp(w.className.c_str(), name) == 0;
}

// The type bits mean something else for other window classes, so callers test for "BUTTON" before
// they trust this value.
UINT ButtonType(const Window& w) {
    return static_cast<UINT>(w.style & kControlTypeMask);
}

bool IsPushButton(const Window& w) {
    return ClassIs(w, "BUTTON") &&
           (ButtonType(w) == BS_PUSHBUTTON || ButtonType(w) == BS_DEFPUSHBUTTON);
}

// Looks at the control's own flags and not at its parent's, so it gives the right answer while the
// dialog is still hidden during set-up. The enabled field and the WS_DISABLED style are separate:
// either one is enough to refuse focus, and SetEnabled changes only the field.
bool CanFocus(const Window& w) {
    if (!w.visible || !w.enabled || (w.style & WS_DISABLED)) {
        return false;
    }
    if (ClassIs(w, "STATIC")) {
        return false;
    }
    return !(ClassIs(w, "BUTTON") && ButtonType(w) == BS_GROUPBOX);
}

// Climbs the parent chain from hwnd; the dialog counts as inside itself. The limit of 64 levels
// ends the walk even if the chain had a loop.
bool IsInside(HWND hwnd, HWND dialog) {
    for (int depth = 0; hwnd != 0 && depth < 64; ++depth) {
        if (hwnd == dialog) {
            return true;
        }
        Window* w = FindWindowRecord(hwnd);
        hwnd = w ? w->parent : 0;
    }
    return false;
}

// Looks to the dialog procedure like a click on the button. The control may be 0, so Escape works
// in a dialog that has no Cancel button.
void SendCommand(HWND dialog, int16_t id, HWND control) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(control, BN_CLICKED));
}

// The button Enter presses: the focused push button, else the default push
// button, else none (IDOK is sent then).
HWND DefaultButton(HWND dialog) {
    Window* focus = FindWindowRecord(GetFocus());
    if (focus && focus->parent == dialog && IsPushButton(*focus)) {
        return focus->hwnd;
    }
    for (HWND h : ChildrenOf(dialog)) {
        Window* w = FindWindowRecord(h);
        if (w && ClassIs(*w, "BUTTON") && ButtonType(*w) == BS_DEFPUSHBUTTON) {
            return h;
        }
    }
    return 0;
}

bool IsRadio(const Window& w) {
    return ClassIs(w, "BUTTON") && ButtonType(w) == BS_AUTORADIOBUTTON;
}

// Where the focus goes when it enters the group of `control`: for a group
// of radio buttons its checked button (the user's choice, not the first
// one), otherwise the control itself.
HWND GroupEntry(HWND control) {
    Window* w = FindWindowRecord(control);
    if (!w || !IsRadio(*w)) {
        return control;
    }
    for (HWND member : ControlGroup(control)) {
        Window* m = FindWindowRecord(member);
        // A checked button that is hidden or disabled is passed over; the group is then entered at
        // the control itself.
        if (m && m->check && IsRadio(*m) && CanFocus(*m)) {
            return member;
        }
    }
    return control;
}

// Tab: the next (or previous) control after the focused one, in creation
// order, that has WS_TABSTOP and can take focus, outside the focused
// control's own group; entering a radio group lands on its checked button.
void MoveTab(HWND dialog, bool backwards) {
    std::vector<HWND> children = ChildrenOf(dialog);
    if (children.empty()) {
        return;
    }
    size_t n = children.size();
    HWND focus = GetFocus();
    auto it = std::find(children.begin(), children.end(), focus);
    std::vector<HWND> ownGroup;
    if (it != children.end()) {
        ownGroup = ControlGroup(focus);
    }
    // Without focus inside, the search starts before the first control.
    size_t current =
        it != children.end() ? static_cast<size_t>(it - children.begin()) : (backwards ? 0 : n - 1);
    // Starting at step 1 and running to n visits every child once and the current one last. With n
    // = 4 and current = 1, going backwards gives 0, 3, 2, 1. If nothing else qualifies, focus
    // therefore returns to where it was.
    for (size_t step = 1; step <= n; ++step) {
        size_t index = backwards ? (current + n - step % n) % n : (current + step) % n;
        HWND candidate = children[index];
        Window* w = FindWindowRecord(candidate);
        if (!w || !(w->style & WS_TABSTOP) || !CanFocus(*w)) {
            continue;
        }
        bool sameGroup = std::find(ownGroup.begin(), ownGroup.end(), candidate) != ownGroup.end();
        // The other members of the focused group are skipped so that Tab leaves the group instead
        // of walking through it; the arrow keys do that. The focused control itself stays a
        // candidate for the last step.
        if (sameGroup && candidate != focus && ownGroup.size() > 1) {
            continue;
        }
        SetFocus(GroupEntry(candidate));
        return;
    }
}

// Arrow keys: the next (or previous) control of the focused control's group;
// an automatic radio button reached this way is checked.
void MoveInGroup(HWND focus, bool backwards) {
    // Only members that can take focus count, so the arrows step over hidden and disabled ones.
    std::vector<HWND> members;
    for (HWND h : ControlGroup(focus)) {
        Window* w = FindWindowRecord(h);
        if (w && CanFocus(*w)) {
            members.push_back(h);
        }
    }
    auto it = std::find(members.begin(), members.end(), focus);
    // With a single usable member, or with the focus on a control that cannot take it, there is
    // nowhere to move. The modulo steps below rely on the focused control being in the list.
    if (members.size() < 2 || it == members.end()) {
        return;
    }
    size_t current = static_cast<size_t>(it - members.begin());
    // Wraps at both ends: in a group of three, going back from index 0 gives (0 + 3 - 1) % 3 = 2.
    // Adding the size first keeps the unsigned value from going below zero.
    size_t index = backwards ? (current + members.size() - 1) % members.size()
                             : (current + 1) % members.size();
    HWND target = members[index];
    Window* w = FindWindowRecord(target);
    if (w && ClassIs(*w, "BUTTON") && ButtonType(*w) == BS_AUTORADIOBUTTON) {
        ClickControl(target);
    } else {
        SetFocus(target);
    }
}

// A typed letter: the control whose mnemonic it is is pressed (buttons) or,
// for a group box or static text, the first control after it takes focus.
void PressMnemonic(HWND dialog, char letter) {
    std::vector<HWND> children = ChildrenOf(dialog);
    for (size_t i = 0; i < children.size(); ++i) {
        Window* w = FindWindowRecord(children[i]);
        bool plainText = w && ClassIs(*w, "STATIC") && (w->style & SS_NOPREFIX);
        if (!w || plainText || MnemonicOf(w->text) != letter) {
            continue;
        }
        if (CanFocus(*w)) {
            ClickControl(children[i]);
            return;
        }
        for (size_t j = i + 1; j < children.size(); ++j) {
            Window* next = FindWindowRecord(children[j]);
            if (next && CanFocus(*next)) {
                // In a radio group, focus goes to the checked button.
                HWND target = children[j];
                for (HWND member : ControlGroup(children[j])) {
                    Window* m = FindWindowRecord(member);
                    if (m && m->check && CanFocus(*m)) {
                        target = member;
                        break;
                    }
                }
                SetFocus(target);
                return;
            }
        }
        return;
    }
}

// The dialog's keyboard, before a message is dispatched. Returns true when
// the message was used up.
bool DialogKey(HWND dialog, const MSG& msg) {
    if (!IsInside(msg.hwnd, dialog)) {
        return false;
    }
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR && msg.message != WM_SYSCHAR) {
        return false;
    }
    HWND focus = GetFocus();
    Window* f = FindWindowRecord(focus);
    bool inEdit = f && ClassIs(*f, "EDIT") && IsInside(focus, dialog);
    bool multilineEdit = inEdit && (f->style & ES_MULTILINE);
    // Lists take the arrows, the page keys and letters (type-ahead); a
    // dropped list also Enter and Escape, which close it.
    bool inList =
        f && (ClassIs(*f, "LISTBOX") || ClassIs(*f, "COMBOBOX")) && IsInside(focus, dialog);
    bool droppedList =
        inList && ClassIs(*f, "COMBOBOX") && SendMessage(focus, CB_GETDROPPEDSTATE, 0, 0);
    if (msg.message == WM_KEYDOWN) {
        bool shift = (msg.lParam & kKeyShift) != 0;
        if (inList && msg.wParam != VK_TAB &&
            (droppedList || (msg.wParam != VK_ESCAPE && msg.wParam != VK_RETURN))) {
            return false;
        }
        switch (msg.wParam) {
            case VK_ESCAPE:
                SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
                return true;
            case VK_RETURN: {
                if (multilineEdit) {
                    return false;
                }
                HWND button = DefaultButton(dialog);
                Window* b = FindWindowRecord(button);
                SendCommand(dialog, b ? b->id : static_cast<int16_t>(IDOK), button);
                return true;
            }
            case VK_TAB:
                MoveTab(dialog, shift);
                return true;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
                if (inEdit || !f) {
                    return false;
                }
                MoveInGroup(focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
                return true;
            case VK_SPACE:
                if (f && ClassIs(*f, "BUTTON")) {
                    ClickControl(focus);
                    return true;
                }
                return false;
            default:
                return false;
        }
    }
    // WM_CHAR / WM_SYSCHAR.
    unsigned char ch = static_cast<unsigned char>(msg.wParam & 0xFF);
    if (ch == '\r' || ch == 0x1B || ch == '\t') {
        return !multilineEdit || ch != '\r';
    }
    if ((inEdit || inList) && msg.message == WM_CHAR) {
        return false;
    }
    if (ch == ' ') {
        return true;
    }
    if (std::isalnum(ch)) {
        PressMnemonic(dialog, static_cast<char>(std::tolower(ch)));
    }
    return true;
}

// The outer rectangle of the dialog in pixels, frame included. The sums are made in long, and
// BuildDialog narrows them to int16_t after the position has been limited to the screen.
struct Placement {
    long left, top, width, height;
};

// Rounds down to a multiple of step, for negative values too: with step 8, 13 gives 8 and -5 gives
// -8.
long AlignDown(long v, long step) {
    return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step;
}

// The template's size is the client area (dialog_layout.h) in the dialog
// font, the system font; the frame is added around it, and the dialog is
// kept on the screen with its corner on a grid step's corner, so its
// controls fall on whole cells where the font has cells.
Placement PlaceDialog(const DialogTemplate& t, HWND owner, const DialogGrid& grid) {
    RECT screen = ScreenRect();
    long originX = screen.left, originY = screen.top;
    if (Window* o = FindWindowRecord(owner)) {
        RECT c = ClientScreenRect(*o);
        originX = c.left;
        originY = c.top;
    }
    bool caption = (t.style & WS_CAPTION) == WS_CAPTION;
    long border = kFrameBorder;
    long top = caption ? kCaptionHeight : kFrameBorder;
    long stepX = grid.stepX, stepY = grid.stepY;
    Placement p;
    p.width = DialogClientWidth(t.cx, grid) + 2 * border;
    p.height = DialogClientHeight(t.cy, grid) + top + border;
    p.left = originX + DialogOffsetX(t.x, grid);
    p.top = originY + DialogOffsetY(t.y, grid);
    p.left = std::max<long>(screen.left, std::min<long>(p.left, screen.right - p.width));
    p.top = std::max<long>(screen.top, std::min<long>(p.top, screen.bottom - p.height));
    p.left = std::max<long>(AlignDown(screen.left + stepX - 1, stepX), AlignDown(p.left, stepX));
    p.top = std::max<long>(AlignDown(screen.top + stepY - 1, stepY), AlignDown(p.top, stepY));
    return p;
}

HWND BuildDialog(const DialogTemplate& t, HINSTANCE instance, HWND owner, DLGPROC proc) {
    DialogGrid grid = DialogGridFor(MetricsOf(0));
    Placement p = PlaceDialog(t, owner, grid);
    DWORD style = (t.style | WS_POPUP) & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    HWND dialog = CreateWindow(kDialogClass, t.caption, style, static_cast<int16_t>(p.left),
                               static_cast<int16_t>(p.top), static_cast<int16_t>(p.width),
                               static_cast<int16_t>(p.height), owner, 0, instance, nullptr);
    Window* d = FindWindowRecord(dialog);
    if (!d) {
        return 0;
    }
    d->isDialog = true;
    d->dlgProc = proc;
    for (int16_t i = 0; i < t.itemCount; ++i) {
        const DialogItemTemplate& item = t.items[i];
        DialogBox box = DialogItemBox(item, grid);
        HWND control =
            CreateWindow(item.className, item.text, item.style | WS_CHILD,
                         static_cast<int16_t>(box.left), static_cast<int16_t>(box.top),
                         static_cast<int16_t>(box.width), static_cast<int16_t>(box.height), dialog,
                         static_cast<HMENU>(static_cast<uint16_t>(item.id)), instance, nullptr);
        if (control == 0) {
            DestroyWindow(dialog);
            return 0;
        }
    }
    return dialog;
}

// The first control with WS_TABSTOP wins; without one, the first that can take focus; otherwise 0.
HWND FirstFocusable(HWND dialog) {
    HWND fallback = 0;
    for (HWND h : ChildrenOf(dialog)) {
        Window* w = FindWindowRecord(h);
        if (!w || !CanFocus(*w)) {
            continue;
        }
        if (w->style & WS_TABSTOP) {
            return h;
        }
        if (!fallback) {
            fallback = h;
        }
    }
    return fallback;
}

// A window that no longer exists counts as ended, so the modal loop also stops when the program
// destroys the dialog itself.
bool Ended(HWND dialog) {
    Window* d = FindWindowRecord(dialog);
    return !d || d->dialogEnded;
}

void SetEnabled(HWND hwnd, bool enabled) {
    if (Window* w = FindWindowRecord(hwnd)) {
        if (w->enabled != enabled) {
            w->enabled = enabled;
            Changed(hwnd);
        }
    }
}

}  // namespace

// The dialog procedure may destroy the window, so the record is not used after the call. For
// WM_INITDIALOG its answer is returned even when it is 0, because DialogBox reads 0 as "leave the
// focus alone".
LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* d = FindWindowRecord(hwnd);
    DLGPROC proc = d ? d->dlgProc : nullptr;
    BOOL handled = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    if (msg == WM_INITDIALOG || handled) {
        return handled;
    }
    switch (msg) {
        case WM_CLOSE:
            // Closing a dialog is its Cancel.
            PostMessage(hwnd, WM_COMMAND, IDCANCEL,
                        MAKELPARAM(GetDlgItem(hwnd, IDCANCEL), BN_CLICKED));
            return 0;
        case WM_CHAR:
        case WM_COMMAND:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace platform::detail

using platform::detail::FindWindowRecord;
using platform::detail::Window;

// Returns the same address, with nothing allocated for the instance, so FreeProcInstance has
// nothing to release.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE /*instance*/) {
    return proc;
}

void FreeProcInstance(FARPROC /*proc*/) {}

int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    using namespace platform::detail;
    if (!proc || !IsNamePointer(templateName)) {
        return -1;
    }
    const platform::DialogTemplate* t = platform::FindDialog(instance, templateName);
    if (!t) {
        return -1;
    }
    return RunDialog(*t, instance, owner, proc);
}

int16_t platform::detail::RunDialog(const DialogTemplate& t, HINSTANCE instance, HWND owner,
                                    DLGPROC proc) {
    HWND previousFocus = GetFocus();
    HWND dialog = BuildDialog(t, instance, owner, proc);
    if (dialog == 0) {
        return -1;
    }
    bool ownerWasEnabled = false;
    if (Window* o = FindWindowRecord(owner)) {
        ownerWasEnabled = o->enabled;
        SetEnabled(owner, false);
    }

    HWND first = FirstFocusable(dialog);
    LRESULT focusDefault = SendMessage(dialog, WM_INITDIALOG, first, 0);
    if (!Ended(dialog) && focusDefault && IsWindow(first)) {
        SetFocus(first);
    }
    if (!platform::CurrentFrontEnd().CanShowDialogs()) {
        // Nobody can answer: the dialog is cancelled as Escape would.
        if (!Ended(dialog)) {
            SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
        }
        if (!Ended(dialog)) {
            EndDialog(dialog, IDCANCEL);
        }
    } else {
        if (Window* d = FindWindowRecord(dialog); d && !d->dialogEnded) {
            d->visible = true;
            d->style |= WS_VISIBLE;
            Changed(dialog);
        }
        while (!Ended(dialog)) {
            MSG msg;
            if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                continue;
            }
            if (msg.message == WM_QUIT) {
                // The program is ending: the quit goes back for its own loop.
                PostQuitMessage(static_cast<int16_t>(msg.wParam));
                EndDialog(dialog, IDCANCEL);
                break;
            }
            // Keys belong to the focus when they are taken: those typed
            // ahead of a focus change (Tab, then Down) reach the new one.
            bool key =
                msg.message == WM_KEYDOWN || msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
            if (key && IsInside(msg.hwnd, dialog) && IsInside(GetFocus(), dialog)) {
                msg.hwnd = GetFocus();
            }
            if (DialogKey(dialog, msg)) {
                continue;
            }
            DispatchMessage(&msg);
        }
    }

    int16_t result = IDCANCEL;
    if (Window* d = FindWindowRecord(dialog)) {
        result = d->dialogResult;
        DestroyWindow(dialog);
    }
    if (FindWindowRecord(owner)) {
        SetEnabled(owner, ownerWasEnabled);
    }
    if (IsWindow(previousFocus)) {
        SetFocus(previousFocus);
    }
    return result;
}

// Marks the dialog as ended and hides it, but leaves the window in place, so the procedure can
// still use its controls until it returns. The first call decides the result; later ones are
// ignored, as are calls for windows that are not dialogs.
void EndDialog(HWND dialog, int16_t result) {
    Window* d = FindWindowRecord(dialog);
    if (!d || !d->isDialog || d->dialogEnded) {
        return;
    }
    d->dialogEnded = true;
    d->dialogResult = result;
    if (d->visible) {
        d->visible = false;
        d->style &= ~static_cast<DWORD>(WS_VISIBLE);
        platform::detail::Changed(dialog);
    }
}

// If several controls share an id, the first in child order is found.
HWND GetDlgItem(HWND dialog, int16_t id) {
    for (HWND h : platform::detail::ChildrenOf(dialog)) {
        Window* w = FindWindowRecord(h);
        if (w && w->id == id) {
            return h;
        }
    }
    return 0;
}

// A missing control reads as unchecked.
UINT IsDlgButtonChecked(HWND dialog, int16_t id) {
    HWND control = GetDlgItem(dialog, id);
    if (control == 0) {
        return 0;
    }
    return static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0));
}

// A return of 0 can mean that the control is missing or that it answered 0.
LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, msg, wParam, lParam) : 0;
}

// A null text or caption is passed on as an empty string.
int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return platform::CurrentFrontEnd().ShowMessageBox(owner, text ? text : "",
                                                      caption ? caption : "", type);
}

namespace platform {

// Returns the lower-case character after the first single '&', or 0. "&&" stands for a literal
// ampersand and is skipped as a pair, so "R&&D &Log" gives 'l'. The bound i + 1 < size copes with
// empty text and ignores an '&' at the very end.
char MnemonicOf(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

}  // namespace platform
