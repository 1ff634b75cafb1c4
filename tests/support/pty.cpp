/*
 * Opens a pseudo-terminal master, finds its slave's path and can hold the slave open as well. A
 * step that fails leaves a descriptor or the path unset, and ok() reads the outcome from those.
 * Write and ReadByte try the master first and poll only when it gives or takes nothing.
 */
#include "tests/support/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

Pty::Pty(PtyOptions options) : wantSlave_(options.openSlave) {
    int flags = O_RDWR | O_NOCTTY | O_CLOEXEC | (options.nonBlocking ? O_NONBLOCK : 0);
    master_ = posix_openpt(flags);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        return;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        return;
    }
    slavePath_ = name;
    if (options.openSlave) {
        slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // A pty master reads and sets its slave's record.
    termios t;
    if ((options.raw || !options.echo) && tcgetattr(master_, &t) == 0) {
        if (options.raw) {
            cfmakeraw(&t);
        }
        if (!options.echo) {
            t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        }
        tcsetattr(master_, TCSANOW, &t);
    }
}

Pty::~Pty() {
    if (slave_ >= 0) {
        close(slave_);
    }
    CloseMaster();
}

bool Pty::ok() const {
    return master_ >= 0 && !slavePath_.empty() && (!wantSlave_ || slave_ >= 0);
}

bool Pty::Write(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        // The second is counted anew after each write that made progress, so it bounds one stall
        // and not the whole call.
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) {
            return false;
        }
    }
    return true;
}

int Pty::ReadByte(std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        unsigned char byte;
        // Reading comes before any wait, so a timeout of 0 still takes a byte that is already
        // there. The deadline bounds the call only on a non-blocking master.
        if (read(master_, &byte, 1) == 1) {
            return byte;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return -1;
        }
        pollfd p{master_, POLLIN, 0};
        // With 25 ms left, poll gets 10. On a hang-up poll returns at once, so the sleep below
        // keeps the loop from spinning.
        if (poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 10))) > 0 &&
            (p.revents & POLLHUP)) {
            usleep(5000);
        }
    }
}

void Pty::CloseMaster() {
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}
