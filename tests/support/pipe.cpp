/*
 * Opens a pipe and closes each end at most once, marking a closed end -1; ReadAll gives up its own
 * write end first, because read returns 0 only when no write end stays open.
 */
#include "tests/support/pipe.h"

#include <fcntl.h>
#include <unistd.h>

Pipe::Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
        read = fds[0];
        write = fds[1];
    }
}

Pipe::~Pipe() {
    CloseRead();
    CloseWrite();
}

void Pipe::CloseRead() {
    if (read >= 0) {
        close(read);
        read = -1;
    }
}

void Pipe::CloseWrite() {
    if (write >= 0) {
        close(write);
        write = -1;
    }
}

std::string Pipe::ReadAll() {
    CloseWrite();
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(read, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}
