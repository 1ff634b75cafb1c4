// End to end with real tavro processes: the names a user gives for the file
// to send or to receive into. Long paths, from a deep directory near the
// system's PATH_MAX, and paths the system refuses.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/integration/transfer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pty.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

// A directory under `base` whose path is `length` characters long, made of
// parts of up to 200 characters.
fs::path DeepDirectory(const fs::path& base, size_t length) {
    std::string path = base.string();
    while (path.size() < length) {
        size_t part = std::min<size_t>(200, length - path.size() - 1);
        path += "/" + std::string(std::max<size_t>(part, 1), 'd');
    }
    fs::create_directories(path);
    return path;
}

// A file sent from a deep directory into one just as deep, both named by
// absolute paths longer than the old 128 characters: the receiver's partial
// file name is as long as the system takes.
TEST_F(TransferTest, DeepPathsOnBothSidesTransferTheFile) {
    const std::string content = "first line\r\nsecond line\r\n";
    struct Case {
        const char* name;
        size_t depth;  // of the two directories
    };
    const Case cases[] = {
        {"just past 128 characters", 130},
        // The target's partial file (".part" added) is PATH_MAX - 1 long.
        {"near PATH_MAX", PATH_MAX - 1 - sizeof "/out.txt.part" + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cable cable;
        fs::path rx;
        fs::path tx;
        ASSERT_TRUE(StartCase(c.name, "unused.txt", "", &cable, &rx, &tx));
        fs::path source = DeepDirectory(tx, c.depth) / "in.txt";
        fs::path target = DeepDirectory(rx, c.depth) / "out.txt";
        WriteWholeFile(source, content);

        ChildProcess receiver =
            StartTavro(rx, {target.string(), "/p1r", "/x"}, {{"TAVRO_COM1", cable.endA}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"out.txt\"", 10s))
            << Log(rx) << Errors(rx);
        ChildProcess sender =
            StartTavro(tx, {source.string(), "/p1", "/x"}, {{"TAVRO_COM1", cable.endB}});
        EXPECT_EQ(sender.Wait(60s), 0) << Log(tx) << Errors(tx);
        EXPECT_EQ(receiver.Wait(30s), 0) << Log(rx) << Errors(rx);
        EXPECT_EQ(ReadWholeFile(target), content);
        EXPECT_FALSE(fs::exists(target.string() + ".part"));
    }
}

// A path the system refuses is said with the path and the system's reason,
// and the run ends with the status of a file that cannot be opened (4);
// nothing reaches the line.
TEST_F(TransferTest, PathsTheSystemRefusesAreReportedWithTheReason) {
    fs::path dir = Dir("copy");
    const std::string longPart(NAME_MAX + 1, 'n');
    const std::string tooLong = "dir/" + std::string(PATH_MAX + 10, 'p');
    // The target's name fits, its partial file's does not.
    const std::string partTooLong(NAME_MAX - 2, 'q');
    struct Case {
        const char* name;
        std::string option;
        std::string file;
        std::string said;
    };
    const Case cases[] = {
        {"send, a name longer than NAME_MAX", "/p1x", longPart,
         "cannot open " + longPart + ": File name too long"},
        {"send, a path longer than PATH_MAX", "/p1x", tooLong,
         "cannot open " + tooLong.substr(0, PATH_MAX) + "...: File name too long"},
        {"receive, a path longer than PATH_MAX", "/p1rx", tooLong,
         "cannot open " + tooLong.substr(0, PATH_MAX) + "...: File name too long"},
        {"receive, a partial file name longer than NAME_MAX", "/p1rx", partTooLong,
         "cannot create " + partTooLong + ".part: File name too long"},
        {"send, a missing directory", "/p1x", "missing/in.txt",
         "cannot open missing/in.txt: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(0x06);
        ASSERT_TRUE(peer.ok());
        fs::remove(dir / "stdout.log");
        fs::remove(dir / "stderr.log");
        ChildProcess copy = StartTavro(dir, {c.file, c.option}, {{"TAVRO_COM1", peer.port()}});
        EXPECT_EQ(copy.Wait(10s), 4) << Log(dir) << Errors(dir);
        EXPECT_NE(Errors(dir).find(c.said), std::string::npos) << Errors(dir).substr(0, 300);
        EXPECT_EQ(peer.framesSeen(), 0);
    }
}

// Receiving into a symbolic link: the file it names gets the lines (replaced
// with /r, added to with /a, made when not there yet), its partial file
// beside it, and the link stays a link.
TEST_F(TransferTest, ReceiveIntoALinkWritesTheFileItNames) {
    const std::string sent = "new 1\r\nnew 2\r\n";
    const std::string before = "old\r\n";
    struct Case {
        const char* name;
        const char* option;
        bool targetExists;
        std::string after;
    };
    const Case cases[] = {
        {"replace", "r", true, sent},
        {"append", "a", true, before + sent},
        {"a link to a name not there yet", "r", false, sent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cable cable;
        fs::path rx;
        fs::path tx;
        ASSERT_TRUE(StartCase(c.name, "in.txt", sent, &cable, &rx, &tx));
        fs::path store = rx / "store";
        fs::create_directories(store);
        if (c.targetExists) {
            WriteWholeFile(store / "kept.txt", before);
        }
        fs::create_symlink("store/kept.txt", rx / "out.txt");

        RunTransfer(cable.endA, cable.endB, c.option, rx, tx);

        EXPECT_TRUE(fs::is_symlink(rx / "out.txt"));
        EXPECT_EQ(fs::read_symlink(rx / "out.txt"), "store/kept.txt");
        EXPECT_EQ(ReadWholeFile(store / "kept.txt"), c.after);
        EXPECT_FALSE(fs::exists(store / "kept.txt.part"));
        EXPECT_FALSE(fs::exists(rx / "out.txt.part"));
        EXPECT_NE(Log(rx).find("Receiving into \"store/kept.txt.part\""), std::string::npos)
            << Log(rx);
    }
}

// A receive into a device, a FIFO, a directory or a process's open file
// (/dev/stdout, here the copy's log), or into a link to one, is refused
// with the reason and status 4, and the name is never replaced.
TEST_F(TransferTest, ReceiveIntoWhatIsNoRegularFileIsRefused) {
    fs::path dir = Dir("copy");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "adir");
    fs::create_symlink("/dev/null", dir / "to-null");
    fs::create_symlink("fifo", dir / "to-fifo");
    struct Case {
        std::string name;
        std::string said;
    };
    const Case cases[] = {
        {"/dev/stdout",
         "cannot open /dev/stdout: it links to /proc/self/fd/1, a process's open file, not a "
         "regular file"},
        {"/dev/null", "cannot open /dev/null: it is a character device, not a regular file"},
        {"fifo", "cannot open fifo: it is a FIFO (named pipe), not a regular file"},
        {"adir", "cannot open adir: it is a directory, not a regular file"},
        {"to-null",
         "cannot open to-null: it links to /dev/null, a character device, not a "
         "regular file"},
        {"to-fifo",
         "cannot open to-fifo: it links to fifo, a FIFO (named pipe), not a regular "
         "file"},
    };
    for (const char* option : {"/p1rx", "/p1ax"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " " + option);
            ScriptedPeer peer(0x06);
            ASSERT_TRUE(peer.ok());
            fs::remove(dir / "stdout.log");
            fs::remove(dir / "stderr.log");
            ChildProcess copy = StartTavro(dir, {c.name, option}, {{"TAVRO_COM1", peer.port()}});
            EXPECT_EQ(copy.Wait(10s), 4) << Log(dir) << Errors(dir);
            EXPECT_NE(Errors(dir).find(c.said), std::string::npos) << Errors(dir);
            EXPECT_EQ(Errors(dir).find("Waiting for file"), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "to-null"));
    EXPECT_TRUE(fs::is_symlink(dir / "to-fifo"));
    for (const char* left : {"fifo.part", "adir.part", "to-null.part", "to-fifo.part"}) {
        EXPECT_FALSE(fs::exists(dir / left)) << left;
    }
}

// A full disk while receiving (here the receiver's file-size limit, which
// its log stays well under, with SIGXFSZ left at its default as under a
// shell's ulimit -f): the line that does not fit is refused, the
// receive ends at once with the file and the system's reason on standard
// error and in the log, the whole lines so far stay in the partial file,
// the target is untouched, and the receiver exits 1.
TEST_F(TransferTest, FullDiskEndsTheReceiveWithTheReason) {
    Cable cable;
    fs::path rx;
    fs::path tx;
    std::string content;
    for (int i = 0; content.size() < 20000; ++i) {
        content += "line " + std::to_string(i) + " " + std::string(60, 'x') + "\r\n";
    }
    ASSERT_TRUE(StartCase("full", "in.txt", content, &cable, &rx, &tx));
    WriteWholeFile(rx / "out.txt", "old\r\n");
    const size_t limit = 6000;
    ChildProcess receiver;
    {
        FileSizeLimit small(limit, FileSizeLimit::kChildDefault);
        ASSERT_TRUE(small.ok());
        receiver = StartTavro(rx, {"out.txt", "/p1r", "/x"}, {{"TAVRO_COM1", cable.endA}});
    }
    ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"out.txt\"", 10s))
        << Log(rx) << Errors(rx);
    ChildProcess sender = StartTavro(tx, {"in.txt", "/p1", "/x"}, {{"TAVRO_COM1", cable.endB}});

    EXPECT_EQ(receiver.Wait(60s), 1) << Log(rx) << Errors(rx);
    EXPECT_EQ(sender.Wait(60s), 1) << Log(tx) << Errors(tx);
    const std::string reason = "cannot write out.txt.part: File too large";
    EXPECT_NE(Errors(rx).find("tavro: receiving \"out.txt\" failed: " + reason +
                              "; the lines received are kept in \"out.txt.part\""),
              std::string::npos)
        << Errors(rx);
    EXPECT_NE(Log(rx).find(reason), std::string::npos) << Log(rx);
    EXPECT_EQ(Errors(rx).find("nothing received"), std::string::npos) << Errors(rx);
    std::string kept = ReadWholeFile(rx / "out.txt.part");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LE(kept.size(), limit);
    EXPECT_EQ(content.compare(0, kept.size(), kept), 0) << "not the first lines whole";
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
    EXPECT_EQ(ReadWholeFile(rx / "out.txt"), "old\r\n");
}

// A receive that ends before any line came leaves no partial file behind,
// whether the line stays silent or the user ends the program.
TEST_F(TransferTest, ReceiveEndedBeforeAnyLineLeavesNoPartialFile) {
    for (bool signalled : {false, true}) {
        SCOPED_TRACE(signalled ? "ended by SIGINT" : "silence");
        Pty line(kPortLine);
        ASSERT_TRUE(line.ok());
        fs::path rx = Dir(signalled ? "rx-signal" : "rx-silence");
        ChildProcess receiver =
            StartTavro(rx, {"out.txt", "/p1r", "/x", "/d1"}, {{"TAVRO_COM1", line.slavePath()}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file", 10s)) << Log(rx);
        EXPECT_TRUE(fs::exists(rx / "out.txt.part"));
        if (signalled) {
            receiver.Signal(SIGINT);
        }
        EXPECT_EQ(receiver.Wait(30s), signalled ? 130 : 1) << Log(rx) << Errors(rx);
        EXPECT_FALSE(fs::exists(rx / "out.txt.part"));
        EXPECT_FALSE(fs::exists(rx / "out.txt"));
        EXPECT_EQ(Log(rx).find("kept"), std::string::npos) << Log(rx);
        EXPECT_EQ(Errors(rx).find("kept"), std::string::npos) << Errors(rx);
    }
}

}  // namespace
