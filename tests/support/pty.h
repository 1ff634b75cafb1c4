// A pseudo-terminal whose master the test holds; the slave is the port or
// the terminal for the code under test.
#pragma once

#include <chrono>
#include <string>

struct PtyOptions {
    bool openSlave = false;    // the test holds the slave open as well (slave())
    bool echo = true;          // false: the master reads exactly what was written
    bool raw = false;          // the line is raw from the start, so nothing is echoed
    bool nonBlocking = false;  // reads and writes on the master never block
};

// A pty whose slave is a program's serial port: raw from the start, so
// nothing is echoed before the program opens it, and the master never blocks.
inline constexpr PtyOptions kPortLine{.raw = true, .nonBlocking = true};

class Pty {
public:
    explicit Pty(PtyOptions options = {});
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const;
    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slavePath() const { return slavePath_; }

    // Writes all of `bytes` into the master, as a user typing or a peer
    // sending; false when the line would not take them within a second.
    bool Write(const std::string& bytes) const;
    // Reads one byte the slave wrote, waiting up to `timeout`; -1 when none
    // came. Before the slave is first opened, and after it is closed, the
    // master reports a hang-up: that counts as no byte yet.
    int ReadByte(std::chrono::milliseconds timeout) const;
    // Closes the master: the slave side sees the line hang up.
    void CloseMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    bool wantSlave_ = false;
    std::string slavePath_;
};
