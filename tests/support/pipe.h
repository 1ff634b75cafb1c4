// A pipe whose ends close with the object (both close-on-exec).
#pragma once

#include <string>

struct Pipe {
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return read >= 0 && write >= 0; }
    void CloseRead();
    void CloseWrite();
    // Closes the write end and reads everything until the last writer
    // closes its end.
    std::string ReadAll();

    int read = -1;
    int write = -1;
};
