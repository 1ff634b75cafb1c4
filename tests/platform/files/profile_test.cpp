// The private-profile functions on real files: lookup, writes that keep the
// rest of the file, atomic replacement and where the files live.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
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

// Directory iteration gives names in no fixed order, so they are sorted before they are compared.
// The tests use the whole list to show that a write left nothing behind next to the settings file.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Saves an environment variable and puts it back at the end of a test.
class SavedEnv {
public:
    // Copies the value at once, because the pointer from getenv may go stale when the variable is
    // set again later.
    explicit SavedEnv(const char* name) : name_(name) {
        const char* value = getenv(name);
        if (value != nullptr) {
            value_ = value;
        }
    }
    // An empty optional means the variable was unset, which is not the same as set to an empty
    // string, so the two are put back differently.
    ~SavedEnv() {
        if (value_) {
            setenv(name_, value_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would put the variable back a second time, at a moment of its own, so copying is
    // ruled out.
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the fixture passes string
    // literals.
    const char* name_;
    std::optional<std::string> value_;
};

// The fixture gives each test an empty directory and points TAVRO_DIR at it, so that a bare file
// name such as vuk.ini lands there and not in the user's own settings. The environment is saved by
// the members, before SetUp changes it, and put back when they are destroyed, so a test may set or
// unset the three variables freely.
class Profile : public ::testing::Test {
protected:
    // A test is not run without its temporary directory, since its writes would then go to
    // whatever directory the environment names.
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        dir_ = temp_.path();
        setenv("TAVRO_DIR", dir_.c_str(), 1);
    }

    std::string Ini() const { return dir_ + "/vuk.ini"; }

    // Looks up one string and checks on the way that the returned count equals the length of the
    // text, without its terminator. The size must lie between 1 and 256: the local buffer holds no
    // more, and with 0 no terminator would be written for strlen to find.
    static std::string Get(const char* section, const char* key, const char* def = "dflt",
                           int16_t size = 64, const char* file = "vuk.ini") {
        char buffer[256];
        // The buffer starts full of X, so a terminator that is missing or in the wrong place shows
        // as a wrong length instead of being hidden by a zero that happened to be there.
        std::memset(buffer, 'X', sizeof buffer);
        int16_t n = GetPrivateProfileString(section, key, def, buffer, size, file);
        EXPECT_EQ(n, static_cast<int16_t>(std::strlen(buffer)));
        return buffer;
    }

    // These stand before the directory members because members are destroyed in reverse: the
    // temporary directory goes first, then the variables get their old values.
    SavedEnv tavroDir_{"TAVRO_DIR"};
    SavedEnv xdg_{"XDG_CONFIG_HOME"};
    SavedEnv home_{"HOME"};
    TempDir temp_{"tavro-profile"};
    std::string dir_;
};

TEST_F(Profile, RoundTripAndDefaults) {
    EXPECT_EQ(Get("tavro", "Settings", "com2:96,n,8,1"), "com2:96,n,8,1");
    // A null default counts as an empty string.
    EXPECT_EQ(Get("tavro", "Settings", nullptr), "");
    ASSERT_TRUE(WritePrivateProfileString("tavro", "Settings", "com1:19,E,7,2,", "vuk.ini"));
    ASSERT_TRUE(WritePrivateProfileString("tavro", "Position", "-4 0 640 480", "vuk.ini"));
    EXPECT_EQ(Get("tavro", "Settings"), "com1:19,E,7,2,");
    EXPECT_EQ(Get("tavro", "Position"), "-4 0 640 480");
    EXPECT_EQ(Get("tavro", "Missing"), "dflt");
    EXPECT_EQ(Get("other", "Settings"), "dflt");
    // A file that does not exist reads like one without the key.
    EXPECT_EQ(Get("tavro", "Settings", "dflt", 64, "absent.ini"), "dflt");
    // The first write makes the section and the second adds its key below the first, so the keys
    // stand in the order they were written. The trailing comma of the value is kept.
    EXPECT_EQ(ReadWholeFile(Ini()), "[tavro]\nSettings=com1:19,E,7,2,\nPosition=-4 0 640 480\n");
}

// The size counts the terminator, so a value of 40 characters needs 41: with 31 it is cut to 30,
// with 41 or more it is whole, and with 1 only the empty string fits.
TEST_F(Profile, ValueIsCutToTheBuffer) {
    ASSERT_TRUE(
        WritePrivateProfileString("tavro", "Long", std::string(40, 'v').c_str(), "vuk.ini"));
    struct Case {
        int16_t size;
        size_t expected;
    } cases[] = {{31, 30}, {41, 40}, {200, 40}, {2, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Get("tavro", "Long", "", c.size), std::string(c.expected, 'v'));
    }
    // With size 0 there is no room even for a terminator, so the buffer must stay as it was. The
    // function is called directly here because Get relies on a terminated result.
    char untouched[4] = "abc";
    EXPECT_EQ(GetPrivateProfileString("tavro", "Long", "", untouched, 0, "vuk.ini"), 0);
    EXPECT_STREQ(untouched, "abc");
    // The default is cut by the same rule as a stored value: 5 bytes hold "defa" and the
    // terminator.
    EXPECT_EQ(Get("tavro", "Missing", "default text", 5), "defa");
}

// The file mixes case, blanks around names and values, a tab, and both kinds of line end; none of
// these may show in the result. Blanks inside a value, as in "1 2 3 4", do count.
TEST_F(Profile, LookupIgnoresCaseAndBlanks) {
    WriteWholeFile(Ini(),
                   "; settings\n"
                   "[ TaVrO ]\r\n"
                   "  POSITION =  1 2 3 4  \r\n"
                   "\tsettings\t=com3:12,O,7,1\n"
                   "empty=\n");
    EXPECT_EQ(Get("tavro", "Position"), "1 2 3 4");
    EXPECT_EQ(Get("TAVRO", "SETTINGS"), "com3:12,O,7,1");
    EXPECT_EQ(Get("tavro", "empty"), "");
    // A comment line cannot be reached as a key, even when asked for by its own text.
    EXPECT_EQ(Get("tavro", "; settings"), "dflt");
}

// The key stands before the first header and in another section, but not in [tavro]; finding 9 9 9
// 9 or 8 8 8 8 for [tavro] would mean that section borders are ignored.
TEST_F(Profile, KeysBeforeAnySectionOrInOtherSectionsAreNotSeen) {
    WriteWholeFile(Ini(), "Position=9 9 9 9\n[ports]\nPosition=8 8 8 8\n[tavro]\nx=1\n");
    EXPECT_EQ(Get("tavro", "Position"), "dflt");
    EXPECT_EQ(Get("ports", "Position"), "8 8 8 8");
}

// One write and the exact file text before and after it. A null value deletes the key, and a null
// key deletes the whole section.
struct EditCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// The whole file is compared, so a lost comment, an extra blank line or a changed line end fails
// the case. When a section is deleted, the comments below its header go with it up to the next
// header: "; mine" goes and "; top" stays. A last line without a line end gets one before a new
// section is added, so the header cannot run on from it.
TEST_F(Profile, WritingKeepsEveryOtherLine) {
    const EditCase cases[] = {
        {"new file", nullptr, "tavro", "Settings", "com2:96,N,8,1",
         "[tavro]\nSettings=com2:96,N,8,1\n"},
        {"replace in place",
         "; my settings\n[ports]\ncom1=/dev/ttyUSB0\n\n[tavro]\n# placement\nPosition=1 2 3 "
         "4\nSettings=old\nExtra=keep\n",
         "tavro", "Settings", "com1:19,E,7,2,",
         "; my settings\n[ports]\ncom1=/dev/ttyUSB0\n\n[tavro]\n# placement\nPosition=1 2 3 "
         "4\nSettings=com1:19,E,7,2,\nExtra=keep\n"},
        {"replace keeps the spelling and blanks before the value", "[TAVRO]\n  settings =  old  \n",
         "tavro", "Settings", "new", "[TAVRO]\n  settings =  new\n"},
        {"missing key goes at the end of its section, before blanks and comments",
         "[tavro]\nPosition=1 2 3 4\n\n; next\n[ports]\ncom1=/dev/x\n", "tavro", "Settings", "s",
         "[tavro]\nPosition=1 2 3 4\nSettings=s\n\n; next\n[ports]\ncom1=/dev/x\n"},
        {"missing key in an empty section", "[tavro]\n[ports]\n", "tavro", "Settings", "s",
         "[tavro]\nSettings=s\n[ports]\n"},
        {"missing section goes at the end", "[ports]\ncom1=/dev/x", "tavro", "Settings", "s",
         "[ports]\ncom1=/dev/x\n\n[tavro]\nSettings=s\n"},
        {"missing section after a blank line", "[ports]\ncom1=/dev/x\n\n", "tavro", "Position", "p",
         "[ports]\ncom1=/dev/x\n\n[tavro]\nPosition=p\n"},
        {"delete a key", "[tavro]\nPosition=1\nSettings=2\n[x]\nSettings=3\n", "tavro", "settings",
         nullptr, "[tavro]\nPosition=1\n[x]\nSettings=3\n"},
        {"delete a section", "; top\n[tavro]\nPosition=1\n; mine\n[ports]\ncom1=a\n", "tavro",
         nullptr, nullptr, "; top\n[ports]\ncom1=a\n"},
        {"line ends CR LF are kept", "[tavro]\r\nPosition=1\r\n", "tavro", "Settings", "s",
         "[tavro]\r\nPosition=1\r\nSettings=s\r\n"},
        {"replace on a CR LF line", "[tavro]\r\nPosition=1\r\n", "tavro", "Position", "2",
         "[tavro]\r\nPosition=2\r\n"},
        {"empty value", "[tavro]\nPosition=1\n", "tavro", "Position", "", "[tavro]\nPosition=\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the file of the one before, which the "new file" case depends
        // on.
        std::filesystem::remove(Ini());
        if (c.before != nullptr) {
            WriteWholeFile(Ini(), c.before);
        }
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "vuk.ini"));
        EXPECT_EQ(ReadWholeFile(Ini()), c.after);
    }
}

// Deleting something absent counts as success, since the wanted state already holds, and it must
// not create a file just to record that.
TEST_F(Profile, DeletingWhatIsNotThereChangesNothing) {
    EXPECT_TRUE(WritePrivateProfileString("tavro", "Position", nullptr, "vuk.ini"));
    EXPECT_TRUE(WritePrivateProfileString("tavro", nullptr, nullptr, "vuk.ini"));
    EXPECT_FALSE(std::filesystem::exists(Ini()));
    WriteWholeFile(Ini(), "[ports]\ncom1=a\n");
    EXPECT_TRUE(WritePrivateProfileString("tavro", "Position", nullptr, "vuk.ini"));
    EXPECT_EQ(ReadWholeFile(Ini()), "[ports]\ncom1=a\n");
}

// Text is refused if it would read back as something else. The value "1\r\n[evil]\r\nx=1" would
// become three lines and open a section of its own; a key "a=b" would read back as key a with
// value b; and ";x" would be a comment. A refused write must leave the file byte for byte as it
// was.
TEST_F(Profile, LineBreaksAndBrokenNamesAreRefused) {
    const std::string before = "[tavro]\nPosition=1 2 3 4\n";
    WriteWholeFile(Ini(), before);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"tavro", "Position", "1\r\n[evil]\r\nx=1"},
        {"tavro", "Position", "1\n2"},
        {"tavro", "Position", "1\r2"},
        {"tavro", "Pos\nition", "1"},
        {"tav\nro", "Position", "1"},
        {"tav]ro", "Position", "1"},
        {"  ", "Position", "1"},
        {"tavro", "a=b", "1"},
        {"tavro", "[x]", "1"},
        {"tavro", ";x", "1"},
        {"tavro", " ", "1"},
        {nullptr, "Position", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.section ? c.section : "(null)") << " / " << c.key << " / " << c.value);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "vuk.ini"));
        EXPECT_EQ(ReadWholeFile(Ini()), before);
    }
    // Without a file name there is nothing to write to, so the call fails.
    EXPECT_FALSE(WritePrivateProfileString("tavro", "Position", "1", nullptr));
}

TEST_F(Profile, FileNameWithASlashIsUsedAsGiven) {
    std::string other = dir_ + "/elsewhere";
    std::filesystem::create_directory(other);
    std::string path = other + "/mine.ini";
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", path.c_str()));
    EXPECT_EQ(ReadWholeFile(path), "[s]\nk=v\n");
    EXPECT_EQ(Get("s", "k", "", 64, path.c_str()), "v");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/mine.ini"));
    // A directory that is named, not the settings directory, is not made.
    std::string missing = dir_ + "/nodir/mine.ini";
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/nodir"));
}

// The file is replaced by a new one, which would otherwise get its mode from the umask. Mode 0640
// differs from the 0644 that the common umask 022 gives, so a mode that was not carried over
// shows.
TEST_F(Profile, ReplacementKeepsPermissionsAndLeavesNoTemporary) {
    WriteWholeFile(Ini(), "[tavro]\nPosition=1\n");
    ASSERT_EQ(chmod(Ini().c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("tavro", "Position", "2", "vuk.ini"));
    struct stat st {};
    ASSERT_EQ(stat(Ini().c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions with set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"vuk.ini"});
}

// Renaming a new file over the link would turn it into a plain file and leave real.ini with the
// old value, so the write has to go to the link's target.
TEST_F(Profile, ASymbolicLinkStaysALink) {
    std::string real = dir_ + "/real.ini";
    WriteWholeFile(real, "[tavro]\nPosition=1\n");
    ASSERT_EQ(symlink(real.c_str(), Ini().c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("tavro", "Position", "2", "vuk.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
    EXPECT_EQ(ReadWholeFile(real), "[tavro]\nPosition=2\n");
}

// A write that cannot finish (here: the file-size limit, as on a full disk)
// leaves the old file whole and removes its temporary file.
TEST_F(Profile, FailedWriteLeavesTheOldFile) {
    const std::string before = "[tavro]\nPosition=1 2 3 4\n";
    WriteWholeFile(Ini(), before);
    // Starts as success, so that only the call itself can make the check below pass.
    BOOL result = 1;
    {
        // Eight bytes hold "[tavro]\n" and no more, so the write breaks off partway. The limit
        // lives only inside this block, and the checks run after it has ended.
        FileSizeLimit small(8);
        ASSERT_TRUE(small.ok());
        result = WritePrivateProfileString("tavro", "Settings", "com2:96,N,8,1", "vuk.ini");
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(ReadWholeFile(Ini()), before);
    EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"vuk.ini"});
}

// In a child: gives up root (which may read and write any file) for the
// user nobody; false when that fails.
bool DropRoot() {
    // The group goes first, because a process that has given up root may no longer change its
    // group. A process that is not root has nothing to give up and succeeds at once.
    return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
}

// Runs the write as an unprivileged user when the tests run as root, since
// root may write into any directory.
int WriteWithoutPrivilege(const char* key, const char* value) {
    // A child is used because giving up root cannot be undone in the test process. Its result is 0
    // for a refused write, 1 for one that went through and 2 when root could not be given up, so a
    // failed set-up is not taken for a refusal.
    return RunInChild([&] {
        if (!DropRoot()) {
            return 2;
        }
        return WritePrivateProfileString("tavro", key, value, "vuk.ini") ? 1 : 0;
    });
}

// A write the user may not make fails and leaves the file as it was: into a
// directory they may not write, or over a file they may not read (whose
// other lines would be lost).
TEST_F(Profile, AWriteWithoutPermissionFailsAndLeavesTheFile) {
    // Each case blocks one thing only. In the first the file is open to all and just the directory
    // refuses new entries; in the second the directory is open to all and just reading the file is
    // refused.
    const struct {
        const char* name;
        std::string before;
        mode_t fileMode;
        mode_t dirMode;
    } cases[] = {
        {"a read-only directory", "[tavro]\nPosition=1 2 3 4\n", 0666, 0555},
        {"a file that cannot be read", "[ports]\ncom1=/dev/ttyUSB0\n", 0200, 0777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(Ini(), c.before);
        ASSERT_EQ(chmod(Ini().c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(dir_.c_str(), c.dirMode), 0);
        EXPECT_EQ(WriteWithoutPrivilege("Position", "5 6 7 8"), 0);
        // Access is given back before the checks, so that the file can be read here and rewritten
        // by the next case, and the directory can be cleared away at the end.
        chmod(dir_.c_str(), 0700);
        chmod(Ini().c_str(), 0600);
        EXPECT_EQ(ReadWholeFile(Ini()), c.before);
        EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"vuk.ini"});
    }
}

// A settings file that exists but cannot be read whole: the program gets
// the defaults, hears once why, and the file is never written over.
TEST_F(Profile, AnUnreadableFileGivesTheDefaultsSaysWhyAndIsNeverWritten) {
    // The ways to put something unreadable at the path of the settings file. The same value later
    // selects how to check that it is still there.
    enum class Make { NoPermission, Directory, LinkLoop, Fifo, TooLarge };
    const struct {
        const char* name;
        Make make;
        const char* reason;
    } cases[] = {
        {"no permission to read", Make::NoPermission, "Permission denied"},
        {"a directory", Make::Directory, "it is a directory"},
        {"a symbolic link loop", Make::LinkLoop, "Too many levels of symbolic links"},
        {"a FIFO", Make::Fifo, "it is a FIFO (named pipe)"},
        {"over 1 MB", Make::TooLarge, "it is larger than 1 MB"},
    };
    // A valid setting comes first and the excess after it, so a reader that stopped at the limit
    // and used what it had would return 1 2 3 4 instead of the default.
    const std::string large = "[tavro]\nPosition=1 2 3 4\n" + std::string(1024 * 1024, ';') + "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry left by the case before may be a directory or a link, not only a file. A link
        // is removed itself, without being followed.
        std::filesystem::remove_all(Ini());
        switch (c.make) {
            case Make::NoPermission:
                WriteWholeFile(Ini(), "[tavro]\nPosition=1 2 3 4\n");
                ASSERT_EQ(chmod(Ini().c_str(), 0200), 0);
                // The unprivileged child may create files in the directory, so a write that is
                // refused is refused because of the file.
                ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
                break;
            case Make::Directory:
                ASSERT_TRUE(std::filesystem::create_directory(Ini()));
                break;
            case Make::LinkLoop:
                // The link names itself, so following it has no end and fails with the loop error.
                ASSERT_EQ(symlink("vuk.ini", Ini().c_str()), 0);
                break;
            case Make::Fifo:
                // Nobody writes to this FIFO, so a plain blocking open for reading would hang the
                // test.
                ASSERT_EQ(mkfifo(Ini().c_str(), 0600), 0);
                break;
            case Make::TooLarge:
                WriteWholeFile(Ini(), large);
                break;
        }
        const std::string expected = "settings file " + Ini() + " cannot be read (" + c.reason +
                                     "); using the defaults, and it will not be written";
        // In a child: without privilege (root reads any file), and with its
        // own note of what was reported. Each failed check has its code.
        int result = RunInChild([&] {
            if (c.make == Make::NoPermission && !DropRoot()) {
                return 10;
            }
            // Must exist before the first look-up, because it gathers the diagnostics and the one
            // expected here is raised by reading the file.
            ScriptedFrontEnd frontEnd;
            if (Get("tavro", "Position", "20 20 400 300") != "20 20 400 300") {
                return 11;
            }
            if (Get("ports", "com1", "") != "") {
                return 12;
            }
            if (WritePrivateProfileString("tavro", "Position", "5 6 7 8", "vuk.ini") != 0) {
                return 13;
            }
            // Two look-ups and a write all met the unreadable file, yet exactly one message may
            // have come out of them.
            if (frontEnd.diagnostics != std::vector<std::string>{expected}) {
                for (const std::string& d : frontEnd.diagnostics) {
                    std::fprintf(stderr, "diagnostic: %s\n", d.c_str());
                }
                return 14;
            }
            return 0;
        });
        EXPECT_EQ(result, 0) << "expected the one diagnostic: " << expected;
        chmod(dir_.c_str(), 0700);
        struct stat st {};
        // lstat looks at the entry itself; stat would follow the link loop and fail.
        ASSERT_EQ(lstat(Ini().c_str(), &st), 0) << "the file went";
        switch (c.make) {
            case Make::NoPermission:
                chmod(Ini().c_str(), 0600);
                EXPECT_EQ(ReadWholeFile(Ini()), "[tavro]\nPosition=1 2 3 4\n");
                break;
            case Make::Directory:
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                break;
            case Make::LinkLoop:
                EXPECT_TRUE(S_ISLNK(st.st_mode));
                break;
            case Make::Fifo:
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
                break;
            case Make::TooLarge:
                // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of text
                // twice.
                EXPECT_TRUE(ReadWholeFile(Ini()) == large);
                break;
        }
        EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"vuk.ini"});
    }
}

// Lines that are not text (binary garbage) are named once, read as nothing
// and kept by a write; a line that is merely no setting is no news.
TEST_F(Profile, LinesThatAreNotTextAreNamedOnceAndKept) {
    // The lengths are given because the text holds zero bytes, at which a plain literal would end.
    // The first literal is split after \x7f, since the E that follows would be read as another hex
    // digit. The pieces make two lines and one line, so garbage before and after the section gives
    // the 6 lines of the expected message.
    const std::string garbage = std::string(
                                    "\x7f"
                                    "ELF\x02\x01\x01\0\0\n\x01\x02\x03\n",
                                    14) +
                                std::string("\xff\xfe\x1b[2J\n", 7);
    const struct {
        const char* name;
        std::string contents;
        std::string said;  // empty: nothing
    } cases[] = {
        {"binary garbage around a section", garbage + "[tavro]\nPosition=1 2 3 4\n" + garbage,
         " is not text: 6 unreadable lines were kept as they are"},
        {"one binary line", "[tavro]\nPosition=1 2 3 4\n\x01\x02\r\n",
         " is not text: 1 unreadable line was kept as it is"},
        {"a stray line of text", "[tavro]\nPosition=1 2 3 4\nhello there\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(Ini(), c.contents);
        std::vector<std::string> expected;
        if (!c.said.empty()) {
            expected.push_back("settings file " + Ini() + c.said);
        }
        // Each case runs in a child of its own, so what was reported for one case cannot silence
        // the message of the next.
        int result = RunInChild([&] {
            ScriptedFrontEnd frontEnd;
            if (Get("tavro", "Position") != "1 2 3 4") {
                return 11;
            }
            if (WritePrivateProfileString("tavro", "Position", "5 6 7 8", "vuk.ini") != 1) {
                return 12;
            }
            // The file is read again after the write, with the garbage still in it, and must not
            // bring a second message.
            if (Get("tavro", "Position") != "5 6 7 8") {
                return 13;
            }
            if (frontEnd.diagnostics != expected) {
                for (const std::string& d : frontEnd.diagnostics) {
                    std::fprintf(stderr, "diagnostic: %s\n", d.c_str());
                }
                return 14;
            }
            return 0;
        });
        EXPECT_EQ(result, 0);
        std::string kept = c.contents;
        // The value is the only difference allowed: the expected text is the original with these 7
        // characters exchanged for 7 others.
        kept.replace(kept.find("1 2 3 4"), 7, "5 6 7 8");
        EXPECT_TRUE(ReadWholeFile(Ini()) == kept) << "the other lines are kept as they were";
    }
}

// The three variables that decide the directory, and the path they must lead to.
struct DirCase {
    const char* name;
    const char* tavroDir;  // nullptr: unset
    const char* xdg;
    const char* home;
    const char* expected;
};

// TAVRO_DIR is taken as it is, less trailing slashes; the other two get a tavro directory below
// them. An empty variable counts as unset, and a relative XDG_CONFIG_HOME is passed over for HOME,
// so "conf" with /h gives /h/.config/tavro.
TEST_F(Profile, SettingsDirectoryResolution) {
    const DirCase cases[] = {
        {"TAVRO_DIR first", "/t/dir", "/x", "/h", "/t/dir"},
        {"TAVRO_DIR trailing slash", "/t/dir//", "/x", "/h", "/t/dir"},
        {"empty TAVRO_DIR is unset", "", "/x", "/h", "/x/tavro"},
        {"XDG_CONFIG_HOME", nullptr, "/x/conf", "/h", "/x/conf/tavro"},
        {"XDG_CONFIG_HOME trailing slash", nullptr, "/x/conf/", "/h", "/x/conf/tavro"},
        {"relative XDG_CONFIG_HOME is ignored", nullptr, "conf", "/h", "/h/.config/tavro"},
        {"empty XDG_CONFIG_HOME", nullptr, "", "/h", "/h/.config/tavro"},
        {"HOME", nullptr, nullptr, "/home/u", "/home/u/.config/tavro"},
    };
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case states all three variables, and a null must unset its one, or the value from
        // the case before would still decide the result.
        auto set = [](const char* name, const char* value) {
            if (value == nullptr) {
                unsetenv(name);
            } else {
                setenv(name, value, 1);
            }
        };
        set("TAVRO_DIR", c.tavroDir);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_STREQ(platform::SettingsDirectory(), c.expected);
    }
}

// Neither a look-up nor the deletion of a missing key may create directories; the first real write
// makes the whole path.
TEST_F(Profile, DirectoryIsMadeOnlyWhenFirstWritten) {
    std::string base = dir_ + "/home";
    // Both variables rank above HOME, and SetUp has set the first, so they must go before HOME can
    // decide.
    unsetenv("TAVRO_DIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", base.c_str(), 1);
    std::string settings = base + "/.config/tavro";
    EXPECT_EQ(Get("tavro", "Position", "20 20 400 300"), "20 20 400 300");
    EXPECT_TRUE(WritePrivateProfileString("tavro", "Position", nullptr, "vuk.ini"));
    EXPECT_FALSE(std::filesystem::exists(base));
    // A fixed umask makes the mode of the new file predictable: 0666 less 022 is 0644. It is put
    // back before the assertion, which could leave the test early.
    mode_t old = umask(022);
    BOOL written = WritePrivateProfileString("tavro", "Position", "1 2 3 4", "vuk.ini");
    umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadWholeFile(settings + "/vuk.ini"), "[tavro]\nPosition=1 2 3 4\n");
    struct stat st {};
    ASSERT_EQ(stat(settings.c_str(), &st), 0);
    // The settings directory is open to its owner alone, which is stricter than the umask asks
    // for.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((settings + "/vuk.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Get("tavro", "Position"), "1 2 3 4");
}

// None of a, b and tavro exists yet, so one write has to make all three levels.
TEST_F(Profile, TavroDirIsMadeWithItsParents) {
    std::string nested = dir_ + "/a/b/tavro";
    setenv("TAVRO_DIR", nested.c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileString("tavro", "Settings", "com1:96,N,8,1", "vuk.ini"));
    EXPECT_EQ(ReadWholeFile(nested + "/vuk.ini"), "[tavro]\nSettings=com1:96,N,8,1\n");
}

// The parent of the wanted directory is a plain file, which stops even root from making it, so the
// test needs no change of user. The write fails, while a look-up just gives the default.
TEST_F(Profile, DirectoryThatCannotBeMadeFailsTheWrite) {
    std::string blocker = dir_ + "/file";
    WriteWholeFile(blocker, "");
    setenv("TAVRO_DIR", (blocker + "/tavro").c_str(), 1);
    EXPECT_FALSE(WritePrivateProfileString("tavro", "Settings", "x", "vuk.ini"));
    EXPECT_EQ(Get("tavro", "Settings"), "dflt");
}

}  // namespace
