/*
 * Waits in real time, either by asking a condition again and again (WaitForText reads the whole
 * file anew through WaitUntil) or by polling a descriptor for bytes. The two descriptor readers
 * return whatever arrived, so a caller recognises a timeout by a short or empty string.
 */
#include "tests/support/wait_for_text.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "tests/support/whole_file.h"

using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(step);
    }
    return done();
}

bool WaitForText(const std::string& path, const std::string& text,
                 std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return ReadWholeFile(path).find(text) != std::string::npos; }, timeout);
}

std::string ReadWaiting(int fd, int firstMs, int thenMs) {
    std::string text;
    int waitMs = firstMs;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // A hang-up can come together with unread bytes; testing for POLLIN lets those be read
        // first.
        if (poll(&p, 1, waitMs) <= 0 || (p.revents & POLLIN) == 0) {
            return text;
        }
        char buffer[512];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(n));
        waitMs = thenMs;
    }
}

std::string ReadLength(int fd, size_t length, std::chrono::milliseconds timeout) {
    std::string got;
    auto deadline = Clock::now() + timeout;
    while (got.size() < length && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 20);
        char buffer[4096];
        // Asks for no more than is missing, so later bytes stay in `fd`: with length 5000 and 4096
        // got, it asks for 904.
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, length - got.size()));
        if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
        }
    }
    return got;
}
