// A descriptor the console writes without ever blocking the program: the
// log on standard output, diagnostics on standard error, a prompt on the
// terminal, the help text into the pager's pipe.
//
// Text is written at once as far as the descriptor takes it; the rest waits
// in a queue of at most `capacity` bytes and goes out from the one wait
// (a POLLOUT handler), whichever platform call is waiting then. A reader that
// is slow for a moment costs the writer nothing while the queue holds the
// text. Only when it is full does Write wait for the reader, in the one wait,
// so signals and the ports are served meanwhile, and only until the reader
// has taken nothing for `stallMs`: the queue then counts as stalled, and what
// does not fit is dropped (counted) instead of waited for, until the reader
// takes a byte again.
//
// A pipe, FIFO or terminal is written through a description of its own
// opened non-blocking (/proc/self/fd), so the O_NONBLOCK flag never reaches
// the shell or another process sharing the caller's. A regular file or a
// block device is written directly: a disk does not stall. Where no
// non-blocking description can be had (a socket, say), each write waits for
// POLLOUT first and writes at most PIPE_BUF bytes, which a pipe always takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/api/win_types.h"
#include "platform/base/unique_fd.h"

namespace platform {

class OutputQueue {
public:
    // `fd` is not owned and must stay open while this lives.
    OutputQueue(int fd, size_t capacity, DWORD stallMs);
    // Owns `fd`, a descriptor already non-blocking (a pipe's write end).
    OutputQueue(UniqueFd fd, size_t capacity, DWORD stallMs);
    // Leaves the wait; what is still queued is dropped (Flush first).
    ~OutputQueue();
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    // Queues `len` bytes and writes what the descriptor takes. False when
    // some of them were dropped: the reader has stalled (see Stalled), the
    // output is held and full, or the descriptor failed (a closed pipe).
    bool Write(const char* data, size_t len);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Writes what is queued, waiting in the one wait until all is written,
    // the reader has taken nothing for `quietMs`, a signal comes or the
    // descriptor fails. True when nothing is left.
    bool Flush(DWORD quietMs);
    // While held nothing is written (another process, the pager, has the
    // terminal); the queue still fills up to its capacity, and beyond that
    // text is dropped at once. Release writes what waited.
    void Hold(bool held);
    // Closes the owned descriptor as soon as everything queued is written
    // (at once when nothing is), so its reader sees the end of the text.
    void CloseWhenWritten();

    // The queue filled and the reader took nothing for stallMs; ends when the
    // reader takes a byte.
    bool Stalled() const { return stalled_; }
    // The descriptor refused a write (EPIPE, EIO...): everything from then on
    // is dropped.
    bool Failed() const { return failed_; }
    size_t Pending() const { return queue_.size() - head_; }
    // Bytes dropped since the start (stalled, held and full, failed).
    uint64_t Dropped() const { return dropped_; }
    DWORD StallMs() const { return stallMs_; }

private:
    static void OnWritable(int fd, short revents, void* context);
    // Writes from the queue what the descriptor takes; keeps the POLLOUT
    // registration while something stays.
    void Push();
    // One write(2) of up to `len` bytes: bytes taken, 0 when the descriptor
    // is full, -1 when it failed.
    ssize_t WriteSome(const char* data, size_t len);
    // Drops what lies beyond the capacity, newest first.
    void DropExcess();

    int fd_;          // the descriptor written: the caller's or own_
    UniqueFd own_;    // a non-blocking description of the caller's, or the owned fd
    bool pollFirst_;  // no non-blocking description: look before writing
    size_t capacity_;
    DWORD stallMs_;
    // Signals that had come when the queue was made: once another comes,
    // the program is ending and a full queue no longer waits for its reader.
    uint64_t signalsAtStart_;
    std::string queue_;
    size_t head_ = 0;      // the queue's first unwritten byte
    DWORD lastTaken_ = 0;  // when the reader last took a byte (or was given the first)
    bool registered_ = false;
    bool held_ = false;
    bool stalled_ = false;
    bool failed_ = false;
    bool closeWhenWritten_ = false;
    uint64_t dropped_ = 0;
};

}  // namespace platform
