// OpenFile and the _l functions on real files in a temporary directory.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/api/file_api.h"
#include "tests/fakes/scripted_frontend.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"

namespace {

// Counts the entries of /proc/self/fd. The directory iterator holds a descriptor of its own while
// it runs and that is counted too, so only the difference between two calls means anything.
size_t OpenDescriptorCount() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}

// The descriptor of this process that has `path` open, -1 when none.
int DescriptorOf(const std::string& path) {
    // Each entry is a symbolic link named after the descriptor number and pointing at the path it
    // has open. The match is on plain text, so `path` must be spelled as the kernel reports it,
    // with no links or dots in it.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With the error_code overload an entry that cannot be read is skipped; the throwing one
        // would end the test there.
        std::error_code ec;
        auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target == path) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

// Gives each test a fresh temporary directory and one OFSTRUCT shared by the test's opens. A later
// open overwrites the record, so checks on `ofs_` have to come straight after the call they are
// about.
class FileFunctions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.ok()); }
    // Closes what a test left open, also after a failed ASSERT has ended it early. A handle the
    // test closed itself is still listed; closing it again gives -1, which is ignored here.
    void TearDown() override {
        for (HFILE h : opened_) {
            _lclose(h);
        }
    }

    std::string Path(const char* name) const { return dir_ + "/" + name; }

    // Opens through the shared record and notes the handle for TearDown. A result of -1 is not
    // noted. Tests that call OpenFile directly must see to the handle themselves.
    HFILE Open(const std::string& path, UINT mode) {
        HFILE h = OpenFile(path.c_str(), &ofs_, mode);
        if (h >= 0) {
            opened_.push_back(h);
        }
        return h;
    }
    // Writes `contents` into the file at `path` and opens it in `mode`.
    HFILE OpenHolding(const std::string& path, const std::string& contents, UINT mode) {
        // The file is written before it is opened, so even OF_CREATE meets an existing file with
        // contents.
        WriteWholeFile(path, contents);
        return Open(path, mode);
    }

    // The order of these members matters: `dir_` is initialised from `temp_`, so `temp_` has to be
    // declared first.
    TempDir temp_{"tavro-files"};
    const std::string dir_ = temp_.path();
    OFSTRUCT ofs_{};
    std::vector<HFILE> opened_;
};

TEST_F(FileFunctions, CreateCutsAnExistingFileAndIsReadWrite) {
    std::string path = Path("out.txt");
    HFILE h = OpenHolding(path, "old contents that must go", OF_CREATE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ofs_.nErrCode, 0);
    EXPECT_STREQ(ofs_.szPathName, path.c_str());
    // Origin 2 counts from the end, so the result is the file's size. It is 0 here although 25
    // bytes were there before the open.
    EXPECT_EQ(_llseek(h, 0, 2), 0);
    EXPECT_EQ(_lwrite(h, "new\r\n", 5), 5);
    EXPECT_EQ(_llseek(h, 0, 0), 0);
    char back[8] = {};
    // The buffer has room for 8 bytes and the file holds 5, so the count is what was there. The
    // \r\n comes back as two bytes: nothing is translated on the way in or out.
    EXPECT_EQ(_lread(h, back, sizeof back), 5);
    EXPECT_EQ(std::string(back, 5), "new\r\n");
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadWholeFile(path), "new\r\n");
}

TEST_F(FileFunctions, CreateMakesANewFileWithTheUmaskApplied) {
    std::string path = Path("fresh.txt");
    // The umask belongs to the whole process, so it is changed just around the open and put back
    // before the first ASSERT can leave the test.
    mode_t old = umask(022);
    HFILE h = Open(path, OF_CREATE);
    umask(old);
    ASSERT_GE(h, 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // A create that asks for 0666 under umask 022 gives 0666 & ~022 = 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(FileFunctions, ReadWriteKeepsTheContents) {
    std::string path = Path("log.txt");
    HFILE h = OpenHolding(path, "abcdef", OF_READWRITE);
    ASSERT_GE(h, 0);
    char first[3];
    EXPECT_EQ(_lread(h, first, 3), 3);
    EXPECT_EQ(std::string(first, 3), "abc");
    // The read left the handle at 3. Without this seek to the end, XYZ would overwrite "def" and
    // not follow it.
    EXPECT_EQ(_llseek(h, 0, 2), 6);
    EXPECT_EQ(_lwrite(h, "XYZ", 3), 3);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadWholeFile(path), "abcdefXYZ");
}

// Writing no bytes ends the file where the handle stands; reading none
// changes nothing.
TEST_F(FileFunctions, WriteOfNoBytesCutsTheFileThere) {
    std::string path = Path("cut.txt");
    HFILE h = OpenHolding(path, "line one\r\npart of two", OF_READWRITE);
    ASSERT_GE(h, 0);
    // "line one" and its \r\n take 10 bytes, so the handle now stands at the start of the second
    // line.
    EXPECT_EQ(_llseek(h, 10, 0), 10);
    char buf[4];
    // The contents are checked between the read and the write of no bytes, so that a cut can be
    // laid to the write alone.
    EXPECT_EQ(_lread(h, buf, 0), 0);
    EXPECT_EQ(ReadWholeFile(path), "line one\r\npart of two");
    EXPECT_EQ(_lwrite(h, buf, 0), 0);
    EXPECT_EQ(ReadWholeFile(path), "line one\r\n");
    // The cut leaves the handle at 10, the new end, so these 3 bytes follow the first line without
    // a gap.
    EXPECT_EQ(_lwrite(h, "3\r\n", 3), 3);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadWholeFile(path), "line one\r\n3\r\n");

    // Cutting counts as writing: a handle opened with OF_READ gets -1 even for no bytes, and the
    // file keeps its 13 bytes.
    HFILE readOnly = Open(path, OF_READ);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(_lwrite(readOnly, buf, 0), -1);
    EXPECT_EQ(ReadWholeFile(path), "line one\r\n3\r\n");
}

TEST_F(FileFunctions, ReadOpensReadOnly) {
    std::string path = Path("in.txt");
    HFILE h = OpenHolding(path, "line\r\n", OF_READ);
    ASSERT_GE(h, 0);
    EXPECT_EQ(_lwrite(h, "x", 1), -1);
    char buf[16];
    // All 6 bytes are still to be read, so the refused write did not move the handle either.
    EXPECT_EQ(_lread(h, buf, sizeof buf), 6);
    EXPECT_EQ(ReadWholeFile(path), "line\r\n");
}

TEST_F(FileFunctions, ReadPastTheEndGivesZero) {
    std::string path = Path("short.txt");
    HFILE h = OpenHolding(path, "12345", OF_READ);
    ASSERT_GE(h, 0);
    char buf[10240];
    EXPECT_EQ(_lread(h, buf, sizeof buf), 5);
    EXPECT_EQ(_lread(h, buf, sizeof buf), 0);
    // A seek beyond the end is allowed and reports the position asked for, here 100 in a file of 5
    // bytes. The read there gives 0, as at the end, and not the -1 of a failure.
    EXPECT_EQ(_llseek(h, 100, 0), 100);
    EXPECT_EQ(_lread(h, buf, sizeof buf), 0);
}

TEST_F(FileFunctions, ExistProbesWithoutKeepingADescriptor) {
    std::string present = Path("here.txt");
    WriteWholeFile(present, "x");
    size_t before = OpenDescriptorCount();
    // Called directly and not through Open, because the result only says that the file is there.
    // The unchanged descriptor count shows that it leaves nothing to close.
    EXPECT_GE(OpenFile(present.c_str(), &ofs_, OF_EXIST), 0);
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(OpenFile(Path("absent.txt").c_str(), &ofs_, OF_EXIST), -1);
    EXPECT_EQ(ofs_.nErrCode, ENOENT);
    EXPECT_EQ(OpenDescriptorCount(), before);
    // A probe never creates the file.
    EXPECT_FALSE(std::filesystem::exists(Path("absent.txt")));
}

TEST_F(FileFunctions, MissingFileFailsWithoutAskingWhenNoPromptIsWanted) {
    ScriptedFrontEnd frontEnd;
    std::string path = Path("missing.txt");
    // The UINT casts give both list elements one type, which the loop over a braced list needs.
    for (UINT mode : {UINT(OF_READ), UINT(OF_READWRITE)}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Open(path, mode), -1);
        EXPECT_EQ(ofs_.nErrCode, ENOENT);
        // The record carries the path even when the open fails, so a caller can still name the
        // file.
        EXPECT_STREQ(ofs_.szPathName, path.c_str());
    }
    EXPECT_TRUE(frontEnd.prompts.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Only regular files open: anything else is refused at once (a FIFO is not
// waited on), nothing is asked, and the diagnostic names the file and what
// it is.
TEST_F(FileFunctions, OnlyRegularFilesOpen) {
    std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string socketPath = Path("socket");
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path that is too long for sun_path, and bind would then make the socket
    // under another name. The temporary directory's path has to be short enough to fit.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is what creates the socket's entry in the directory; no listen or connection is
    // needed for the test.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        const char* kind;
    } cases[] = {
        {dir_, "a directory"},
        {fifo, "a FIFO (named pipe)"},
        {"/dev/null", "a character device"},
        {"/dev/full", "a character device"},
        {socketPath, "a socket"},
    };
    ScriptedFrontEnd frontEnd;
    for (const auto& c : cases) {
        // The last mode asks for prompts and for creation, yet must be refused in the same way:
        // retrying cannot turn a device or a directory into a regular file. Five paths in four
        // modes make 20 refusals.
        for (UINT mode : {UINT(OF_READ), UINT(OF_READWRITE), UINT(OF_WRITE),
                          UINT(OF_CREATE | OF_PROMPT | OF_CANCEL)}) {
            SCOPED_TRACE(c.path + " mode " + std::to_string(mode));
            // Cleared for each open, so that the size of 1 checked below counts the message of
            // this open alone.
            frontEnd.diagnostics.clear();
            EXPECT_EQ(Open(c.path, mode), -1);
            EXPECT_EQ(ofs_.nErrCode, UINT(OF_ERR_NOT_REGULAR));
            ASSERT_EQ(frontEnd.diagnostics.size(), 1u);
            EXPECT_EQ(frontEnd.diagnostics[0],
                      "cannot open " + c.path + ": it is " + c.kind + ", not a regular file");
        }
    }
    EXPECT_TRUE(frontEnd.prompts.empty());
    close(sock);
}

// A file opened with OF_SHARE_EXCLUSIVE is held against every other such
// open, in this process or another, until its handle closes; a refused
// create leaves the holder's contents alone.
TEST_F(FileFunctions, ExclusiveOpenLocksTheFile) {
    ScriptedFrontEnd frontEnd;
    std::string path = Path("held.part");
    HFILE holder = Open(path, OF_CREATE | OF_SHARE_EXCLUSIVE);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(_lwrite(holder, "AB\r\n", 4), 4);

    // OF_CREATE normally cuts the file, so the lock has to be obtained before the cut. If the
    // order were reversed, the holder's 4 bytes would be gone although the open was refused.
    // OF_PROMPT does not lead to a question here.
    EXPECT_EQ(Open(path, OF_CREATE | OF_SHARE_EXCLUSIVE | OF_PROMPT | OF_CANCEL), -1);
    EXPECT_EQ(ofs_.nErrCode, UINT(OF_ERR_SHARING));
    EXPECT_EQ(ReadWholeFile(path), "AB\r\n");
    EXPECT_TRUE(frontEnd.prompts.empty());
    ASSERT_EQ(frontEnd.diagnostics.size(), 1u);
    EXPECT_EQ(frontEnd.diagnostics[0],
              path + " is locked: another copy of the program is writing into it");

    // Another process is refused the same way.
    int refused = RunInChild([&path] {
        OFSTRUCT ofs{};
        return OpenFile(path.c_str(), &ofs, OF_CREATE | OF_SHARE_EXCLUSIVE) == -1 ? 0 : 1;
    });
    EXPECT_EQ(refused, 0) << "the other process got the file";
    EXPECT_EQ(ReadWholeFile(path), "AB\r\n");

    // A plain open is not locked out, and a closed holder frees the file.
    HFILE reader = Open(path, OF_READ);
    EXPECT_GE(reader, 0);
    EXPECT_EQ(_lclose(holder), 0);
    // The reader is still open at this point, so this also shows that a plain handle does not
    // stand in the way of an exclusive one.
    HFILE next = Open(path, OF_CREATE | OF_SHARE_EXCLUSIVE);
    EXPECT_GE(next, 0);
    EXPECT_EQ(ReadWholeFile(path), "") << "a held create cuts the file";
}

TEST_F(FileFunctions, DeleteRemovesTheFile) {
    std::string path = Path("gone.txt");
    WriteWholeFile(path, "x");
    EXPECT_GE(Open(path, OF_DELETE), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The second delete finds no file and fails, so a missing file is not counted as deleted.
    EXPECT_EQ(Open(path, OF_DELETE), -1);
}

TEST_F(FileFunctions, ReplaceFilePutsTheNewFileInPlace) {
    const struct {
        const char* name;
        bool present;
    } cases[] = {{"over an existing file", true}, {"no file there yet", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = Path("target.txt");
        std::string part = Path("target.txt.part");
        // The first round leaves a target behind. Without this removal the second round would not
        // test a target that is missing.
        std::filesystem::remove(target);
        if (c.present) {
            WriteWholeFile(target, "old\r\n");
            // The target gets 0640 and the part file 0600, so the mode found afterwards tells
            // which of the two files it came from.
            chmod(target.c_str(), 0640);
        }
        WriteWholeFile(part, "new\r\n");
        chmod(part.c_str(), 0600);
        // The part file is kept open and locked during the replacement, so the replacement must
        // work while a writer still holds it.
        HFILE held = Open(part, OF_READWRITE | OF_SHARE_EXCLUSIVE);
        ASSERT_GE(held, 0);

        EXPECT_NE(ReplaceFile(target.c_str(), part.c_str()), 0);

        EXPECT_EQ(ReadWholeFile(target), "new\r\n");
        EXPECT_FALSE(std::filesystem::exists(part));
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // The new file takes over the permissions of the one it replaces. With nothing to replace,
        // it keeps its own 0600.
        EXPECT_EQ(st.st_mode & 0777, c.present ? 0640u : 0600u);
        // The handle still writes into the file, now under the target's name.
        EXPECT_EQ(_llseek(held, 0, 2), 5);
        EXPECT_EQ(_lwrite(held, "more", 4), 4);
        EXPECT_EQ(ReadWholeFile(target), "new\r\nmore");
        // The next round opens a part file of the same name exclusively, so this handle is closed
        // now and not left to TearDown.
        _lclose(held);
    }
}

TEST_F(FileFunctions, ReplaceFileLeavesWhatIsNotAFile) {
    std::string target = Path("adir");
    std::filesystem::create_directory(target);
    std::string part = Path("adir.part");
    WriteWholeFile(part, "new\r\n");
    // A directory is not replaced, and the part file must survive the refusal, since it holds the
    // only copy of the new contents.
    EXPECT_EQ(ReplaceFile(target.c_str(), part.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(ReadWholeFile(part), "new\r\n");
    // With no part file the call fails and must not leave an empty target behind.
    EXPECT_EQ(ReplaceFile(Path("x.txt").c_str(), Path("missing.part").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("x.txt")));
}

TEST_F(FileFunctions, AppendFileAddsToTheEnd) {
    std::string from = Path("lines.part");
    // 200000 bytes are far more than the 32767 that one _lread or _lwrite can report, so the copy
    // has to hold up beyond a single transfer of that size.
    std::string big(200000, 'q');
    WriteWholeFile(from, big);
    std::string to = Path("log.txt");
    WriteWholeFile(to, "old\r\n");
    EXPECT_NE(AppendFile(to.c_str(), from.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(to), "old\r\n" + big);
    // Unlike ReplaceFile, AppendFile leaves its source where it is and unchanged.
    EXPECT_EQ(ReadWholeFile(from), big);

    std::string fresh = Path("fresh.txt");
    EXPECT_NE(AppendFile(fresh.c_str(), from.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(fresh), big);
}

// An append that fails part way is undone: the target as it was, and no
// target at all when there was none.
TEST_F(FileFunctions, AppendFileThatFailsLeavesTheTargetAsItWas) {
    std::string from = Path("lines.part");
    WriteWholeFile(from, std::string(5000, 'q'));
    std::string to = Path("log.txt");
    WriteWholeFile(to, "old\r\n");
    std::string fresh = Path("fresh.txt");

    // The results are stored inside the block and judged after it, when the size limit no longer
    // applies to anything the checks write.
    BOOL appended = 0;
    BOOL created = 0;
    {
        // The target holds 5 bytes, so at most 995 of the 5000 fit before the limit of 1000 is
        // reached. Undoing that means going back to exactly 5 bytes; for the file that did not
        // exist, it means removing it.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.ok());
        appended = AppendFile(to.c_str(), from.c_str());
        created = AppendFile(fresh.c_str(), from.c_str());
    }

    EXPECT_EQ(appended, 0);
    EXPECT_EQ(ReadWholeFile(to), "old\r\n");
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // Here neither the source nor the target exists. The next call has a good source, but its
    // target is a directory.
    EXPECT_EQ(AppendFile(Path("adir").c_str(), Path("missing").c_str()), 0);
    std::filesystem::create_directory(Path("adir"));
    EXPECT_EQ(AppendFile(Path("adir").c_str(), from.c_str()), 0);
}

TEST_F(FileFunctions, LongPathIsCutInTheRecord) {
    std::string path = dir_ + "/" + std::string(PATH_MAX + 100, 'n');
    // A marker in a field next to the name's: it must still be there after the overlong path has
    // been copied into the record.
    ofs_.reserved[0] = 0x5A;
    EXPECT_EQ(Open(path, OF_READ), -1);
    // The name fills the whole field but for the last byte, which holds the terminator, so the
    // record always stays a proper string.
    EXPECT_EQ(std::strlen(ofs_.szPathName), sizeof ofs_.szPathName - 1);
    EXPECT_EQ(std::string(ofs_.szPathName), path.substr(0, sizeof ofs_.szPathName - 1));
    EXPECT_EQ(ofs_.reserved[0], 0x5A);
}

TEST_F(FileFunctions, HandlesNotOpenGiveMinusOne) {
    std::string path = Path("h.txt");
    WriteWholeFile(path, "abc");
    // Opened without the fixture's Open, because this test closes the handle itself and then goes
    // on using the stale number.
    HFILE closed = OpenFile(path.c_str(), &ofs_, OF_READ);
    ASSERT_GE(closed, 0);
    EXPECT_EQ(_lclose(closed), 0);
    char buf[4];
    // Covers the failure value itself, another negative number, one far above the handles given
    // out, and one that was good until it was closed.
    for (HFILE h : {HFILE(-1), HFILE(-2), HFILE(INT16_MAX), closed}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(_lread(h, buf, sizeof buf), -1);
        EXPECT_EQ(_lwrite(h, "x", 1), -1);
        EXPECT_EQ(_llseek(h, 0, 0), -1);
        EXPECT_EQ(_lclose(h), -1);
    }
}

TEST_F(FileFunctions, HandlesAreSmallAndTheLowestFreeOneIsReused) {
    std::string path = Path("r.txt");
    WriteWholeFile(path, "abc");
    HFILE a = Open(path, OF_READ);
    HFILE b = Open(path, OF_READ);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_LT(a, 64);
    EXPECT_LT(b, 64);
    EXPECT_EQ(_lclose(a), 0);
    // `b` is still open, so getting the number of `a` back shows that the freed place is taken
    // again before a new one is used.
    HFILE c = Open(path, OF_READ);
    EXPECT_EQ(c, a);
}

TEST_F(FileFunctions, DescriptorsCloseOnExec) {
    std::string path = Path("cloexec.txt");
    HFILE h = Open(path, OF_CREATE);
    ASSERT_GE(h, 0);
    // A handle is not taken to be a descriptor number. The descriptor behind it is looked up by
    // the file's path, which works only while a single handle has that file open.
    int fd = DescriptorOf(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(DescriptorOf(path), -1);
}

TEST_F(FileFunctions, SeekOrigins) {
    std::string path = Path("seek.txt");
    HFILE h = OpenHolding(path, "0123456789", OF_READ);
    ASSERT_GE(h, 0);
    // Origins are 0 for the start, 1 for the current position and 2 for the end. In the 10-byte
    // file the cases run 3, 3+2=5, 10-1=9, 10, 10-3=7. A position before the start and the unknown
    // origin 3 both give -1.
    struct Case {
        LONG offset;
        int16_t origin;
        LONG expected;
        char next;  // the byte read there, 0 for none
        // Each case starts where the one before it placed the file.
    } cases[] = {
        {3, 0, 3, '3'},  {2, 1, 5, '5'}, {-1, 2, 9, '9'}, {0, 2, 10, 0},
        {-3, 1, 7, '7'}, {-1, 0, -1, 0}, {0, 3, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " origin " << c.origin);
        LONG pos = _llseek(h, c.offset, c.origin);
        EXPECT_EQ(pos, c.expected);
        if (pos < 0) {
            continue;
        }
        // Set to 0 so that a read at the end, which stores nothing, still matches a `next` of 0.
        char byte = 0;
        int16_t n = _lread(h, &byte, 1);
        EXPECT_EQ(n, c.next != 0 ? 1 : 0);
        EXPECT_EQ(byte, c.next);
        // The read moved the handle on by one byte. Without going back, the second case would
        // count from 4 and land on 6 instead of 5.
        _llseek(h, pos, 0);
    }
}

// Where the handle stands is kept without asking the system: after every
// read, write, seek and cut it is where the descriptor stands, and a cut at
// it ends the file there.
TEST_F(FileFunctions, PositionFollowsEveryReadWriteAndSeek) {
    std::string path = Path("moves.txt");
    HFILE h = OpenHolding(path, "0123456789", OF_READWRITE);
    ASSERT_GE(h, 0);
    // Gives the test its own view of the kernel's file offset, to compare with the position the
    // handle reports.
    int fd = DescriptorOf(path);
    ASSERT_GE(fd, 0);
    enum Op { Read, Write, Seek, Cut };
    // The contents go from 0123456789 to 0123ABC789 with the first write and to 0123ABC7 with the
    // cut at 8. The second write makes it 0123ABC7ABCD, and the cut at 7 leaves 0123ABC. The read
    // of 10 at position 7 gets just 3 bytes, and the refused seek to -1 leaves the handle at 7.
    struct Case {
        Op op;
        int count;  // bytes to read or write, or the offset for Seek
        int16_t origin;
        LONG expected;  // where the handle stands afterwards
    } cases[] = {
        {Read, 4, 0, 4},  {Write, 3, 0, 7}, {Read, 10, 0, 10}, {Read, 5, 0, 10},
        {Seek, -2, 2, 8}, {Cut, 0, 0, 8},   {Write, 4, 0, 12}, {Seek, 5, 0, 5},
        {Seek, 2, 1, 7},  {Seek, -1, 0, 7}, {Cut, 0, 0, 7},    {Read, 1, 0, 7},
    };
    char buf[16] = "ABCD";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " count " << c.count);
        switch (c.op) {
            case Read:
                _lread(h, buf, (UINT)c.count);
                break;
            case Write:
                // Writes from a literal and not from `buf`, which the reads overwrite, so that the
                // final contents are known.
                _lwrite(h, "ABCD", (UINT)c.count);
                break;
            case Seek:
                _llseek(h, c.count, c.origin);
                break;
            case Cut:
                EXPECT_EQ(_lwrite(h, buf, 0), 0);
                break;
        }
        // An offset of 0 from the current position reports where the handle stands without moving
        // it.
        EXPECT_EQ(_llseek(h, 0, 1), c.expected);
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), c.expected);
    }
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadWholeFile(path), "0123ABC");
}

// A file that takes no byte more (the disk full, a size limit reached).
TEST_F(FileFunctions, WriteToAFullFileFails) {
    HFILE h = Open(Path("full.txt"), OF_CREATE);
    ASSERT_GE(h, 0);
    int16_t written = 0;
    {
        // The file is created before the limit is set, so only the write can fail. It must give -1
        // and not 0, since 0 is the result of a successful cut.
        FileSizeLimit none(0);
        ASSERT_TRUE(none.ok());
        written = _lwrite(h, "data\r\n", 6);
    }
    EXPECT_EQ(written, -1);
}

// A file-size limit stops the write part way: the count tells what got in.
TEST_F(FileFunctions, ShortWriteCountsWhatReachedTheFile) {
    std::string path = Path("limited.txt");
    HFILE h = Open(path, OF_CREATE);
    ASSERT_GE(h, 0);
    int16_t first = 0;
    int16_t second = 0;
    {
        // With room for 10 bytes, the first write gets in 10 of its 16 and reports 10. The second
        // starts at the limit, gets nothing in, and so reports a failure.
        FileSizeLimit small(10);
        ASSERT_TRUE(small.ok());
        first = _lwrite(h, "0123456789abcdef", 16);
        second = _lwrite(h, "more", 4);
    }
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(ReadWholeFile(path), "0123456789");
    // The handle stands after what got in, so a cut there keeps all of it.
    EXPECT_EQ(_llseek(h, 0, 1), 10);
    EXPECT_EQ(_lwrite(h, "", 0), 0);
    EXPECT_EQ(ReadWholeFile(path), "0123456789");
}

TEST_F(FileFunctions, LargeCountsStayWithinTheResult) {
    std::string path = Path("big.txt");
    HFILE h = Open(path, OF_CREATE);
    ASSERT_GE(h, 0);
    // 65535 is the largest 16-bit count. Returned unchanged in an int16_t it would read as -1 and
    // look like a failure, so the functions stop at 32767.
    std::vector<char> data(65535, 'z');
    int16_t written = _lwrite(h, data.data(), 65535);
    EXPECT_EQ(written, INT16_MAX);
    EXPECT_EQ(_llseek(h, 0, 0), 0);
    int16_t read = _lread(h, data.data(), 65535);
    EXPECT_EQ(read, INT16_MAX);
}

// One scripted conversation: what the user answers (true for retry, false for cancel), when the
// missing file turns up, and then the result and the number of questions expected.
struct PromptCase {
    const char* name;
    UINT mode;
    std::deque<bool> answers;
    size_t appearsOnAsk;  // the file (or its directory) appears at this ask, 0 never
    bool inMissingDir;
    bool opened;
    size_t asks;
};

TEST_F(FileFunctions, PromptAsksRetryOrCancel) {
    // A retry only helps when the file has appeared meanwhile; otherwise the same question comes
    // again, as with {true, true, false}, which makes 3 asks. An empty answer list still counts
    // one ask and ends as a cancel does.
    const PromptCase cases[] = {
        {"read, cancel", OF_READ | OF_PROMPT | OF_CANCEL, {false}, 0, false, false, 1},
        {"read, retry after it appears",
         OF_READ | OF_PROMPT | OF_CANCEL,
         {true},
         1,
         false,
         true,
         1},
        {"read, retry twice, cancel",
         OF_READ | OF_PROMPT | OF_CANCEL,
         {true, true, false},
         0,
         false,
         false,
         3},
        {"read, prompt without cancel", OF_READ | OF_PROMPT, {true}, 1, false, true, 1},
        {"read-write, retry", OF_READWRITE | OF_PROMPT, {true}, 1, false, true, 1},
        {"create, directory missing, cancel",
         OF_CREATE | OF_PROMPT | OF_CANCEL,
         {false},
         0,
         true,
         false,
         1},
        {"create, directory made, retry",
         OF_CREATE | OF_PROMPT | OF_CANCEL,
         {true},
         1,
         true,
         true,
         1},
        {"create, nobody to ask", OF_CREATE | OF_PROMPT | OF_CANCEL, {}, 0, true, false, 1},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sub = dir_ + "/sub";
        // The cases share one directory, so whatever an earlier one made is removed first;
        // otherwise the open would succeed without asking.
        std::filesystem::remove_all(sub);
        // OF_CREATE makes a missing file by itself, so the create cases need a missing directory
        // to fail at all.
        std::string path = c.inMissingDir ? sub + "/f.txt" : Path("f.txt");
        std::filesystem::remove(path);
        ScriptedFrontEnd frontEnd;
        frontEnd.retryAnswers = c.answers;
        // Runs while a question is pending, with that question already in `prompts`. So
        // appearsOnAsk 1 acts during the first ask, before the retry, and 0 never matches.
        frontEnd.beforeRetryAnswer = [&] {
            if (frontEnd.prompts.size() != c.appearsOnAsk) {
                return;
            }
            if (c.inMissingDir) {
                std::filesystem::create_directory(sub);
            } else {
                WriteWholeFile(path, "there now");
            }
        };
        HFILE h = Open(path, c.mode);
        EXPECT_EQ(h >= 0, c.opened);
        EXPECT_EQ(frontEnd.prompts.size(), c.asks);
        for (const std::string& text : frontEnd.prompts) {
            EXPECT_EQ(text, "retry: Cannot find file " + path + ".");
        }
        if (h >= 0) {
            EXPECT_EQ(_lclose(h), 0);
            // The handle was closed just above and was the only one listed, so TearDown has
            // nothing left to close from this case.
            opened_.clear();
        }
    }
}

TEST_F(FileFunctions, PromptIsNotAskedForAFileThatExists) {
    ScriptedFrontEnd frontEnd;
    std::string path = Path("present.txt");
    WriteWholeFile(path, "abc");
    EXPECT_GE(Open(path, OF_READ | OF_PROMPT | OF_CANCEL), 0);
    // The handle from the line above is still open. Neither open asked for exclusive sharing, so
    // the create goes through.
    EXPECT_GE(Open(path, OF_CREATE | OF_PROMPT | OF_CANCEL), 0);
    EXPECT_TRUE(frontEnd.prompts.empty());
}

TEST_F(FileFunctions, CreatePromptNamesOtherFailures) {
    ScriptedFrontEnd frontEnd;
    // A path through a regular file fails with ENOTDIR, not "cannot find".
    std::string blocker = Path("plain");
    WriteWholeFile(blocker, "");
    std::string path = blocker + "/f.txt";
    EXPECT_EQ(Open(path, OF_CREATE | OF_PROMPT | OF_CANCEL), -1);
    // No answers were scripted, so the open asks once and gives up.
    ASSERT_EQ(frontEnd.prompts.size(), 1u);
    EXPECT_EQ(frontEnd.prompts[0],
              "retry: Cannot create file " + path + ": " + std::strerror(ENOTDIR) + ".");
    EXPECT_EQ(ofs_.nErrCode, ENOTDIR);
}

TEST_F(FileFunctions, WindowsDirectoryIsTheSettingsDirectory) {
    // The environment belongs to the whole process, so the variable is unset at the end to keep it
    // from reaching other tests.
    setenv("TAVRO_DIR", dir_.c_str(), 1);
    char buffer[512];
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), dir_.size());
    EXPECT_EQ(std::string(buffer), dir_);
    char small[8] = "keep";
    // The path does not fit into 8 bytes. The result is 0 and the buffer stays as it was, with no
    // partial path in it.
    EXPECT_EQ(GetWindowsDirectory(small, sizeof small), 0);
    EXPECT_STREQ(small, "keep");
    // The returned length leaves out the terminator, but the buffer must have room for it: a path
    // of 20 characters is refused with a size of 20 and accepted with 21.
    EXPECT_EQ(GetWindowsDirectory(buffer, static_cast<UINT>(dir_.size())), 0);
    EXPECT_EQ(GetWindowsDirectory(buffer, static_cast<UINT>(dir_.size() + 1)), dir_.size());
    unsetenv("TAVRO_DIR");
}

}  // namespace

// The file a receive replaces: a name, or the file at the end of a chain of
// links (relative links from their own directory), even one not there yet;
// anything that is not a regular file is refused with the path and why.
class ResolveFileTargetTest : public FileFunctions {};

TEST_F(ResolveFileTargetTest, FollowsLinksToRegularFilesAndRefusesTheRest) {
    namespace fs = std::filesystem;
    WriteWholeFile(Path("file.txt"), "x");
    fs::create_directory(Path("sub"));
    WriteWholeFile(Path("sub/inner.txt"), "y");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("file.txt", Path("to-file"));
    fs::create_symlink("sub/inner.txt", Path("to-inner"));
    // A relative link counts from the directory it lies in, here `sub`. The result is joined but
    // not tidied up, which is why sub/../file.txt is expected below.
    fs::create_symlink("../file.txt", Path("sub/up"));
    // An absolute link to another link, so two steps are needed to reach file.txt.
    fs::create_symlink(Path("to-file"), Path("to-to-file"));
    // Nothing called new.txt exists; the link must still resolve, so that a file can be created at
    // its end.
    fs::create_symlink("new.txt", Path("to-new"));
    fs::create_symlink("sub", Path("to-dir"));
    fs::create_symlink("fifo", Path("to-fifo"));
    fs::create_symlink("/dev/null", Path("to-null"));
    // This chain ends at /proc/self/fd/1. The expected message names that entry and not what lies
    // behind it, so the test does not depend on where its output goes.
    fs::create_symlink("/dev/stdout", Path("to-stdout"));
    // Two links that point at each other never reach a file, so following them has to end with an
    // error.
    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
    struct Case {
        std::string path;
        std::string target;  // empty when refused
        std::string said;    // the diagnostic after "cannot open <path>: "
    };
    const Case cases[] = {
        {Path("file.txt"), Path("file.txt"), ""},
        {Path("absent.txt"), Path("absent.txt"), ""},
        {Path("to-file"), Path("file.txt"), ""},
        {Path("to-inner"), Path("sub/inner.txt"), ""},
        {Path("sub/up"), Path("sub/../file.txt"), ""},
        {Path("to-to-file"), Path("file.txt"), ""},
        {Path("to-new"), Path("new.txt"), ""},
        {Path("sub"), "", "it is a directory, not a regular file"},
        {Path("fifo"), "", "it is a FIFO (named pipe), not a regular file"},
        {Path("to-dir"), "", "it links to " + Path("sub") + ", a directory, not a regular file"},
        {Path("to-fifo"), "",
         "it links to " + Path("fifo") + ", a FIFO (named pipe), not a regular file"},
        {Path("to-null"), "", "it links to /dev/null, a character device, not a regular file"},
        {"/dev/stdout", "",
         "it links to /proc/self/fd/1, a process's open file, not a regular file"},
        {Path("to-stdout"), "",
         "it links to /proc/self/fd/1, a process's open file, not a regular file"},
        {Path("loop-a"), "", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedFrontEnd frontEnd;
        char target[PATH_MAX];
        // A value that no case expects, so a call that reports success without filling the buffer
        // fails the comparison.
        std::strcpy(target, "before");
        BOOL resolved = ResolveFileTarget(c.path.c_str(), target, sizeof target);
        // An empty `target` in the table marks a refusal, so success is expected exactly when it
        // is filled in.
        EXPECT_EQ(resolved != 0, !c.target.empty());
        if (!c.target.empty()) {
            EXPECT_EQ(std::string(target), c.target);
            EXPECT_TRUE(frontEnd.diagnostics.empty());
            continue;
        }
        ASSERT_EQ(frontEnd.diagnostics.size(), 1u);
        EXPECT_EQ(frontEnd.diagnostics[0], "cannot open " + c.path + ": " + c.said);
    }
    // A target that does not fit the buffer is refused, not cut.
    ScriptedFrontEnd frontEnd;
    char small[8];
    EXPECT_EQ(ResolveFileTarget(Path("to-file").c_str(), small, sizeof small), 0);
    ASSERT_EQ(frontEnd.diagnostics.size(), 1u);
    EXPECT_EQ(frontEnd.diagnostics[0], "cannot open " + Path("to-file") + ": it links to " +
                                           Path("file.txt") + ": File name too long");
}
