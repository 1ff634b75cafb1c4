// The console's writer: a bounded queue per descriptor, emptied from the one
// wait.
#include "platform/frontend/console/output_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/api/clock_api.h"
#include "platform/base/event_wait.h"

namespace platform {
namespace {

// A description of `fd` of its own with O_NONBLOCK, or -1 when `fd` is a
// regular file or block device (written directly), is non-blocking already,
// or cannot be opened anew (a socket, a FIFO whose reader is gone).
int OpenNonBlocking(int fd, bool* direct) {
    *direct = false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || (flags >= 0 && (flags & O_NONBLOCK))) {
        *direct = true;
        return -1;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

OutputQueue::OutputQueue(int fd, size_t capacity, DWORD stallMs)
    : fd_(fd),
      pollFirst_(false),
      capacity_(capacity),
      stallMs_(stallMs),
      signalsAtStart_(SignalCount()) {
    bool direct = false;
    own_ = UniqueFd(fd >= 0 ? OpenNonBlocking(fd, &direct) : -1);
    if (own_.IsOpen()) {
        fd_ = own_.Get();
    } else {
        pollFirst_ = !direct;
    }
}

OutputQueue::OutputQueue(UniqueFd fd, size_t capacity, DWORD stallMs)
    : fd_(fd.Get()),
      own_(std::move(fd)),
      pollFirst_(false),
      capacity_(capacity),
      stallMs_(stallMs),
      signalsAtStart_(SignalCount()) {}

OutputQueue::~OutputQueue() {
    if (registered_) {
        RemoveWaitFd(fd_);
    }
}

ssize_t OutputQueue::WriteSome(const char* data, size_t len) {
    if (pollFirst_) {
        pollfd p{fd_, POLLOUT, 0};
        int ready = poll(&p, 1, 0);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            return 0;
        }
        if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) {
            return -1;
        }
        len = std::min(len, static_cast<size_t>(PIPE_BUF));
    }
    while (true) {
        ssize_t n = write(fd_, data, len);
        if (n > 0) {
            return n;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        return -1;  // an error, or a write that took nothing
    }
}

void OutputQueue::Push() {
    while (!held_ && !failed_ && Pending() > 0) {
        ssize_t n = WriteSome(queue_.data() + head_, Pending());
        if (n < 0) {
            failed_ = true;
            dropped_ += Pending();
            break;
        }
        if (n == 0) {
            break;
        }
        head_ += static_cast<size_t>(n);
        lastTaken_ = GetTickCount();
        stalled_ = false;
    }
    if (Pending() == 0 || failed_) {
        queue_.clear();
        head_ = 0;
    } else if (head_ > queue_.size() / 2) {
        queue_.erase(0, head_);
        head_ = 0;
    }
    // Waiting for room only while there is something to write and the
    // descriptor could take it.
    bool wanted = Pending() > 0 && !held_ && !failed_;
    if (wanted) {
        registered_ = AddWaitFd(fd_, POLLOUT, OnWritable, this);
    } else if (registered_) {
        RemoveWaitFd(fd_);
        registered_ = false;
    }
    if (closeWhenWritten_ && !wanted && !held_ && own_.IsOpen()) {
        own_.Close();
        failed_ = true;  // nothing more can be written
        dropped_ += Pending();
        queue_.clear();
        head_ = 0;
    }
}

void OutputQueue::CloseWhenWritten() {
    closeWhenWritten_ = true;
    Push();
}

void OutputQueue::OnWritable(int /*fd*/, short revents, void* context) {
    auto* self = static_cast<OutputQueue*>(context);
    // The wait drops a registration that ended in an error; Push registers
    // again when it still has something to write, or learns of the error.
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
        self->registered_ = false;
    }
    self->Push();
}

void OutputQueue::DropExcess() {
    if (Pending() > capacity_) {
        size_t excess = Pending() - capacity_;
        queue_.resize(queue_.size() - excess);
        dropped_ += excess;
    }
}

bool OutputQueue::Write(const char* data, size_t len) {
    if (len == 0) {
        return true;
    }
    if (failed_) {
        dropped_ += len;
        return false;
    }
    if (Pending() == 0) {
        lastTaken_ = GetTickCount();  // the reader's time counts from now
    }
    queue_.append(data, len);
    Push();
    uint64_t droppedBefore = dropped_;
    // Full: wait for the reader, but never for one that has taken nothing for
    // stallMs, never while another process has the terminal, and never
    // past a signal, which the program must see at once, nor after one (the
    // program is ending; what it writes then must not wait for the rest of
    // a stall time).
    while (Pending() > capacity_ && !failed_ && !held_ && !stalled_ && !SignalPending() &&
           SignalCount() == signalsAtStart_) {
        DWORD quiet = GetTickCount() - lastTaken_;
        if (quiet >= stallMs_) {
            stalled_ = true;
            break;
        }
        IdleWait(static_cast<int>(stallMs_ - quiet));
    }
    DropExcess();
    return dropped_ == droppedBefore && !failed_;
}

bool OutputQueue::Flush(DWORD quietMs) {
    Push();
    while (Pending() > 0 && !failed_ && !held_ && !SignalPending()) {
        DWORD quiet = GetTickCount() - lastTaken_;
        if (quiet >= quietMs) {
            break;
        }
        IdleWait(static_cast<int>(quietMs - quiet));
    }
    return Pending() == 0;
}

void OutputQueue::Hold(bool held) {
    held_ = held;
    if (!held) {
        // The reader's time starts again: it could not take anything while
        // the output was held.
        lastTaken_ = GetTickCount();
    }
    Push();
}

}  // namespace platform
