// The icon drawn from shapes in a unit square, each pixel sampled 4 x 4
// times so the edges are smooth at every size.
#include "platform/frontend/desktop/program_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kTile{0.17, 0.34, 0.59};
constexpr Rgb kPage{1.0, 1.0, 1.0};
constexpr Rgb kLine{0.62, 0.68, 0.76};
constexpr Rgb kArrow{0.96, 0.58, 0.12};

bool InRoundedBox(double x, double y, double l, double t, double r, double b, double radius) {
    if (x < l || x > r || y < t || y > b) {
        return false;
    }
    double cx = std::clamp(x, l + radius, r - radius);
    double cy = std::clamp(y, t + radius, b - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool InBox(double x, double y, double l, double t, double r, double b) {
    return x >= l && x <= r && y >= t && y <= b;
}

// What covers a point of the unit square, front first; false for none.
bool ColourAt(double x, double y, bool details, Rgb* out) {
    // The arrow: a shaft and a head pointing right, over the pages' gap.
    bool shaft = InBox(x, y, 0.30, 0.455, 0.60, 0.545);
    bool head = x >= 0.58 && x <= 0.80 && std::fabs(y - 0.50) <= (0.80 - x) * 0.75;
    if (shaft || head) {
        *out = kArrow;
        return true;
    }
    // Two pages, the second lower and to the right.
    const double pages[2][4] = {{0.14, 0.16, 0.46, 0.64}, {0.54, 0.36, 0.86, 0.84}};
    for (const auto& p : pages) {
        if (InBox(x, y, p[0], p[1], p[2], p[3])) {
            *out = kPage;
            // Lines of text on the page, where the icon is large enough.
            if (details && x > p[0] + 0.05 && x < p[2] - 0.05) {
                double row = (y - p[1] - 0.06) / 0.09;
                if (row >= 0 && std::fmod(row, 1.0) < 0.38 && y < p[3] - 0.05) {
                    *out = kLine;
                }
            }
            return true;
        }
    }
    if (InRoundedBox(x, y, 0.02, 0.02, 0.98, 0.98, 0.16)) {
        *out = kTile;
        return true;
    }
    return false;
}

}  // namespace

std::vector<uint32_t> ProgramIconPixels(int size) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    constexpr int kSamples = 4;
    bool details = size >= 32;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    double x = (px + (sx + 0.5) / kSamples) / size;
                    double y = (py + (sy + 0.5) / kSamples) / size;
                    Rgb c;
                    if (ColourAt(x, y, details, &c)) {
                        r += c.r;
                        g += c.g;
                        b += c.b;
                        a += 1;
                    }
                }
            }
            if (a == 0) {
                continue;
            }
            auto channel = [](double v) { return static_cast<uint32_t>(std::lround(v * 255.0)); };
            uint32_t alpha = channel(a / (kSamples * kSamples));
            pixels[static_cast<size_t>(py * size + px)] =
                (alpha << 24) | (channel(r / a) << 16) | (channel(g / a) << 8) | channel(b / a);
        }
    }
    return pixels;
}

}  // namespace platform
