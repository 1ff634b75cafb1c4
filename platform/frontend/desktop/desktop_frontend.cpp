// The desktop front-end over SDL2: desktop windows for the top-level
// windows, the terminal front-end's picture painted in them, the display's
// connection in the idle wait.
#include "platform/frontend/desktop/desktop_frontend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(TAVRO_HAVE_WAYLAND)
#include <wayland-client-core.h>
#endif

#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/frontend/desktop/font_lookup.h"
#include "platform/frontend/desktop/program_icon.h"
#include "platform/frontend/terminal/prompt_controller.h"

namespace platform {
namespace {

uint64_t NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void WriteError(const std::string& text) {
    std::string line = "tavro: " + text + "\n";
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

bool Named(const char* value) {
    return value != nullptr && *value != '\0';
}

// The program's main window: a top-level window that belongs to no other
// and is no dialog. Its desktop window has the status line.
bool IsMainView(const WindowView& v) {
    return v.parent == 0 && v.owner == 0 && !v.isDialog;
}

bool HasCaption(const WindowView& v) {
    return !(v.style & WS_POPUP) || (v.style & WS_CAPTION) == WS_CAPTION;
}

bool IsEnabled(HWND hwnd) {
    WindowView v;
    return ViewWindow(hwnd, &v) && v.enabled;
}

// The part of a top-level window the desktop window shows: all but the
// caption and the frame, which the desktop draws itself.
RECT ShownPart(const WindowView& v) {
    if (!HasCaption(v)) {
        return v.windowRect;
    }
    RECT r = v.windowRect;
    r.left = static_cast<int16_t>(r.left + kFrameBorder);
    r.right = static_cast<int16_t>(std::max<int>(r.left + kCellWidth, r.right - kFrameBorder));
    r.top = static_cast<int16_t>(r.top + kCaptionHeight);
    r.bottom = static_cast<int16_t>(std::max<int>(r.top + kCellHeight, r.bottom - kFrameBorder));
    return r;
}

// Latin-1 bytes (what the pane holds) as UTF-8 for the desktop's clipboard.
std::string Utf8FromBytes(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The display's scale: an integer factor, from GDK_SCALE when the desktop
// sets it, else from the display's dots per inch (96 is 1).
int DisplayScale() {
    const char* gdk = std::getenv("GDK_SCALE");
    if (Named(gdk)) {
        int s = std::atoi(gdk);
        if (s >= 1 && s <= 4) {
            return s;
        }
    }
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) != 0 || vdpi <= 0) {
        return 1;
    }
    int s = static_cast<int>(std::lround(vdpi / 96.0f));
    return std::clamp(s, 1, 4);
}

// WM_NAME beside SDL's _NET_WM_NAME: SDL can leave WM_NAME unset (it goes
// through the locale's text conversion), and window managers, pagers and
// tools without the newer hints read it.
void SetOldStyleTitle(SDL_Window* window, const std::string& title) {
#if defined(TAVRO_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XStoreName(info.info.x11.display, info.info.x11.window, title.c_str());
        XFlush(info.info.x11.display);
    }
#else
    (void)window;
    (void)title;
#endif
}

SDL_Surface* MakeProgramIconSurface(int size) {
    std::vector<uint32_t> pixels = ProgramIconPixels(size);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < size; ++y) {
        std::memcpy(static_cast<char*>(s->pixels) + y * s->pitch,
                    &pixels[static_cast<size_t>(y * size)], static_cast<size_t>(size) * 4);
    }
    return s;
}

}  // namespace

// ---- Start and end -------------------------------------------------------------------

bool DesktopFrontEnd::Open(const DesktopOptions& options, std::string* error) {
    if (options.needDisplay && !Named(std::getenv("WAYLAND_DISPLAY")) &&
        !Named(std::getenv("DISPLAY"))) {
        *error = "no display: neither WAYLAND_DISPLAY nor DISPLAY is set";
        return false;
    }
    // The program handles its own signals (a hang-up or an interrupt closes
    // the windows and writes the settings); SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "tavro");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The windows are painted through the video driver's own framebuffer
    // (X11's shared memory): no OpenGL renderer, which SDL would get by
    // making each window anew.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // WM_CLASS on X11 and the application id on Wayland name the program,
    // so the desktop matches its windows with tavro.desktop.
    setenv("SDL_VIDEO_X11_WMCLASS", "tavro", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "tavro", 0);
    // Each desktop driver is tried only where its display is named, so SDL
    // tries no Wayland without WAYLAND_DISPLAY (nor X11 without DISPLAY).
    std::string list, tried;
    for (const std::string& d : options.drivers) {
        list += (list.empty() ? "" : ",") + d;
        bool named =
            !options.needDisplay || (d == "x11"       ? Named(std::getenv("DISPLAY"))
                                     : d == "wayland" ? Named(std::getenv("WAYLAND_DISPLAY"))
                                                      : true);
        if (named) {
            tried += (tried.empty() ? "" : ",") + d;
        }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, tried.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = std::string("the display cannot be opened: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::find(options.drivers.begin(), options.drivers.end(),
                                       std::string(driver)) == options.drivers.end()) {
        *error = std::string("SDL offers the video driver ") + (driver ? driver : "(none)") +
                 ", not a desktop (" + list + ")";
        SDL_Quit();
        return false;
    }
    if (TTF_Init() != 0) {
        *error = std::string("the font library cannot start: ") + TTF_GetError();
        SDL_Quit();
        return false;
    }
    scale_ = DisplayScale();
    std::string font = options.fontFile.empty() ? FindMonospaceFont(error) : options.fontFile;
    if (font.empty() || !painter_.Open(font, kCellWidth * scale_, kCellHeight * scale_, error)) {
        TTF_Quit();
        SDL_Quit();
        return false;
    }
    timer_ = UniqueFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timer_.IsOpen()) {
        *error = std::string("cannot make a timer: ") + std::strerror(errno);
        painter_.Close();
        TTF_Quit();
        SDL_Quit();
        return false;
    }
    SDL_DisplayMode mode;
    int rate =
        SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    pacer_ = PaintPacer(static_cast<uint64_t>(std::max(1000 / std::clamp(rate, 10, 240), 4)));
    icon_ = MakeProgramIconSurface(64);
    SDL_StartTextInput();
    open_ = true;
    AddWaitFd(timer_.Get(), POLLIN, &OnTimer, this);
    MarkDirty();
    return true;
}

void DesktopFrontEnd::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    PreferActiveWindow(0);
    RemoveWaitFd(timer_.Get());
    timer_.Close();
    if (displayFd_ >= 0) {
        RemoveWaitFd(displayFd_);
    }
    painter_.Close();
    TTF_Quit();
    // With the display gone every call that reaches the connection would end
    // the process: the windows are left to the process's end.
    if (displayGone_) {
        return;
    }
    for (Shown& s : shown_) {
        SDL_DestroyWindow(s.window);
    }
    shown_.clear();
    if (icon_ != nullptr) {
        SDL_FreeSurface(icon_);
        icon_ = nullptr;
    }
    SDL_Quit();
}

RECT DesktopFrontEnd::ScreenRect() {
    if (!open_) {
        return FrontEnd::ScreenRect();
    }
    if (maximized_.right > 0) {
        return maximized_;
    }
    SDL_Rect usable;
    if (displayGone_ || SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return RECT{0, 0, 640, 480};
    }
    return RECT{0, 0, static_cast<int16_t>(std::min(usable.w / scale_, 32767)),
                static_cast<int16_t>(std::min(usable.h / scale_, 32767))};
}

// ---- The display's connection --------------------------------------------------------

bool DesktopFrontEnd::CheckDisplay() {
    if (displayGone_) {
        return false;
    }
    if (displayFd_ < 0) {
        return true;
    }
    char byte;
    ssize_t n = recv(displayFd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN))) {
        LoseDisplay();
        return false;
    }
    return true;
}

void DesktopFrontEnd::LoseDisplay() {
    if (displayGone_) {
        return;
    }
    displayGone_ = true;
    RemoveWaitFd(displayFd_);
    WriteError("the display's connection ended; closing as on a hang-up");
    // The same way out as a hang-up: the windows are closed from the message
    // loop, the settings written, a partial file kept.
    raise(SIGHUP);
}

void DesktopFrontEnd::OnConnectionBroken(::_XDisplay* /*display*/, void* context) {
    static_cast<DesktopFrontEnd*>(context)->LoseDisplay();
}

void DesktopFrontEnd::OnDisplayReady(int /*fd*/, short revents, void* context) {
    auto* self = static_cast<DesktopFrontEnd*>(context);
    if ((revents & (POLLHUP | POLLERR | POLLNVAL)) || !self->CheckDisplay()) {
        self->LoseDisplay();
        return;
    }
    self->HandlePending();
}

void DesktopFrontEnd::HandlePending() {
    if (!open_ || displayGone_ || inHandle_) {
        return;
    }
    inHandle_ = true;
    SDL_PumpEvents();
    SDL_Event event;
    while (!displayGone_ &&
           SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HandleEvent(event);
    }
    inHandle_ = false;
}

// ---- Painting ------------------------------------------------------------------------

void DesktopFrontEnd::ArmTimer() {
    if (!open_) {
        return;
    }
    ArmPaintTimer(timer_.Get(), pacer_.Delay(NowMs()));
}

void DesktopFrontEnd::MarkDirty() {
    if (!open_ || pacer_.Pending()) {
        return;
    }
    if (pacer_.Changed(NowMs()) >= 0) {
        ArmTimer();
    }
}

void DesktopFrontEnd::OnTimer(int fd, short /*revents*/, void* context) {
    auto* self = static_cast<DesktopFrontEnd*>(context);
    uint64_t expirations;
    ssize_t ignored = read(fd, &expirations, sizeof expirations);
    (void)ignored;
    if (self->pacer_.TakeDue(NowMs())) {
        self->PaintNow();
    }
    self->ArmTimer();
}

void DesktopFrontEnd::Compose(Shown& s) {
    RECT screen = ScreenRect();
    int rows = std::max({1, (screen.bottom + kCellHeight - 1) / kCellHeight, s.area.bottom + 1});
    int cols = std::max({1, (screen.right + kCellWidth - 1) / kCellWidth, s.area.right + 1});
    if (s.grid.Rows() != rows || s.grid.Cols() != cols) {
        s.grid.Resize(rows, cols);
    }
    RenderScreen(s.grid, controller_.Menu(), &s.layout, s.hwnd);
}

void DesktopFrontEnd::DesktopGeometry(const WindowView& v, int* x, int* y, int* w, int* h) const {
    RECT r = ShownPart(v);
    *x = r.left * scale_;
    *y = r.top * scale_;
    *w = std::max(1, (r.right - r.left) * scale_);
    *h = std::max(1, (r.bottom - r.top + (IsMainView(v) ? kCellHeight : 0)) * scale_);
}

bool DesktopFrontEnd::CreateShown(const WindowView& v) {
    int x, y, w, h;
    DesktopGeometry(v, &x, &y, &w, &h);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if ((v.style & WS_THICKFRAME) && !v.isDialog) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    SDL_Window* window = SDL_CreateWindow(v.text.c_str(), x, y, w, h, flags);
    if (window == nullptr) {
        WriteError(std::string("cannot make a desktop window: ") + SDL_GetError());
        return false;
    }
    if (icon_ != nullptr) {
        SDL_SetWindowIcon(window, icon_);
    }
    if (flags & SDL_WINDOW_RESIZABLE) {
        SDL_SetWindowMinimumSize(window, 20 * kCellWidth * scale_, 3 * kCellHeight * scale_);
    }
    // A dialog belongs to its owner: the desktop keeps it above the owner
    // (X11's transient-for; elsewhere SDL reports it cannot).
    if (v.owner != 0) {
        if (Shown* owner = FindShown(v.owner)) {
            SDL_SetWindowModalFor(window, owner->window);
        }
    }
    Shown s;
    s.hwnd = v.hwnd;
    s.window = window;
    s.id = SDL_GetWindowID(window);
    s.title = v.text;
    s.status = IsMainView(v);
    s.owner = v.owner;
    shown_.push_back(s);
    SDL_ShowWindow(window);
    SetOldStyleTitle(window, v.text);
    // A new window takes the keyboard, as a desktop gives it to a new
    // window (and without a window manager nobody else would).
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    if (displayFd_ < 0) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info)) {
#if defined(TAVRO_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
            if (info.subsystem == SDL_SYSWM_X11) {
                displayFd_ = ConnectionNumber(info.info.x11.display);
                // A connection that breaks inside a call to Xlib would end
                // the process; it ends the program as a hang-up instead.
                XSetIOErrorExitHandler(info.info.x11.display, &OnConnectionBroken, this);
            }
#endif
#if defined(TAVRO_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
            if (info.subsystem == SDL_SYSWM_WAYLAND) {
                displayFd_ = wl_display_get_fd(info.info.wl.display);
            }
#endif
        }
        if (displayFd_ >= 0) {
            AddWaitFd(displayFd_, POLLIN, &OnDisplayReady, this);
        }
    }
    return true;
}

void DesktopFrontEnd::SyncWindow(Shown& s, const WindowView& v) {
    s.area = PixelsToCells(ShownPart(v));
    if (v.text != s.title) {
        s.title = v.text;
        SDL_SetWindowTitle(s.window, s.title.c_str());
        SetOldStyleTitle(s.window, s.title);
    }
    Uint32 flags = SDL_GetWindowFlags(s.window);
    ShowState desktop = (flags & SDL_WINDOW_MINIMIZED)   ? ShowState::Minimized
                        : (flags & SDL_WINDOW_MAXIMIZED) ? ShowState::Maximized
                                                         : ShowState::Normal;
    // Only what the window system changed since the last look goes to the
    // desktop; what the desktop changed comes back as messages.
    if (!s.seen || v.state != s.wsState) {
        s.wsState = v.state;
        if (v.state != desktop) {
            if (v.state == ShowState::Minimized) {
                SDL_MinimizeWindow(s.window);
            } else if (v.state == ShowState::Maximized) {
                SDL_MaximizeWindow(s.window);
            } else {
                SDL_RestoreWindow(s.window);
            }
        }
    }
    bool moved = !s.seen || std::memcmp(&v.windowRect, &s.wsRect, sizeof(RECT)) != 0;
    if (v.state == ShowState::Normal && desktop == ShowState::Normal && moved) {
        s.wsRect = v.windowRect;
        int x, y, w, h, nowX, nowY, nowW, nowH;
        DesktopGeometry(v, &x, &y, &w, &h);
        SDL_GetWindowPosition(s.window, &nowX, &nowY);
        SDL_GetWindowSize(s.window, &nowW, &nowH);
        if (x != nowX || y != nowY) {
            SDL_SetWindowPosition(s.window, x, y);
        }
        if (w != nowW || h != nowH) {
            SDL_SetWindowSize(s.window, w, h);
        }
    }
    s.seen = true;
}

void DesktopFrontEnd::SyncWindows() {
    std::vector<WindowView> live;
    for (HWND h : AllWindows()) {
        WindowView v;
        if (ViewWindow(h, &v) && v.parent == 0) {
            live.push_back(v);
        }
    }
    // A desktop window lives as long as its window: one hidden for a moment
    // is hidden on the desktop too, and shown again as the same window.
    for (size_t i = 0; i < shown_.size();) {
        bool keep = std::any_of(live.begin(), live.end(),
                                [&](const WindowView& v) { return v.hwnd == shown_[i].hwnd; });
        if (keep) {
            ++i;
            continue;
        }
        HWND owner = shown_[i].owner;
        SDL_DestroyWindow(shown_[i].window);
        shown_.erase(shown_.begin() + static_cast<long>(i));
        FocusOwner(owner);
    }
    for (const WindowView& v : live) {
        Shown* s = FindShown(v.hwnd);
        if (!v.onScreen) {
            if (s != nullptr && s->visible) {
                SDL_HideWindow(s->window);
                s->visible = false;
                FocusOwner(s->owner);
            }
            continue;
        }
        if (s == nullptr) {
            if (!CreateShown(v)) {
                continue;
            }
            s = FindShown(v.hwnd);
        } else if (!s->visible) {
            SDL_ShowWindow(s->window);
            SDL_RaiseWindow(s->window);
            SDL_SetWindowInputFocus(s->window);
            s->visible = true;
        }
        SyncWindow(*s, v);
    }
}

void DesktopFrontEnd::FocusOwner(HWND owner) {
    // The focus goes back to the owner, as a desktop gives it back; the
    // window that had it took text input with it.
    if (Shown* back = FindShown(owner)) {
        SDL_RaiseWindow(back->window);
        SDL_SetWindowInputFocus(back->window);
    }
    SDL_StartTextInput();
}

void DesktopFrontEnd::PaintShown(Shown& s, const CellGrid& grid, const CellRect& area) {
    SDL_Surface* surface = SDL_GetWindowSurface(s.window);
    if (surface == nullptr) {
        return;
    }
    // The part past the last whole cell is the dialog's face colour.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xD4, 0xD0, 0xC8));
    painter_.Paint(surface, grid, area);
    if (s.status) {
        int cols = surface->w / painter_.CellWidth() + 1;
        CellGrid line(1, cols);
        line.SetColour(kColourStatus);
        line.Fill(CellRect{0, 0, 0, cols - 1});
        line.PutText(0, 0, " " + StatusText());
        painter_.Paint(surface, line, CellRect{0, 0, 0, cols - 1}, 0,
                       surface->h - painter_.CellHeight());
        // A line between the client area and the status line.
        SDL_Rect rule{0, surface->h - painter_.CellHeight() - 1, surface->w, 1};
        SDL_FillRect(surface, &rule, SDL_MapRGB(surface->format, 0x80, 0x80, 0x80));
    }
    SDL_UpdateWindowSurface(s.window);
}

std::string DesktopFrontEnd::StatusText() const {
    if (!status_.empty()) {
        return status_;
    }
    return progress_.active ? ProgressText(progress_) : portText_;
}

void DesktopFrontEnd::PaintNow() {
    if (!open_ || !CheckDisplay()) {
        return;
    }
    SyncWindows();
    // A prompt goes over the active window, or the first one when none is.
    HWND host = FindShown(ActiveWindow()) != nullptr ? ActiveWindow()
                : shown_.empty()                     ? 0
                                                     : shown_.front().hwnd;
    for (Shown& s : shown_) {
        if (displayGone_) {
            return;
        }
        if (!s.visible) {
            continue;
        }
        Compose(s);
        if (prompt_ == nullptr || s.hwnd != host) {
            PaintShown(s, s.grid, s.area);
            continue;
        }
        // A prompt lies over the active window's picture, centred on it.
        CellGrid view(std::max(1, s.area.bottom - s.area.top + 1),
                      std::max(1, s.area.right - s.area.left + 1));
        for (int r = 0; r < view.Rows(); ++r) {
            for (int c = 0; c < view.Cols(); ++c) {
                int gr = s.area.top + r, gc = s.area.left + c;
                if (gr >= 0 && gc >= 0 && gr < s.grid.Rows() && gc < s.grid.Cols()) {
                    const Cell& cell = s.grid.At(gr, gc);
                    view.SetColour(cell.colour);
                    view.Put(r, c, cell.glyph, cell.attr);
                }
            }
        }
        view.SetColour(kColourDefault);
        promptLayout_ = ScreenLayout{};
        DrawPrompt(view, *prompt_, &promptLayout_);
        PaintShown(s, view, CellRect{0, 0, view.Rows() - 1, view.Cols() - 1});
    }
    // Events the library read while painting are handled now: they may sit
    // in its queue with nothing left to read on the connection.
    HandlePending();
}

// ---- Input ---------------------------------------------------------------------------

DesktopFrontEnd::Shown* DesktopFrontEnd::FindShown(uint32_t windowId) {
    for (Shown& s : shown_) {
        if (s.id == windowId) {
            return &s;
        }
    }
    return nullptr;
}

DesktopFrontEnd::Shown* DesktopFrontEnd::FindShown(HWND hwnd) {
    for (Shown& s : shown_) {
        if (s.hwnd == hwnd) {
            return &s;
        }
    }
    return nullptr;
}

SDL_Window* DesktopFrontEnd::WindowOf(HWND hwnd) const {
    for (const Shown& s : shown_) {
        if (s.hwnd == hwnd) {
            return s.window;
        }
    }
    return nullptr;
}

CellRect DesktopFrontEnd::AreaOf(HWND hwnd) const {
    for (const Shown& s : shown_) {
        if (s.hwnd == hwnd) {
            return s.area;
        }
    }
    return CellRect{};
}

const CellGrid* DesktopFrontEnd::GridOf(HWND hwnd) const {
    for (const Shown& s : shown_) {
        if (s.hwnd == hwnd) {
            return &s.grid;
        }
    }
    return nullptr;
}

void DesktopFrontEnd::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            WindowEvent(event);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            MouseEvent(event);
            return;
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT: {
            if (event.type == SDL_KEYDOWN && !status_.empty()) {
                status_.clear();
                MarkDirty();
            }
            std::vector<InputEvent> events;
            keys_.Translate(event, &events);
            HandleInput(events);
            return;
        }
        default:
            // SDL_QUIT among them: closing is the windows' Close command.
            return;
    }
}

void DesktopFrontEnd::WindowEvent(const SDL_Event& event) {
    Shown* s = FindShown(event.window.windowID);
    if (s == nullptr) {
        return;
    }
    HWND hwnd = s->hwnd;
    Uint32 flags = SDL_GetWindowFlags(s->window);
    bool normal = !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED));
    WindowView v;
    bool known = ViewWindow(hwnd, &v);
    int16_t dx = known && HasCaption(v) ? kFrameBorder : 0;
    int16_t top = known && HasCaption(v) ? kCaptionHeight : 0;
    // The status line is the desktop window's, not the window system's.
    int16_t status = s->status ? kCellHeight : 0;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_MOVED:
            if (normal) {
                PostMessage(hwnd, kMsgPlaceWindow, SWP_NOSIZE,
                            MAKELPARAM(static_cast<int16_t>(event.window.data1 / scale_ - dx),
                                       static_cast<int16_t>(event.window.data2 / scale_ - top)));
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (normal) {
                PostMessage(hwnd, kMsgPlaceWindow, SWP_NOMOVE,
                            MAKELPARAM(static_cast<int16_t>(event.window.data1 / scale_ + 2 * dx),
                                       static_cast<int16_t>(event.window.data2 / scale_ + top + dx -
                                                            status)));
            } else if (flags & SDL_WINDOW_MAXIMIZED) {
                // The screen a maximised window fills is what the desktop
                // gave the maximised window.
                maximized_ =
                    RECT{0, 0, static_cast<int16_t>(event.window.data1 / scale_ + 2 * dx),
                         static_cast<int16_t>(event.window.data2 / scale_ + top + dx - status)};
                PostScreenChanged();
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (known && v.state != ShowState::Minimized) {
                PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            }
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (known && v.state != ShowState::Maximized) {
                PostMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (known && v.state != ShowState::Normal) {
                PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (known && v.enabled) {
                PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if (Shown* active = FindShown(ActiveWindow())) {
                SDL_RaiseWindow(active->window);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Keys go to the window the desktop focused; one a modal dialog
            // disabled sends the focus on to the dialog.
            PreferActiveWindow(hwnd);
            if (known && !v.enabled) {
                if (Shown* active = FindShown(ActiveWindow())) {
                    SDL_RaiseWindow(active->window);
                }
            }
            break;
        default:
            break;
    }
    MarkDirty();
}

void DesktopFrontEnd::MouseEvent(const SDL_Event& event) {
    uint32_t id = event.type == SDL_MOUSEMOTION  ? event.motion.windowID
                  : event.type == SDL_MOUSEWHEEL ? event.wheel.windowID
                                                 : event.button.windowID;
    Shown* s = FindShown(id);
    if (s == nullptr) {
        return;
    }
    if (!IsEnabled(s->hwnd) && !inPrompt_) {
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (Shown* active = FindShown(ActiveWindow())) {
                SDL_RaiseWindow(active->window);
            }
        }
        return;
    }
    int x = 0, y = 0;
    MouseInput mouse;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            x = event.button.x;
            y = event.button.y;
            mouse.action =
                event.type == SDL_MOUSEBUTTONDOWN ? MouseAction::Press : MouseAction::Release;
            mouse.button = event.button.button == SDL_BUTTON_MIDDLE  ? 1
                           : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                     : 0;
            buttonsDown_ = std::max(0, buttonsDown_ + (event.type == SDL_MOUSEBUTTONDOWN ? 1 : -1));
            break;
        case SDL_MOUSEMOTION:
            // As a terminal reports it: motion with a button held.
            if (event.motion.state == 0) {
                return;
            }
            x = event.motion.x;
            y = event.motion.y;
            mouse.action = MouseAction::Move;
            break;
        default:
            if (event.wheel.y == 0) {
                return;
            }
            x = event.wheel.mouseX;
            y = event.wheel.mouseY;
            mouse.action = event.wheel.y > 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
            break;
    }
    mouse.modifiers = ModifiersOf(SDL_GetModState());
    int row = y / painter_.CellHeight();
    int col = x / painter_.CellWidth();
    if (!inPrompt_) {
        mouse.row = s->area.top + row;
        mouse.col = s->area.left + col;
    } else {
        mouse.row = row;
        mouse.col = col;
    }
    InputEvent e;
    e.kind = InputKind::Mouse;
    e.mouse = mouse;
    controller_.SetLayout(s->layout);
    HandleInput({e});
}

void DesktopFrontEnd::HandleInput(const std::vector<InputEvent>& events) {
    if (inPrompt_) {
        promptInput_.insert(promptInput_.end(), events.begin(), events.end());
        return;
    }
    for (const InputEvent& event : events) {
        bool changed = controller_.Handle(event);
        std::string copied = controller_.TakeCopied();
        if (!copied.empty()) {
            Copy(copied);
        }
        // On a desktop Ctrl+C with nothing selected copies nothing and
        // closes nothing: the window's Close is the way to close.
        controller_.TakeInterrupt();
        if (changed) {
            MarkDirty();
        }
    }
}

void DesktopFrontEnd::Copy(const std::string& text) {
    if (SDL_SetClipboardText(Utf8FromBytes(text).c_str()) != 0) {
        WriteError(std::string("cannot copy to the clipboard: ") + SDL_GetError());
    }
}

// ---- Prompts -------------------------------------------------------------------------

void DesktopFrontEnd::WaitForInput(int ms) {
    if (displayFd_ < 0) {
        // No descriptor to wait on (a driver without one): SDL waits.
        SDL_WaitEventTimeout(nullptr, ms < 0 ? 100 : ms);
        return;
    }
    pollfd fds[2] = {{displayFd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    int ready = poll(fds, count, ms);
    (void)ready;
}

int DesktopFrontEnd::RunPrompt(PromptView* view) {
    if (!open_ || displayGone_ || inPrompt_) {
        return -1;
    }
    PaintNow();
    if (shown_.empty()) {
        return -1;  // no window to show it over
    }
    controller_.CloseMenu();
    inPrompt_ = true;
    PromptController prompt(*view);
    while (!prompt.Done()) {
        PromptView current = prompt.View();
        prompt_ = &current;
        PaintNow();
        prompt_ = nullptr;
        if (promptInput_.empty() && !displayGone_ && !SignalPending()) {
            WaitForInput(-1);
            if (displayFd_ >= 0 && !CheckDisplay()) {
                break;
            }
            HandlePending();
        }
        std::vector<InputEvent> input;
        input.swap(promptInput_);
        for (const InputEvent& e : input) {
            prompt.Handle(e, promptLayout_);
        }
        if (displayGone_ || SignalPending()) {
            prompt.Cancel();  // the program is asked to close
        }
    }
    promptInput_.clear();
    inPrompt_ = false;
    *view = prompt.View();
    MarkDirty();
    return prompt.Done() ? prompt.Result() : -1;
}

void DesktopFrontEnd::Diagnostic(const char* text) {
    WriteError(text ? text : "");
    status_ = text ? text : "";
    MarkDirty();
}

std::unique_ptr<FrontEnd> MakeDesktopFrontEnd(std::string* error) {
    std::string ignored;
    auto frontEnd = std::make_unique<DesktopFrontEnd>();
    if (!frontEnd->Open(DesktopOptions{}, error ? error : &ignored)) {
        return nullptr;
    }
    return frontEnd;
}

}  // namespace platform
