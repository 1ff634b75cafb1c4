// Front-ends render the window system and turn input into messages. The
// window system tells the current front-end what changed; the front-end asks
// the user for what the common dialogs and prompts need.
//
// The base class is the null front-end: it shows nothing and every question
// is answered "cancel". Tests derive from it to script answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/win_types.h"

namespace platform {

// A terminal's character cell in pixels: the window system's geometry is in
// pixels, and a terminal draws one cell per character.
constexpr int16_t kCellWidth = 8;
constexpr int16_t kCellHeight = 16;

// How a font measures, in pixels (FrontEnd::MeasureFont).
struct FontMetrics {
    int16_t height = kCellHeight;       // one line of text
    int16_t aveCharWidth = kCellWidth;  // the average character
    // Every character is one cell of aveCharWidth x height (a terminal).
    // Dialogs are then laid out on whole cells (dialog_layout.h); a font
    // drawn in pixels (false) has its dialogs laid out to the pixel.
    bool cellGrid = true;
};

// Where a transfer stands (progress_api.h).
struct TransferProgress {
    bool active = false;
    bool transmit = false;
    std::string name;
    uint32_t lines = 0;
    uint64_t bytes = 0;      // of the file, done
    uint64_t total = 0;      // the file's size for a transmit; 0 unknown
    uint32_t elapsedMs = 0;  // since the first line
};

// The progress as one line of text: "Sending notes.txt: 120 lines, 7.4 KB
// of 12.0 KB (61%), 3.1 KB/s, 2 s left"; a receive has no share and no time
// left.
std::string ProgressText(const TransferProgress& progress);

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // An edit control's text changed: `len` bytes of `text` were inserted at
    // character position `pos`; `atEnd` when they now end the text.
    virtual void TextInserted(HWND /*edit*/, size_t /*pos*/, const char* /*text*/, size_t /*len*/,
                              bool /*atEnd*/) {}
    // An edit control lost `len` characters at `pos` (a selection replaced
    // or the text emptied).
    virtual void TextRemoved(HWND /*edit*/, size_t /*pos*/, size_t /*len*/) {}
    // A transfer made progress, or ended (`active` false).
    virtual void ProgressChanged(const TransferProgress& /*progress*/) {}
    // Which device a port is, for the status line: the open port's (set
    // when it opens), or while the Communications Settings dialog is open
    // the one its focused Com button leads to. "COM1 = /dev/ttyUSB0, FT232R
    // USB UART, serial A50285BI"; empty when there is none to show.
    virtual void PortDeviceChanged(const char* /*text*/) {}
    // A top-level window's title changed (SetWindowText).
    virtual void TitleChanged(HWND /*hwnd*/, const char* /*title*/) {}
    // A window was shown, hidden, moved, resized or destroyed, or needs
    // repainting.
    virtual void WindowChanged(HWND /*hwnd*/) {}

    // Asks for a line of text (a file name) with `prompt`, offering `initial`.
    // Returns false when the user cancels or there is nobody to ask.
    virtual bool AskText(const char* /*prompt*/, const char* /*initial*/, char* /*out*/,
                         size_t /*outSize*/) {
        return false;
    }
    // A yes/no question (replace an existing file?). false = no / nobody.
    virtual bool AskYesNo(const char* /*question*/) { return false; }
    // OF_PROMPT: the file cannot be found; true = retry, false = cancel.
    virtual bool AskRetryCancel(const char* /*text*/) { return false; }
    // The font dialog; true on OK with *cf->lpLogFont holding the choice.
    virtual bool AskFont(CHOOSEFONT* /*cf*/) { return false; }
    // A message box; returns the button pressed (IDOK with nobody to ask).
    virtual int16_t ShowMessageBox(HWND /*owner*/, const char* /*text*/, const char* /*caption*/,
                                   UINT /*type*/) {
        return IDOK;
    }
    // A platform diagnostic the pane does not carry (why a port could not be
    // opened, say). The console front-end prints it on standard error.
    virtual void Diagnostic(const char* /*text*/) {}
    // The help viewer's text, for a front-end without windows (see
    // CanShowDialogs): plain lines, each ended by '\n'. The console writes
    // it to its output, through a pager on a terminal.
    virtual void ShowHelpText(const char* /*text*/) {}
    // Text metrics. `font` is a font the program made (CreateFontIndirect)
    // or 0, the system font, which dialogs and their controls are drawn in.
    // The window system lays text out with these answers alone: an edit
    // control's visible lines, its scrolling, caret and where a click lands;
    // the help viewer's rows, wrapping and links; the dialog units. The
    // null front-end (and the console and terminal, which inherit it)
    // answers one kCellWidth x kCellHeight cell for every byte.
    virtual FontMetrics MeasureFont(HFONT /*font*/) { return FontMetrics{}; }
    // The width in pixels of `text` drawn in `font` on one line. Never asked
    // about tabs or line ends (the window system places tab stops itself).
    // A proportional font answers a width per text, not per count.
    virtual long TextWidth(HFONT font, std::string_view text) {
        return static_cast<long>(text.size()) * MeasureFont(font).aveCharWidth;
    }
    // Whether modal dialogs can be shown; without, DialogBox ends them at once
    // as cancelled (IDCANCEL).
    virtual bool CanShowDialogs() { return false; }
    // The screen in pixels: a maximised window fills it (a terminal counts
    // one character cell per kCellWidth x kCellHeight pixels).
    virtual RECT ScreenRect() { return RECT{0, 0, 640, 480}; }
    // Whether windows are shown at all. Without a screen a window's rectangle
    // is always its placement (a maximised one does not take the made-up
    // screen's size, so a saved placement survives such a run).
    virtual bool HasScreen() { return true; }
};

// What the front-ends that ask the user share in answering.
// A message box of `type` offers Retry and Cancel (else it has OK alone).
inline bool OffersRetry(UINT type) {
    return (type & 0x000F) == MB_RETRYCANCEL;
}
// How text shows on a terminal, the one rule of both front-ends (the
// console's output, the full-screen cells, and both titles): an echoed line
// or a file name may hold any byte, and none may reach the terminal as a
// control.
//
// The text is read in units. Where the locale's character set is UTF-8, a
// well-formed UTF-8 sequence is one character; elsewhere a byte is the
// locale's character when the locale has one for it. A printable character
// is drawn as itself in wcwidth() cells (1, or 2 for a wide one). Anything
// else is drawn as ASCII text, one cell per letter: a C0 control or DEL in
// caret notation (^[ for ESC, ^M, ^? for DEL), a C1 control (a byte, or
// the character U+0080 to U+009F) as \x9b of its value, a byte that is no
// character (ill-formed UTF-8; no character in the locale) as \xNN, and a
// character that takes no cell or is not printable (a combining mark, a
// zero-width or bidirectional format character) as \uNNNN.
struct ShownUnit {
    size_t len = 1;      // bytes of the text it stands for, at least 1
    char32_t ch = 0;     // the character drawn, 0 when `form` is drawn
    int width = 1;       // cells it takes
    char form[12] = {};  // the ASCII form, NUL-ended, when ch is 0
};
// The unit that starts at text[pos] (pos < text.size()).
ShownUnit NextShownUnit(std::string_view text, size_t pos);
// Whether the locale's character set is UTF-8 (LC_CTYPE).
bool LocaleIsUtf8();
// The cells `text` takes on a terminal by that rule (a tab counted as one).
int ShownWidth(std::string_view text);
// The start of the character before `at` and after it in `text`: a UTF-8
// character is one step where the locale is UTF-8, a byte elsewhere.
size_t PreviousCharacter(std::string_view text, size_t at);
size_t NextCharacter(std::string_view text, size_t at);
// `text` as a terminal may show it: each unit's own bytes when it is a
// character, its form otherwise (tab and line end included: for a title).
std::string ShownText(std::string_view text);
// Puts an answer into the caller's buffer of outSize bytes (at least one),
// cut to outSize - 1 bytes and ended with a NUL.
void CopyAnswer(const std::string& answer, char* out, size_t outSize);

// The current front-end (the null one until another is installed). Not owned.
FrontEnd& CurrentFrontEnd();
void SetFrontEnd(FrontEnd* frontEnd);
// Hands a diagnostic to the current front-end.
void ReportDiagnostic(const char* text);

}  // namespace platform
