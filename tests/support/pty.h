// A pseudo-terminal whose master a test holds; the slave's path is a port
// for tavro (TAVRO_COM1=...). The line is raw from the start, so nothing is
// echoed or translated before tavro opens it; the master is non-blocking.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace tests {

class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            return;
        }
        slavePath_ = ptsname(master_);
        termios t;
        if (tcgetattr(master_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(master_, TCSANOW, &t);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        if (master_ >= 0) {
            close(master_);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0 && !slavePath_.empty(); }
    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Writes every byte to the master (the slave reads them); false when the
    // line would not take them.
    bool Write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            pollfd p = {master_, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) {
                return false;
            }
        }
        return true;
    }

    // Reads one byte the slave wrote, waiting up to `timeout`; -1 when none
    // came. Before the slave is first opened, and after it is closed, the
    // master reports a hang-up: that counts as no byte yet.
    int ReadByte(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            unsigned char byte;
            if (read(master_, &byte, 1) == 1) {
                return byte;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return -1;
            }
            pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 10))) > 0 &&
                (p.revents & POLLHUP)) {
                usleep(5000);
            }
        }
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace tests
