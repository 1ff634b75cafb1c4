// The current front-end. The base class FrontEnd is the null front-end: it
// shows nothing and answers every question with "cancel".
#include "platform/frontend/frontend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Holds one process-wide pointer to the installed front-end and sends diagnostics through it, with
// a do-nothing object, built on first use, standing in while the pointer is null. The pointer is
// borrowed, so it must be cleared or replaced before the front-end it names is destroyed, as
// StopPlatform does. The other functions keep no state: they turn answers, bytes and progress
// counts into text for the front-ends.
FrontEnd& NullFrontEnd() {
    static FrontEnd nullFrontEnd;
    return nullFrontEnd;
}

FrontEnd* g_current = nullptr;

}  // namespace

FrontEnd& CurrentFrontEnd() {
    return g_current ? *g_current : NullFrontEnd();
}

void SetFrontEnd(FrontEnd* frontEnd) {
    g_current = frontEnd;
}

void CopyAnswer(const std::string& answer, char* out, size_t outSize) {
    // outSize must be at least 1, since zero would wrap the subtraction. With outSize 4, "notes"
    // is stored as "not" and the NUL.
    size_t len = std::min(answer.size(), outSize - 1);
    std::memcpy(out, answer.data(), len);
    out[len] = '\0';
}

size_t ShownByteForm(unsigned char c, char form[5]) {
    if (c < 0x20 || c == 0x7F) {
        form[0] = '^';
        // ESC, 0x1B, becomes 0x5B, which is '['; DEL plus 0x40 would leave ASCII, so it gets '?'.
        form[1] = static_cast<char>(c == 0x7F ? '?' : c + 0x40);
        return 2;
    }
    if (c >= 0x80 && c <= 0x9F) {
        // Four characters and the NUL fill all five bytes; the returned length leaves out the NUL.
        std::snprintf(form, 5, "\\x%02x", c);
        return 4;
    }
    form[0] = static_cast<char>(c);
    return 1;
}

namespace {

std::string Size(uint64_t bytes) {
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    }
    return text;
}

}  // namespace

std::string ProgressText(const TransferProgress& p) {
    std::string text = (p.transmit ? "Sending " : "Receiving ") + p.name + ": " +
                       std::to_string(p.lines) + (p.lines == 1 ? " line, " : " lines, ") +
                       Size(p.bytes);
    if (p.transmit && p.total > 0) {
        // Capped so the share never passes 100%; 7680 of 12288 bytes gives 62, rounded down.
        uint64_t done = p.bytes < p.total ? p.bytes : p.total;
        text += " of " + Size(p.total) + " (" + std::to_string(done * 100 / p.total) + "%)";
    }
    // The half-second wait also keeps the divisor below from being zero.
    if (p.elapsedMs >= 500) {
        double rate = static_cast<double>(p.bytes) * 1000.0 / p.elapsedMs;
        text += ", " + Size(static_cast<uint64_t>(rate)) + "/s";
        if (p.transmit && p.total > p.bytes && rate > 0) {
            double left = static_cast<double>(p.total - p.bytes) / rate;
            char buffer[32];
            if (left < 60) {
                std::snprintf(buffer, sizeof buffer, ", %d s left", static_cast<int>(left + 0.5));
            } else {
                // 125.9 seconds gives 2 min and 125 - 120 = 5 s.
                int minutes = static_cast<int>(left / 60);
                std::snprintf(buffer, sizeof buffer, ", %d min %d s left", minutes,
                              static_cast<int>(left) - minutes * 60);
            }
            text += buffer;
        }
    }
    return text;
}

void ReportDiagnostic(const char* text) {
    CurrentFrontEnd().Diagnostic(text ? text : "");
}

}  // namespace platform
