// The Open and Save dialog of the window tree, run by GetOpenFileName and
// GetSaveFileName on a front-end that shows dialogs, on a small folder:
// what it lists under each filter, moving by typed folders and the folder
// list, the record's rules (default extension, overwrite question, where
// the next dialog starts), names with any bytes, and folders and names it
// must refuse. The test's steps run inside the dialog's own loop, each one
// after the dialog has finished reading its folder.
#include "platform/winsys/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/fakes/driven_clock.h"
#include "tests/platform/winsys/window_test_support.h"
#include "tests/support/file_record.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"

namespace {

constexpr UINT kStep = WM_USER + 500;
constexpr UINT kProbe = WM_USER + 501;  // counts whether the folder is still being read

class FileDialogTest : public TopLevelTest {
protected:
    void SetUp() override {
        TopLevelTest::SetUp();
        ASSERT_TRUE(dir.ok());
        for (const char* name : {"notes.txt", "README.TXT", "data.Txt", "image.png", ".hidden.txt",
                                 "with blank.txt", "-dash.txt", "\xc3\xbcn\xc3\xaf.txt"}) {
            WriteWholeFile(dir / name, "x\r\n");
        }
        for (const char* name : {"sub", "Other", ".git"}) {
            ASSERT_EQ(mkdir((dir / name).c_str(), 0755), 0);
        }
        WriteWholeFile(dir / "sub" / "inner.txt", "y\r\n");
        folder = dir.path();
        fe.canShowDialogs = true;
        ofn = FileRecord(main, path, title, folder);
        g_hook = [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (hwnd == main && msg == kStep) {
                RunStep(wParam);
                return 0;
            }
            if (hwnd == main && msg == kProbe) {
                probesWhileReading += Status().rfind("Reading", 0) == 0 ? 1 : 0;
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        };
    }

    // Runs the dialog with the steps; each step sees the dialog with its
    // folder read, and what it posts happens before the next step.
    BOOL Run(bool save, std::vector<std::function<void()>> script) {
        steps.assign(script.begin(), script.end());
        PostMessage(main, kStep, ++runs, 0);
        BOOL chosen = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
        EXPECT_TRUE(steps.empty()) << steps.size() << " steps not run";
        return chosen;
    }
    // A step message of an earlier run (its dialog ended first) is ignored.
    void RunStep(WPARAM run) {
        if (run != runs || Dialog() == 0) {
            return;
        }
        if (Status().rfind("Reading", 0) == 0) {
            PostMessage(main, kStep, runs, 0);  // still reading the folder
            return;
        }
        if (steps.empty()) {
            ADD_FAILURE() << "the dialog is still open after the last step";
            EndDialog(Dialog(), IDCANCEL);
            return;
        }
        std::function<void()> step = steps.front();
        steps.pop_front();
        step();
        PostMessage(main, kStep, runs, 0);
    }

    HWND Dialog() {
        for (HWND h : platform::AllWindows()) {
            platform::WindowView v;
            if (platform::ViewWindow(h, &v) && v.isDialog && v.onScreen) {
                return h;
            }
        }
        return 0;
    }
    HWND Item(int16_t id) { return GetDlgItem(Dialog(), id); }
    std::string Text(int16_t id) {
        platform::WindowView v;
        platform::ViewWindow(Item(id), &v);
        return v.text;
    }
    std::string Status() { return Text(platform::kFileStatusId); }
    // Whether the folder line shows `path`, whole or its end after "...".
    ::testing::AssertionResult ShowsFolder(const std::string& want) {
        std::string shown = Text(platform::kFolderTextId);
        bool tail =
            shown.rfind("...", 0) == 0 && shown.size() > 3 && want.size() >= shown.size() - 3 &&
            want.compare(want.size() - (shown.size() - 3), std::string::npos, shown.substr(3)) == 0;
        if (shown == want || tail) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the folder line shows \"" << shown << "\", not " << want;
    }
    std::string Name() {
        platform::EditView v;
        platform::ViewEdit(Item(platform::kFileNameId), &v);
        return v.text.bytes();
    }
    std::vector<std::string> Shown(int16_t id) {
        platform::ListBoxView v;
        platform::ViewListBox(Item(id), &v);
        return v.shown;
    }
    std::string Title() {
        platform::WindowView v;
        platform::ViewWindow(Dialog(), &v);
        return v.text;
    }
    // Keys and text as the user types them, to the focus, through the
    // dialog's keyboard.
    void Key(WPARAM vk, LPARAM mods = 0) { PostMessage(GetFocus(), WM_KEYDOWN, vk, mods); }
    void Type(const std::string& text) {
        SetFocus(Item(platform::kFileNameId));
        SendMessage(Item(platform::kFileNameId), EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        for (char c : text) {
            PostMessage(Item(platform::kFileNameId), WM_CHAR, static_cast<unsigned char>(c), 0);
        }
    }
    void Enter(const std::string& text) {
        Type(text);
        Key(VK_RETURN);
    }
    // The row of a list that shows `item`, clicked twice.
    void DoubleClick(int16_t id, const std::string& item) {
        std::vector<std::string> shown = Shown(id);
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == item) {
                LPARAM at = MAKELPARAM(2, static_cast<int16_t>(i * platform::kCellHeight + 1));
                PostMessage(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, at);
                PostMessage(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, at);
                return;
            }
        }
        ADD_FAILURE() << item << " is not shown";
    }

    TempDir dir{"tavro-file-dialog"};
    std::string folder;
    char path[4096] = "";
    char title[256] = "";
    OPENFILENAME ofn{};
    std::deque<std::function<void()>> steps;
    int probesWhileReading = 0;
    WPARAM runs = 0;
    DrivenClock clock;  // the two clicks of a double click come at one tick
};

const std::vector<std::string> kTopFolders = {"..", "~ (home folder)", "/ (top folder)"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FileDialogTest, ListsTheFilesEachFilterMatchesAndTheFolders) {
    const std::vector<std::string> text = {"-dash.txt",  "data.Txt",       "notes.txt",
                                           "README.TXT", "with blank.txt", "\xc3\xbcn\xc3\xaf.txt"};
    const std::vector<std::string> all = {"-dash.txt",
                                          "data.Txt",
                                          "image.png",
                                          "notes.txt",
                                          "README.TXT",
                                          "with blank.txt",
                                          "\xc3\xbcn\xc3\xaf.txt"};
    ofn.lpstrTitle = "File to Transmit";
    EXPECT_EQ(
        Run(false,
            {[&] {
                 EXPECT_EQ(Title(), "File to Transmit");
                 EXPECT_TRUE(ShowsFolder(folder));
                 EXPECT_EQ(Shown(platform::kFileListId), text) << "Text Files";
                 EXPECT_EQ(Shown(platform::kFolderListId), With(kTopFolders, {"Other", "sub"}));
                 // The user picks the second filter.
                 SetFocus(Item(platform::kFilterId));
                 Key(VK_DOWN);
             },
             [&] {
                 EXPECT_EQ(Shown(platform::kFileListId), all) << "All Files";
                 Key(VK_ESCAPE);
             }}),
        0);
    // Cancelled: the record keeps what it had.
    EXPECT_STREQ(path, "");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

TEST_F(FileDialogTest, TypedFoldersAndTheFolderListMoveTheDialog) {
    std::string home = getenv("HOME") ? getenv("HOME") : "/";
    char resolved[4096];
    std::string homeFolder = realpath(home.c_str(), resolved) ? resolved : home;
    EXPECT_EQ(Run(false, {[&] { Enter("sub"); },
                          [&] {
                              EXPECT_TRUE(ShowsFolder(folder + "/sub"));
                              EXPECT_EQ(Shown(platform::kFileListId),
                                        std::vector<std::string>{"inner.txt"});
                              EXPECT_EQ(Name(), "");
                              DoubleClick(platform::kFolderListId, "..");
                          },
                          [&] {
                              EXPECT_TRUE(ShowsFolder(folder));
                              Enter(folder + "/Other");
                          },
                          [&] {
                              EXPECT_TRUE(ShowsFolder(folder + "/Other"));
                              Enter("~");
                          },
                          [&] {
                              EXPECT_TRUE(ShowsFolder(homeFolder));
                              Enter("/");
                          },
                          [&] {
                              EXPECT_TRUE(ShowsFolder("/"));
                              EXPECT_EQ(Shown(platform::kFolderListId).at(0),
                                        "~ (home folder)");  // no ".." at the top
                              // A folder and a pattern: there, listed by it.
                              Enter(folder + "/*.PNG");
                          },
                          [&] {
                              EXPECT_TRUE(ShowsFolder(folder));
                              EXPECT_EQ(Shown(platform::kFileListId),
                                        std::vector<std::string>{"image.png"});
                              Enter("*.md");
                          },
                          [&] {
                              EXPECT_TRUE(Shown(platform::kFileListId).empty());
                              Key(VK_ESCAPE);
                          }}),
              0);
}

TEST_F(FileDialogTest, TheRecordGetsTheChoiceWithTheDefaultExtension) {
    struct Case {
        std::string typed;
        std::string file;  // in the folder
    };
    const Case cases[] = {
        {"report", "report.txt"},
        {"NOTES", "NOTES.TXT"},
        {"archive.tar", "archive.tar"},
        {"sub/new", "sub/new.txt"},
        {"with blank.txt", "with blank.txt"},
        {"-dash", "-dash.txt"},
    };
    for (const Case& c : cases) {
        path[0] = '\0';
        ofn.nFilterIndex = 2;
        EXPECT_EQ(Run(false, {[&] { Enter(c.typed); }}), 1) << c.typed;
        EXPECT_EQ(std::string(path), folder + "/" + c.file) << c.typed;
        std::string name = c.file.substr(c.file.rfind('/') + 1);
        EXPECT_EQ(std::string(title), name) << c.typed;
        EXPECT_EQ(std::string(path + ofn.nFileOffset), name) << c.typed;
        EXPECT_EQ(ofn.nFilterIndex, 2u) << c.typed;
    }
}

TEST_F(FileDialogTest, TheNextDialogStartsWhereTheLastChoiceWas) {
    ofn.nFilterIndex = 1;
    EXPECT_EQ(Run(false, {[&] { Enter("sub"); },
                          [&] {
                              SetFocus(Item(platform::kFilterId));
                              Key(VK_DOWN);  // All Files
                          },
                          [&] {
                              // A click chooses the file into the name; a double
                              // click chooses it.
                              DoubleClick(platform::kFileListId, "inner.txt");
                          }}),
              1);
    EXPECT_EQ(std::string(path), folder + "/sub/inner.txt");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_EQ(Run(false, {[&] {
                      EXPECT_TRUE(ShowsFolder(folder + "/sub"));
                      EXPECT_EQ(Name(), "inner.txt");
                      EXPECT_EQ(SendMessage(Item(platform::kFilterId), CB_GETCURSEL, 0, 0), 1);
                      Key(VK_ESCAPE);
                  }}),
              0);
}

TEST_F(FileDialogTest, AFileInTheWorkingFolderIsNamedAsItIs) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ofn.lpstrInitialDir = nullptr;
    // Chosen from the list with the keys: Tab to the files list, its first
    // entry.
    BOOL chosen = Run(false, {[&] {
                                  Key(VK_TAB);
                                  Key(VK_DOWN);
                              },
                              [&] {
                                  EXPECT_EQ(Name(), "-dash.txt");
                                  Key(VK_RETURN);
                              }});
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(chosen, 1);
    EXPECT_STREQ(path, "-dash.txt");
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAFile) {
    fe.yesNoAnswers = {false, true};
    EXPECT_EQ(Run(true, {[&] { Enter("notes"); },
                         [&] {
                             // "No": the dialog stays for another name.
                             EXPECT_NE(Dialog(), 0);
                             EXPECT_STREQ(path, "");
                             Enter("notes");
                         }}),
              1);
    std::string question = folder + "/notes.txt already exists.\nDo you want to replace it?";
    EXPECT_EQ(fe.prompts, (std::vector<std::string>{"yesno: " + question, "yesno: " + question}));
    EXPECT_EQ(std::string(path), folder + "/notes.txt");
    // A new name is not asked about; Open never asks.
    fe.prompts.clear();
    EXPECT_EQ(Run(true, {[&] { Enter("fresh"); }}), 1);
    EXPECT_EQ(Run(false, {[&] { Enter("notes"); }}), 1);
    EXPECT_TRUE(fe.prompts.empty());
}

TEST_F(FileDialogTest, FoldersThatCannotBeReadAndNamesInNoFolderAreRefused) {
    ASSERT_EQ(mkdir((dir / "gone").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "locked").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
    bool root = geteuid() == 0;
    std::vector<std::function<void()>> script = {
        [&] {
            // Removed after the folder was listed: moving there fails.
            ASSERT_EQ(rmdir((dir / "gone").c_str()), 0);
            DoubleClick(platform::kFolderListId, "gone");
        },
        [&] {
            EXPECT_EQ(Status(),
                      "Cannot open the folder " + folder + "/gone: No such file or directory.");
            EXPECT_TRUE(ShowsFolder(folder));
            EXPECT_EQ(Shown(platform::kFolderListId),
                      With(kTopFolders, {"gone", "locked", "Other", "sub"}));
            Enter("nosuch/file.txt");
        },
        [&] {
            EXPECT_EQ(Status(), "Cannot use " + folder + "/nosuch: No such file or directory.");
            Enter("notes.txt/file.txt");
        },
        [&] {
            EXPECT_EQ(Status(), "Cannot use " + folder + "/notes.txt: it is not a folder.");
            Enter("locked");
        },
        [&] {
            if (root) {
                // Root reads any folder: the case cannot be made here.
                std::cout << "note: running as root, which reads a folder of mode 000: the "
                             "unreadable folder is not checked\n";
            } else {
                EXPECT_EQ(Status(),
                          "Cannot open the folder " + folder + "/locked: Permission denied.");
                EXPECT_TRUE(ShowsFolder(folder));
            }
            Key(VK_ESCAPE);
        },
    };
    EXPECT_EQ(Run(false, script), 0);
    EXPECT_STREQ(path, "");
    chmod((dir / "locked").c_str(), 0755);
}

TEST(FileFilter, PatternsMatchWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    const Case cases[] = {
        {"notes.txt", "*.TXT", true},      {"NOTES.TXT", "*.txt", true},
        {"notes.txt.bak", "*.TXT", false}, {"Makefile", "*.*", true},
        {"a.c", "*.h;*.C", true},          {"a.o", "*.h; *.c", false},
        {"-x.txt", "*.TXT", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::detail::MatchesFilter(c.name, c.patterns), c.matches)
            << c.name << " with " << c.patterns;
    }
}

// A folder of many files is read a chunk at a time: the dialog's loop takes
// other messages between the chunks, and the list holds every file while
// its view holds only the rows shown.
TEST_F(FileDialogTest, AFolderOfManyFilesIsReadInChunks) {
    ASSERT_EQ(mkdir((dir / "many").c_str(), 0755), 0);
    for (int i = 0; i < 3000; ++i) {
        std::string name = "f" + std::to_string(100000 + i) + ".txt";
        WriteWholeFile(dir / "many" / name, "");
    }
    EXPECT_EQ(Run(false, {[&] {
                              Enter("many");
                              // Runs before the reading ends: between two chunks.
                              PostMessage(main, kProbe, 0, 0);
                          },
                          [&] {
                              platform::ListBoxView v;
                              platform::ViewListBox(Item(platform::kFileListId), &v);
                              EXPECT_EQ(v.count, 3000u);
                              EXPECT_EQ(v.shown.size(), 10u);  // 160 pixels of 16
                              EXPECT_EQ(v.shown.front(), "f100000.txt");
                              SetFocus(Item(platform::kFileListId));
                              Key(VK_END);
                          },
                          [&] {
                              EXPECT_EQ(Name(), "f102999.txt");
                              Key(VK_ESCAPE);
                          }}),
              0);
    EXPECT_EQ(probesWhileReading, 1);
}

}  // namespace
