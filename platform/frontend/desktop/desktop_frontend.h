// The desktop front-end: the window system in desktop windows through SDL2.
//
// Every top-level window on screen (the main window, a dialog, the help
// viewer) is a desktop window of its own at its place, the desktop drawing
// the caption and the frame. The main window's desktop window has a status
// line below the client area (a transfer's progress, diagnostics until the
// next key), as the terminal's bottom line. Inside, the menu bar and the client area are
// the terminal front-end's picture (terminal_render.h) painted in pixels
// with a TrueType font (cell_painter.h), one cell of kCellWidth x
// kCellHeight pixels per character, times the display's scale. Input goes
// through the terminal front-end's controller (desktop_input.h), so menus,
// dialogs, selection and copying behave as there.
//
// The desktop and the window system agree both ways: a window moved,
// sized, minimised, maximised or restored by the desktop is posted the same
// as a message, and a window the program places, shows or titles is placed,
// shown and titled on the desktop. Close from the desktop is the window's
// Close command. While a modal dialog runs, the windows it disables take no
// input and a click on them raises the dialog.
//
// The one wait: the display's connection is a descriptor of the idle wait;
// when it is readable, and after every paint, SDL's events are pumped and
// handled. Paints are paced to the display's refresh rate by a timer armed
// only when something changed, so an idle program does not wake up. When
// the connection ends (the X server or compositor went away) the program is
// closed as a hang-up closes it, and SDL is never called again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/frontend/desktop/cell_painter.h"
#include "platform/frontend/desktop/desktop_input.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/paint_pacer.h"
#include "platform/frontend/terminal/prompting_frontend.h"
#include "platform/frontend/terminal/terminal_input.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "platform/winsys/winsys_for_frontends.h"

struct SDL_Window;
struct _XDisplay;
struct SDL_Surface;
union SDL_Event;

namespace platform {

struct DesktopOptions {
    // The SDL video drivers accepted: a real display only. SDL would
    // otherwise fall back to an offscreen driver and show nothing.
    std::vector<std::string> drivers{"x11", "wayland"};
    // Whether WAYLAND_DISPLAY or DISPLAY must name a display before SDL is
    // started at all.
    bool needDisplay = true;
    // The font file; empty for fontconfig's monospace face.
    std::string fontFile;
};

class DesktopFrontEnd : public PromptingFrontEnd {
public:
    DesktopFrontEnd() = default;
    ~DesktopFrontEnd() override { Close(); }
    DesktopFrontEnd(const DesktopFrontEnd&) = delete;
    DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

    // Starts SDL on the display. False with the reason in *error (nothing
    // is left started).
    bool Open(const DesktopOptions& options, std::string* error);
    void Close();

    void TextInserted(HWND, size_t, const char*, size_t, bool) override { MarkDirty(); }
    void TextRemoved(HWND, size_t, size_t) override { MarkDirty(); }
    void WindowChanged(HWND) override { MarkDirty(); }
    void TitleChanged(HWND, const char*) override { MarkDirty(); }
    void ProgressChanged(const TransferProgress& progress) override {
        progress_ = progress;
        MarkDirty();
    }
    // Shown on the status line while nothing else is.
    void PortDeviceChanged(const char* text) override {
        portText_ = text ? text : "";
        MarkDirty();
    }
    void Diagnostic(const char* text) override;
    bool CanShowDialogs() override { return true; }
    RECT ScreenRect() override;

    // Pumps SDL's queue and handles every event in it.
    void HandlePending();
    // Handles one event as if it came from the desktop.
    void HandleEvent(const SDL_Event& event);
    // Brings the desktop windows in line with the window system and paints
    // them now.
    void PaintNow();

    // The desktop window showing a top-level window, nullptr when none.
    SDL_Window* WindowOf(HWND hwnd) const;
    // The status line's text now (empty: none shown).
    std::string StatusText() const;
    // The cells of the window system's picture a desktop window shows, and
    // the picture as last painted (nullptr when none).
    CellRect AreaOf(HWND hwnd) const;
    const CellGrid* GridOf(HWND hwnd) const;
    const CellPainter& Painter() const { return painter_; }
    int Scale() const { return scale_; }
    bool DisplayGone() const { return displayGone_; }

private:
    struct Shown {
        HWND hwnd = 0;
        HWND owner = 0;
        SDL_Window* window = nullptr;
        uint32_t id = 0;
        CellRect area;
        RECT wsRect{};  // the window system's rectangle as last seen
        ShowState wsState = ShowState::Normal;
        bool seen = false;
        bool visible = true;  // shown on the desktop
        std::string title;
        bool status = false;  // the main window: with the status line
        CellGrid grid{1, 1};  // the screen with this window alone drawn
        ScreenLayout layout;  // where its parts were drawn
    };

    static void OnDisplayReady(int fd, short revents, void* context);
    // Xlib's word that the connection broke inside one of its calls.
    static void OnConnectionBroken(::_XDisplay* display, void* context);
    static void OnTimer(int fd, short revents, void* context);

    void MarkDirty();
    void ArmTimer();
    bool CheckDisplay();
    void LoseDisplay();
    void Compose(Shown& s);
    void SyncWindows();
    void FocusOwner(HWND owner);
    void SyncWindow(Shown& s, const WindowView& v);
    bool CreateShown(const WindowView& v);
    void PaintShown(Shown& s, const CellGrid& grid, const CellRect& area);
    Shown* FindShown(uint32_t windowId);
    Shown* FindShown(HWND hwnd);
    void WindowEvent(const SDL_Event& event);
    void MouseEvent(const SDL_Event& event);
    void HandleInput(const std::vector<InputEvent>& events);
    void Copy(const std::string& text);
    // The desktop rectangle (x, y, width, height in the desktop's pixels)
    // that shows a window system rectangle, and back.
    void DesktopGeometry(const WindowView& v, int* x, int* y, int* w, int* h) const;
    int RunPrompt(PromptView* view) override;
    // Waits for the display, a signal or `ms` (-1: no bound).
    void WaitForInput(int ms);

    bool open_ = false;
    bool displayGone_ = false;
    int displayFd_ = -1;
    int scale_ = 1;
    SDL_Surface* icon_ = nullptr;
    CellPainter painter_;
    TerminalController controller_;
    DesktopKeys keys_;
    PaintPacer pacer_;
    UniqueFd timer_;
    std::vector<Shown> shown_;
    RECT maximized_{};  // the screen a maximised window fills, once known
    bool inPrompt_ = false;
    bool inHandle_ = false;
    // A prompt in progress: drawn over the active window's picture.
    const PromptView* prompt_ = nullptr;
    ScreenLayout promptLayout_;
    std::vector<InputEvent> promptInput_;  // what came in for the prompt
    int buttonsDown_ = 0;
    std::string status_;  // a diagnostic, shown until the next key
    TransferProgress progress_;
    std::string portText_;  // the port's device, when there is one to show
};

// The program's desktop front-end on the real display; nullptr with the
// reason in *error when there is no display or SDL cannot use it.
std::unique_ptr<FrontEnd> MakeDesktopFrontEnd(std::string* error);

}  // namespace platform
