// A console copy whose standard output is a FIFO nobody reads: the log
// never blocks the program, signals end it at once, and when the reader
// stays away the transfer fails with the reason while the file keeps every
// line that was acknowledged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/integration/transfer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

// Lines of 8000 bytes: the log of a few hundred of them is more than the
// FIFO and the program's own queue hold.
std::string LongLines(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(8000, static_cast<char>('a' + i % 26));
        text += line + "\r\n";
    }
    return text;
}

// A FIFO whose read end the test holds and does not read.
class UnreadFifo {
public:
    explicit UnreadFifo(const fs::path& path) : path_(path) {
        if (mkfifo(path.c_str(), 0600) == 0) {
            read_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~UnreadFifo() {
        if (read_ >= 0) {
            close(read_);
        }
    }
    bool ok() const { return read_ >= 0; }
    const fs::path& path() const { return path_; }
    // Reads what is there until `text` has come (or a generous deadline).
    bool ReadUntil(const std::string& text) {
        std::string got;
        auto deadline = Clock::now() + 20s;
        while (got.find(text) == std::string::npos && Clock::now() < deadline) {
            got += ReadWaiting(read_, 100);
        }
        return got.find(text) != std::string::npos;
    }
    // Fills the FIFO up, as a reader that stopped long ago leaves it.
    bool Fill() {
        int write = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (write < 0) {
            return false;
        }
        std::string block(4096, 'f');
        while (::write(write, block.data(), block.size()) > 0) {
        }
        close(write);
        return true;
    }

private:
    fs::path path_;
    int read_ = -1;
};

// A console tavro with standard output into `fifo`, standard error into
// dir/stderr.log.
ChildProcess StartWithLogInto(const fs::path& fifo, const fs::path& dir,
                              const std::vector<std::string>& args, const std::string& port) {
    ExecOptions options;
    options.env = {{"TAVRO_DIR", dir.string()}, {"TAVRO_UI", "console"}, {"TAVRO_COM1", port}};
    options.cwd = dir.string();
    options.outputPath = fifo.string();
    options.errorPath = (dir / "stderr.log").string();
    std::vector<std::string> argv = {TAVRO_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return ChildProcess::Exec(argv, options);
}

// Each complete CR LF line of `text`, counted.
size_t LineCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

TEST_F(TransferTest, AReceiverWhoseLogIsNotReadFailsAndKeepsEveryAcknowledgedLine) {
    Cable cable;
    ASSERT_TRUE(StartCable(&cable));
    fs::path rx = Dir("rx");
    fs::path tx = Dir("tx");
    const std::string content = LongLines(400);  // 3.2 MB of echo
    WriteWholeFile(tx / "in.txt", content);
    UnreadFifo log(rx / "log.fifo");
    ASSERT_TRUE(log.ok());

    ChildProcess receiver =
        StartWithLogInto(log.path(), rx, {"out.txt", "/p1r", "/e", "/x"}, cable.endA);
    // Read until the receiver waits, then never again.
    ASSERT_TRUE(log.ReadUntil("Waiting for file")) << Errors(rx);
    ChildProcess sender = StartTavro(tx, {"in.txt", "/p1", "/x"}, {{"TAVRO_COM1", cable.endB}});

    EXPECT_EQ(receiver.Wait(60s), 1) << Errors(rx);
    EXPECT_EQ(sender.Wait(60s), 1) << Log(tx) << Errors(tx);
    std::string said = Errors(rx);
    EXPECT_NE(said.find("receiving \"out.txt\" failed: standard output is not being read; "
                        "the lines received are kept in"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("tavro: standard output is not being read: "), std::string::npos)
        << "how much of the log was lost\n"
        << said;

    // Every line the sender had acknowledged is in the partial file, which
    // holds whole lines of the file, in order; the target was not made.
    std::string partial = ReadWholeFile(rx / "out.txt.part");
    EXPECT_EQ(content.compare(0, partial.size(), partial), 0) << "the partial file is no prefix";
    size_t kept = LineCount(partial);
    EXPECT_EQ(partial.size(), kept * 8002) << "the partial file ends inside a line";
    std::string sent = Errors(tx);
    size_t at = sent.find("failed at line ");
    ASSERT_NE(at, std::string::npos) << sent;
    size_t failedAt = std::stoul(sent.substr(at + 15));
    EXPECT_GE(kept, failedAt - 1) << "lines the sender had acknowledged are missing";
    EXPECT_FALSE(fs::exists(rx / "out.txt"));
}

// The reader stopped long ago (the FIFO is full from the start): the
// transfer still runs, and a signal ends the run at once as interrupted.
TEST_F(TransferTest, ASignalEndsARunWhoseLogIsNotReadAtOnce) {
    ScriptedPeer peer('\x06', 1);  // the first line acknowledged, then silence
    ASSERT_TRUE(peer.ok());
    fs::path tx = Dir("tx");
    WriteWholeFile(tx / "in.txt", LongLines(4));
    UnreadFifo log(tx / "log.fifo");
    ASSERT_TRUE(log.ok());
    ASSERT_TRUE(log.Fill());

    // A long answer timeout: the run is still in its transfer when the
    // signal comes, however slow the machine.
    ChildProcess sender =
        StartWithLogInto(log.path(), tx, {"in.txt", "/p1", "/d60", "/x"}, peer.port());
    // The second frame comes only when the log did not hold the sender up.
    auto deadline = Clock::now() + 20s;
    while (peer.framesSeen() < 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(peer.framesSeen(), 2) << Errors(tx);
    sender.Signal(SIGTERM);
    EXPECT_EQ(sender.Wait(10s), 130) << Errors(tx);
    EXPECT_NE(Errors(tx).find("transmit of \"in.txt\" interrupted"), std::string::npos)
        << Errors(tx);
}

}  // namespace
