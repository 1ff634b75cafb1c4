// xshot: saves an X11 window (by its id, or the root) as a PNG file, for the
// desktop front-end's tests and the README's pictures. A window is taken
// once it has been drawn (more than one colour in it), waiting up to 30 s
// for that, so a window just mapped is not shot blank.
//   xshot OUT.png [WINDOW-ID]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/png/png_write.h"

namespace {

// A window not yet viewable refuses XGetImage (BadMatch): asked again.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: xshot OUT.png [WINDOW-ID]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xshot: cannot open the display\n");
        return 1;
    }
    Window window = argc == 3 ? static_cast<Window>(std::strtoul(argv[2], nullptr, 0))
                              : DefaultRootWindow(display);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display, window, &attrs)) {
        std::fprintf(stderr, "xshot: no such window\n");
        return 1;
    }
    XSetErrorHandler(&IgnoreError);
    std::vector<uint32_t> pixels;
    bool read = false;
    for (int attempt = 0; attempt < 300; ++attempt) {
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attrs.width),
                                  static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            usleep(100 * 1000);
            continue;
        }
        read = true;
        pixels.clear();
        pixels.reserve(static_cast<size_t>(attrs.width) * attrs.height);
        bool drawn = false;
        for (int y = 0; y < attrs.height; ++y) {
            for (int x = 0; x < attrs.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                uint32_t r = static_cast<uint32_t>((p & image->red_mask) >> 16) & 0xFF;
                uint32_t g = static_cast<uint32_t>((p & image->green_mask) >> 8) & 0xFF;
                uint32_t b = static_cast<uint32_t>(p & image->blue_mask) & 0xFF;
                pixels.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
                drawn = drawn || pixels.back() != pixels.front();
            }
        }
        XDestroyImage(image);
        if (drawn || argc == 2) {
            break;
        }
        usleep(100 * 1000);
    }
    XCloseDisplay(display);
    if (!read) {
        std::fprintf(stderr, "xshot: cannot read the window\n");
        return 1;
    }
    std::string error;
    if (!tools::WritePng(argv[1], attrs.width, attrs.height, pixels, &error)) {
        std::fprintf(stderr, "xshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
