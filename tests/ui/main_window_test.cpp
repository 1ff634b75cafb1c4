// The main window after start-up: the menu and the connection, the File
// commands with and without a preset, Exit and Close, unknown commands.
#include <cstring>

#include "app/exit_status.h"
#include "app/main_loop.h"
#include "link/command_line.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/fakes/driven_clock.h"
#include "tests/ui/ui_fixture.h"
#include "ui/received_file.h"

namespace {

// Sends menu commands and window messages to the started main window and compares what follows in
// App, the menu, the title, the pane's text, the files and the scripted port. SetUp runs start-up
// and then clears the recorders, so a test sees its own effects. From there a test steers a file
// command through Preset, or leaves the preset unset so that the command has to ask, and reads the
// recorders afterwards. App is shared by the program and the helpers here, which look up its
// window handles on each call. Closing takes two steps: Exit queues the close and RunUntilClosed
// runs the loop that carries it out.
class MainWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        char cmdLine[] = "";
        StartRun(cmdLine, SW_SHOWNORMAL);
        // Works off what start-up left in the queue before the recorders are cleared. In the other
        // order, text, titles and port calls from those messages would count towards the test.
        DispatchQueued();
        frontEnd_.appended.clear();
        frontEnd_.titles.clear();
        // The prompts are not cleared here, so a test that ends with prompts.empty() also relies
        // on start-up having asked nothing.
        scripted_comm::ClearCalls();
    }

    // GetMenuState answers with all bits set for an id the menu lacks. Narrowed to int16_t that
    // becomes -1, which TitleAndMenuRightAfterStart compares against.
    int16_t MenuState(UINT id) const {
        return GetMenuState(GetMenu(App.hWndMain), id, MF_BYCOMMAND);
    }
    // For a missing item MenuState is -1, so both Grayed and Checked come out true. An expectation
    // of false therefore also shows that the item exists; an expectation of true does not.
    bool Grayed(UINT id) const { return (MenuState(id) & MF_GRAYED) != 0; }
    bool Checked(UINT id) const { return (MenuState(id) & MF_CHECKED) != 0; }

    // The menu as the port leaves it: open, Send and Receive enabled,
    // Connect checked and Settings grayed; closed, the other way round.
    void ExpectMenuForPort(bool open) const {
        SCOPED_TRACE(open ? "menu for an open port" : "menu for a closed port");
        EXPECT_EQ(Grayed(IDM_SEND), !open);
        EXPECT_EQ(Grayed(IDM_RECEIVE), !open);
        EXPECT_EQ(Checked(IDM_CONNECT), open);
        EXPECT_EQ(Grayed(IDM_SETTINGS), open);
    }

    // Leaves the same two fields that "Select a File Name" fills, without a dialog. It does not
    // create the file, so a test that needs one calls WriteFile as well. A name longer than its
    // field is cut and still terminated.
    void Preset(const std::string& name) {
        std::snprintf(App.PresetTitle, sizeof App.PresetTitle, "%s", name.c_str());
        std::snprintf(App.PresetPath, sizeof App.PresetPath, "%s", PathOf(name).c_str());
    }

    // Runs the message loop until the window has gone. A quit of our own
    // waits behind, so a window that does not close cannot hang the test.
    void RunUntilClosed() {
        // The 0 in wParam is the loop's exit code, so MainLoop returns 0 even when it ends on this
        // message and not on the window's own quit. Whether the window went is therefore for the
        // caller to check with IsWindow.
        PostMessage(App.hWndMain, WM_QUIT, 0, 0);
        EXPECT_EQ(MainLoop(), 0);
    }

    std::string StoredPosition() const {
        char value[64] = "";
        GetPrivateProfileString("tavro", "Position", "", value, sizeof value, "vuk.ini");
        return value;
    }

    // Moves by 0 bytes from the current position (origin 1), so the question does not disturb the
    // file. A closed handle makes the seek fail with -1. A number that has been given out again
    // for another file counts as open.
    static bool IsOpen(HFILE file) { return file >= 0 && _llseek(file, 0, 1) != -1; }
};

TEST_F(MainWindowTest, TitleAndMenuRightAfterStart) {
    EXPECT_EQ(MainTitle(), APP_TITLE);
    EXPECT_TRUE(Grayed(IDM_SEND));
    EXPECT_TRUE(Grayed(IDM_RECEIVE));
    EXPECT_FALSE(Checked(IDM_CONNECT));
    const UINT enabled[] = {IDM_SELECTFILE,  IDM_EXIT,         IDM_CONNECT,    IDM_FONT,
                            IDM_SETTINGS,    IDM_HELPCONTENTS, IDM_HELPSEARCH, IDM_HOWTOUSEHELP,
                            IDM_LIBRARYINFO, IDM_CMDLINEINFO,  IDM_ABOUT};
    for (UINT id : enabled) {
        SCOPED_TRACE(id);
        ASSERT_NE(MenuState(id), -1);
        EXPECT_FALSE(Grayed(id));
    }
}

// The windows as InitWindows makes them: both hidden, the pane a child of
// the main window with its control identifier, the class menu and icon in
// place. A second copy uses the class the first one registered.
TEST_F(MainWindowTest, InitWindowsCreatesBothWindowsHidden) {
    // The second argument is the previous copy. With 0 the call tries to register the class again
    // and fails with -1; with an instance it goes straight to creating windows. The views below
    // expect App's handles to name the new, still hidden pair, not the windows the fixture started
    // with.
    EXPECT_EQ(InitWindows(TavroInstance(), 0), -1) << "the class is registered once";
    ASSERT_EQ(InitWindows(TavroInstance(), TavroInstance()), 1);

    platform::WindowView main;
    ASSERT_TRUE(platform::ViewWindow(App.hWndMain, &main));
    EXPECT_EQ(main.className, "TAVRO");
    EXPECT_EQ(main.text, APP_TITLE);
    EXPECT_EQ(main.style, 0x02CF0000u);
    EXPECT_EQ(main.parent, 0);
    EXPECT_FALSE(main.visible);
    EXPECT_NE(main.menu, 0);
    EXPECT_NE(main.icon, 0);

    platform::WindowView pane;
    ASSERT_TRUE(platform::ViewWindow(App.hWndEdit, &pane));
    EXPECT_EQ(pane.className, "EDIT");
    EXPECT_EQ(pane.text, "");
    EXPECT_EQ(pane.style, 0x400000C4u);
    EXPECT_EQ(pane.parent, App.hWndMain);
    EXPECT_EQ(pane.id, IDC_DISPLAY);
    EXPECT_FALSE(pane.visible);
    // The class name stays "EDIT" after subclassing, so the procedure stored in the window is what
    // shows that the pane's input passes through MYEDITWNDPROC.
    EXPECT_EQ(GetWindowLong(App.hWndEdit, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&MYEDITWNDPROC));
}

// The menu resource item by item: popups, texts, commands, separators and
// the states at start.
TEST_F(MainWindowTest, MenuResourceHoldsTheThreeMenus) {
    const platform::MenuTemplate* menu = platform::FindMenu(TavroInstance(), "TAVRO");
    ASSERT_NE(menu, nullptr);
    // A popup's items follow it up to the one marked MF_END; the last popup
    // carries MF_END as well.
    std::vector<std::string> items;
    const platform::MenuItemTemplate* item = menu->items;
    // Walks a flat array that holds two levels. lastPopup has to be read from the popup's entry
    // before the inner loop moves item on. For File the inner loop steps over five entries and
    // stops on Exit, which carries MF_END; the step after it lands on Options. A popup needs at
    // least one entry, or the next popup would be taken for its item.
    for (bool lastPopup = false; !lastPopup;) {
        // Ends the test when a plain item stands where a popup should. Going on from there would
        // follow end marks that belong to another level and could run past the array.
        ASSERT_TRUE(item->flags & MF_POPUP) << item->text;
        lastPopup = (item->flags & MF_END) != 0;
        items.push_back(std::string("[") + item->text + "]");
        for (bool lastItem = false; !lastItem;) {
            ++item;
            // Read before the separator branch, because its continue goes straight to the loop
            // condition. A popup that ended in a separator would otherwise not be seen to end.
            lastItem = (item->flags & MF_END) != 0;
            if (item->flags & MF_SEPARATOR) {
                items.push_back("-");
                continue;
            }
            std::string text = std::string(item->text) + " " + std::to_string(item->id);
            if (item->flags & MF_GRAYED) {
                text += " grayed";
            }
            if (item->flags & MF_CHECKED) {
                text += " checked";
            }
            items.push_back(text);
        }
        // After the last popup this points one past the final entry. It is not read there, since
        // lastPopup ends the loop.
        ++item;
    }
    const std::vector<std::string> expected = {
        "[&File]",
        "Select a File &Name... 100",
        "&Send 101 grayed",
        "&Receive 102 grayed",
        "-",
        "E&xit 103",
        "[&Options]",
        "&Connect 111",
        "&Font... 123",
        "&Settings... 112",
        "[&Help]",
        "&Contents 114",
        "&Search for Help on... 115",
        "-",
        "&How to use Help 116",
        "Applications &Library Information 117",
        "-",
        "Display &Command Line Information 118",
        "-",
        "&About Dorvik... 113",
    };
    EXPECT_EQ(items, expected);
}

// Each file command names its dialog: the title the front-end asks with.
TEST_F(MainWindowTest, FileDialogsCarryTheirTitles) {
    const struct {
        WPARAM command;
        const char* title;
    } cases[] = {
        {IDM_SELECTFILE, "Select a File Name"},
        {IDM_SEND, "File to Transmit"},
        {IDM_RECEIVE, "File to Receive"},
    };
    Command(IDM_CONNECT);  // Receive asks only with the port open
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        frontEnd_.prompts.clear();
        Command(c.command);  // cancelled
        ASSERT_FALSE(frontEnd_.prompts.empty());
        // rfind with position 0 can match at the very start or not at all, so this is a prefix
        // test. The " [" after the title makes sure that the title ends there: "text: File to
        // Transmit [" would not match a longer title.
        EXPECT_EQ(frontEnd_.prompts[0].rfind(std::string("text: ") + c.title + " [", 0), 0u)
            << frontEnd_.prompts[0];
    }
}

TEST_F(MainWindowTest, MenuFollowsConnectAndDisconnect) {
    EXPECT_EQ(Command(IDM_CONNECT), 1);
    EXPECT_TRUE(App.fConnected);
    ExpectMenuForPort(true);
    EXPECT_EQ(frontEnd_.appended, Opened(App.CommId));

    // The same command closes an open port. The text is not cleared in between, so the closing
    // line is expected after the opening one, and CommId still names the port once it is closed.
    EXPECT_EQ(Command(IDM_CONNECT), 1);
    EXPECT_FALSE(App.fConnected);
    ExpectMenuForPort(false);
    EXPECT_EQ(frontEnd_.appended, Opened(App.CommId) + kClosed);
    EXPECT_EQ(MainTitle(), APP_TITLE);
}

TEST_F(MainWindowTest, FailedOpenKeepsTheMenuAndTheNextConnectOpensCom1) {
    scripted_comm::FailNextOpen(IE_OPEN);
    Command(IDM_CONNECT);
    EXPECT_FALSE(App.fConnected);
    EXPECT_LT(App.CommId, 0);
    EXPECT_EQ(frontEnd_.appended, kOpenError);
    ExpectMenuForPort(false);

    // CommId is negative after the failed open and no longer names a port, so Connect falls back
    // to com1. The scripted failure was for one open, so this one gets through.
    Command(IDM_CONNECT);
    EXPECT_EQ(scripted_comm::LastOpenName(), "com1");
}

TEST_F(MainWindowTest, SendWithAPresetOpensItWithoutADialogEveryTime) {
    WriteFile("data.txt", "AB\r\nC\r\n");
    Preset("data.txt");
    // Values a fresh transfer would not have, so that the resets show: LineCount must go from 7 to
    // 0, and TxPos from 3 to TX_BUFFER_SIZE, not to 0.
    App.LineCount = 7;
    App.TxPos = 3;

    Command(IDM_SEND);
    HFILE first = App.hTxFile;
    EXPECT_TRUE(IsOpen(first));
    EXPECT_TRUE(App.TransferFlags & TF_TRANSMIT);
    EXPECT_EQ(App.TxPos, TX_BUFFER_SIZE);
    EXPECT_EQ(App.LineCount, 0);
    EXPECT_STREQ(App.FileTitle, "data.txt");
    EXPECT_EQ(App.FilePath, PathOf("data.txt"));
    EXPECT_EQ(MainTitle(), "Transmitting [data.txt]");
    EXPECT_EQ(frontEnd_.appended, "\r\n --- Transmitting \"data.txt\". --- \r\n\r\n");

    // Again while it runs: the running file is closed and opened anew.
    Command(IDM_SEND);
    EXPECT_TRUE(IsOpen(App.hTxFile));
    // The running file is closed before it is opened anew, so the new handle may get the same
    // number. In that case IsOpen(first) would look at the new file, and the check is left out.
    if (App.hTxFile != first) {
        EXPECT_FALSE(IsOpen(first));
    }
    EXPECT_TRUE(frontEnd_.prompts.empty());
    EXPECT_TRUE(scripted_comm::Calls().empty()) << "Send touched the port";
}

// A display name longer than the title's room is shortened there in the
// middle, its extension and the closing bracket kept; the pane names it
// whole.
TEST_F(MainWindowTest, LongNameIsShortenedInTheTitleOnly) {
    const std::string name = "a-very-long-name-for-the-monthly-sales-report-of-2026.txt";
    WriteFile(name, "AB\r\n");
    Preset(name);
    Command(IDM_SEND);
    // The title has 63 characters. "Transmitting [" takes 14 and the bracket 1, which leaves 48
    // for a name of 57. Three go to the dots, and the other 45 are split into the first 23 and the
    // last 22 characters of the name, so the extension survives.
    EXPECT_EQ(MainTitle(), "Transmitting [a-very-long-name-for-th...les-report-of-2026.txt]");
    EXPECT_EQ(MainTitle().size(), sizeof App.TitleBuf - 1);
    EXPECT_EQ(frontEnd_.appended, "\r\n --- Transmitting \"" + name + "\". --- \r\n\r\n");
}

TEST_F(MainWindowTest, ReceiveWithAPresetOpensItWithoutADialogAndFlushesBothQueues) {
    // LastRxTime is compared for equality below, which needs a clock that does not move on between
    // the command and the check.
    DrivenClock clock;
    Preset("in.txt");
    Command(IDM_CONNECT);
    // Drops the calls Connect made, so that the list below holds Receive's own. The appended text
    // is kept, which is why the expected text starts with the line for the opened port.
    scripted_comm::ClearCalls();
    App.RxSum = 9;
    App.RxCount = 4;
    App.LineCount = 3;

    Command(IDM_RECEIVE);

    EXPECT_TRUE(IsOpen(App.hRxFile));
    EXPECT_TRUE(App.TransferFlags & TF_RECEIVE);
    EXPECT_EQ(App.RxSum, 0);
    EXPECT_EQ(App.RxCount, 0);
    EXPECT_EQ(App.LineCount, 0);
    EXPECT_EQ(App.LastRxTime, clock.Ticks());
    EXPECT_EQ(MainTitle(), "Receiving [in.txt]");
    EXPECT_EQ(frontEnd_.appended, Opened(App.CommId) +
                                      "\r\n --- Waiting for file \"in.txt\". --- \r\n\r\n" +
                                      "\r\n --- Receiving into \"" + PathOf("in.txt.part") +
                                      "\" until the file is complete. ---\r\n\r\n");
    std::string id = std::to_string(App.CommId);
    // Queue 0 is the transmit queue and 1 the receive queue. Vectors compare in order, so a
    // swapped pair or an extra port call fails as well.
    EXPECT_EQ(scripted_comm::Calls(),
              (std::vector<std::string>{"FlushComm " + id + " 0", "FlushComm " + id + " 1"}));
    EXPECT_TRUE(frontEnd_.prompts.empty());
}

TEST_F(MainWindowTest, SelectAFileNameSetsThePresetAndCancelLeavesIt) {
    WriteFile("chosen.txt", "x\r\n");
    // One answer for two questions: the first selection uses it up, and the second finds none and
    // counts as cancelled.
    frontEnd_.textAnswers = {PathOf("chosen.txt")};
    Command(IDM_SELECTFILE);
    EXPECT_STREQ(App.PresetTitle, "chosen.txt");
    EXPECT_EQ(App.PresetPath, PathOf("chosen.txt"));
    EXPECT_EQ(frontEnd_.prompts.size(), 1u);

    Command(IDM_SELECTFILE);  // cancelled
    EXPECT_STREQ(App.PresetTitle, "chosen.txt");
    EXPECT_EQ(App.PresetPath, PathOf("chosen.txt"));
    EXPECT_EQ(frontEnd_.prompts.size(), 2u);

    // The preset serves Send without another question, and the file is not
    // opened by the selection itself.
    EXPECT_EQ(App.hTxFile, -1);
    Command(IDM_SEND);
    EXPECT_TRUE(IsOpen(App.hTxFile));
    EXPECT_EQ(frontEnd_.prompts.size(), 2u);
}

TEST_F(MainWindowTest, CancelledDialogsStartNothing) {
    Command(IDM_CONNECT);
    frontEnd_.appended.clear();
    for (WPARAM command : {IDM_SEND, IDM_RECEIVE}) {
        SCOPED_TRACE(command);
        size_t asked = frontEnd_.prompts.size();
        Command(command);
        // Without this the loop would also pass for a command that did nothing at all. The count
        // must grow to show that the dialog was reached and then cancelled.
        EXPECT_GT(frontEnd_.prompts.size(), asked);
        EXPECT_EQ(App.hTxFile, -1);
        EXPECT_EQ(App.hRxFile, -1);
        EXPECT_EQ(App.TransferFlags, 0);
        EXPECT_EQ(frontEnd_.appended, "");
        EXPECT_EQ(MainTitle(), APP_TITLE);
    }
}

TEST_F(MainWindowTest, SendWithAMissingPresetAsksRetryAndAfterCancelDoesNothing) {
    Preset("missing.txt");
    Command(IDM_SEND);
    // Exactly one question: the cancelled retry must neither ask again nor fall through to the
    // file dialog.
    ASSERT_EQ(frontEnd_.prompts.size(), 1u);
    EXPECT_EQ(frontEnd_.prompts[0].rfind("retry: ", 0), 0u) << frontEnd_.prompts[0];
    EXPECT_EQ(App.hTxFile, -1);
    EXPECT_EQ(App.TransferFlags, 0);
    EXPECT_EQ(frontEnd_.appended, "");
    EXPECT_EQ(MainTitle(), APP_TITLE);
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing.txt")));
}

// The lines go to the partial file; the target changes only when the file
// is complete, and then in one step.
TEST_F(MainWindowTest, ReceiveReplacesOrAppends) {
    const struct {
        const char* name;
        bool append;
        bool present;
        const char* after;
    } cases[] = {
        {"replace an existing file", false, true, "new"},
        {"replace, file absent", false, false, "new"},
        {"append to an existing file", true, true, "old\r\nnew"},
        {"append, file absent", true, false, "new"},
    };
    Command(IDM_CONNECT);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "recv" + std::to_string(n++) + ".txt";
        if (c.present) {
            WriteFile(name, "old\r\n");
        }
        // A stale partial file lies in the way in each case. Receive has to empty it when it
        // starts, or its text would end up in the target.
        WriteFile(name + ".part", "left over from an earlier attempt");
        App.TransferFlags = c.append ? TF_APPEND : 0;
        Preset(name);

        Command(IDM_RECEIVE);
        ASSERT_TRUE(IsOpen(App.hRxFile));
        EXPECT_STREQ(App.RxPartPath, PathOf(name + ".part").c_str());
        EXPECT_EQ(ReadFile(name + ".part"), "");
        EXPECT_EQ(std::filesystem::exists(PathOf(name)), c.present);
        // Stands in for received lines by writing to the handle directly. With "old\r\n" in the
        // target, appending must give "old\r\nnew" and replacing "new"; until CompleteReceivedFile
        // runs, the target still reads "old\r\n".
        EXPECT_EQ(_lwrite(App.hRxFile, "new", 3), 3);
        if (c.present) {
            EXPECT_EQ(ReadFile(name), "old\r\n") << "the target changed before the end";
        }

        EXPECT_EQ(CompleteReceivedFile(), 1);
        EXPECT_EQ(App.hRxFile, -1);
        EXPECT_EQ(ReadFile(name), c.after);
        EXPECT_FALSE(std::filesystem::exists(PathOf(name + ".part")));
        App.TransferFlags = 0;
    }
    EXPECT_TRUE(frontEnd_.prompts.empty());
}

// Replacing keeps the target's permission bits.
TEST_F(MainWindowTest, ReplacedFileKeepsItsMode) {
    Command(IDM_CONNECT);
    WriteFile("mode.txt", "old\r\n");
    // Owner may read and write, group may read. A file created with 0666 under the common umask
    // 022 would have 0644, so a target swapped for a new file without copying the mode shows up.
    std::filesystem::permissions(PathOf("mode.txt"), std::filesystem::perms(0640));
    Preset("mode.txt");
    Command(IDM_RECEIVE);
    ASSERT_TRUE(IsOpen(App.hRxFile));
    EXPECT_EQ(CompleteReceivedFile(), 1);
    EXPECT_EQ(std::filesystem::status(PathOf("mode.txt")).permissions(),
              std::filesystem::perms(0640));
}

// A copy whose port is not open touches no file at all.
TEST_F(MainWindowTest, ReceiveWithoutThePortTouchesNoFile) {
    WriteFile("keep.txt", "old\r\n");
    Preset("keep.txt");
    Command(IDM_RECEIVE, 1);
    EXPECT_EQ(App.hRxFile, -1);
    EXPECT_EQ(App.TransferFlags & TF_RECEIVE, 0);
    EXPECT_EQ(ReadFile("keep.txt"), "old\r\n");
    // Starting to receive creates or empties the partial file, so the refusal has to come before
    // that step and not just before the target is touched.
    EXPECT_FALSE(std::filesystem::exists(PathOf("keep.txt.part")));
    EXPECT_TRUE(frontEnd_.prompts.empty());
}

// Another receiver holds the partial file: this one is refused and changes
// nothing, neither the target nor the other's lines.
TEST_F(MainWindowTest, SecondReceiverIsRefused) {
    Command(IDM_CONNECT);
    WriteFile("shared.txt", "old\r\n");
    WriteFile("shared.txt.part", "AB\r\n");
    OFSTRUCT ofs = {};
    // Held open until the checks are done, because the exclusive share mode lasts as long as the
    // handle.
    HFILE other =
        OpenFile(PathOf("shared.txt.part").c_str(), &ofs, OF_READWRITE | OF_SHARE_EXCLUSIVE);
    ASSERT_GE(other, 0);
    Preset("shared.txt");

    Command(IDM_RECEIVE, 1);

    EXPECT_EQ(App.hRxFile, -1);
    EXPECT_EQ(App.TransferFlags & TF_RECEIVE, 0);
    EXPECT_EQ(App.ExitStatus, EXIT_FILE_FAILED);
    EXPECT_EQ(ReadFile("shared.txt"), "old\r\n");
    // The partial file may be emptied only once it is held exclusively. Emptying it as part of an
    // open that is then refused would wipe the other receiver's lines.
    EXPECT_EQ(ReadFile("shared.txt.part"), "AB\r\n");
    ASSERT_FALSE(frontEnd_.diagnostics.empty());
    EXPECT_NE(frontEnd_.diagnostics.back().find("shared.txt.part is locked"), std::string::npos)
        << frontEnd_.diagnostics.back();
    _lclose(other);
}

// A target that cannot take the lines at the end: the error names the
// partial file, which keeps them; the target is as it was.
TEST_F(MainWindowTest, TargetThatCannotTakeTheLinesKeepsThePartialFile) {
    Command(IDM_CONNECT);
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        std::string name = append ? "a.txt" : "r.txt";
        App.TransferFlags = append ? TF_APPEND : 0;
        Preset(name);
        Command(IDM_RECEIVE);
        ASSERT_TRUE(IsOpen(App.hRxFile));
        EXPECT_EQ(_lwrite(App.hRxFile, "AB\r\n", 4), 4);
        // Something that is not a file took the target's name meanwhile.
        std::filesystem::create_directory(PathOf(name));
        // The directory appears after Receive has started, so the failure comes at the end of the
        // transfer. Having contents, it cannot be removed as an empty one could, and the check on
        // "inside" shows that it was left alone.
        std::filesystem::create_directory(PathOf(name) + "/inside");
        frontEnd_.appended.clear();

        EXPECT_EQ(CompleteReceivedFile(), 0);

        EXPECT_TRUE(IsOpen(App.hRxFile));
        EXPECT_EQ(ReadFile(name + ".part"), "AB\r\n");
        EXPECT_TRUE(std::filesystem::is_directory(PathOf(name) + "/inside"));
        EXPECT_NE(frontEnd_.appended.find("kept in \"" + PathOf(name + ".part") + "\""),
                  std::string::npos)
            << frontEnd_.appended;
        // A failed completion leaves the handle open, so the test closes it. Setting -1, the value
        // for no file, keeps the next round from starting with a dead handle.
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
}

TEST_F(MainWindowTest, ExitWhileConnectedShowsTheClosingTextThenTheWindowGoes) {
    Command(IDM_CONNECT);
    frontEnd_.appended.clear();

    Command(IDM_EXIT);
    EXPECT_TRUE(IsWindow(App.hWndMain)) << "Exit closes only when the loop takes WM_CLOSE";
    RunUntilClosed();

    EXPECT_EQ(frontEnd_.appended, kClosed);
    EXPECT_FALSE(IsWindow(App.hWndMain));
    EXPECT_FALSE(scripted_comm::IsOpen());
    EXPECT_FALSE(App.fConnected);
    // The destroy steps wrote the settings: "Position" first, then "Settings".
    EXPECT_NE(StoredPosition(), "");
    std::string ini = ReadFile("vuk.ini");
    size_t position = ini.find("Position=");
    ASSERT_NE(position, std::string::npos) << ini;
    EXPECT_LT(position, ini.find("Settings=")) << ini;
}

TEST_F(MainWindowTest, ExitWritesThePositionUnlessMinimised) {
    for (bool minimised : {true, false}) {
        SCOPED_TRACE(minimised ? "minimised" : "normal");
        // Each round destroys its window and so needs a start of its own. The platform is reset
        // first: InitWindows with no previous copy registers the class, and that fails while the
        // class still exists.
        platform::ResetPlatform();
        App = AppState{};
        ASSERT_EQ(InitWindows(TavroInstance(), 0), 1);
        char cmdLine[] = "";
        StartRun(cmdLine, SW_SHOWNORMAL);
        DispatchQueued();
        // Planted after start-up and different from the window's real place. A minimised exit must
        // leave it as it is; a normal one must overwrite it.
        WritePrivateProfileString("tavro", "Position", "11 22 333 444", "vuk.ini");
        SetWindowPos(App.hWndMain, 0, 40, 50, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
        if (minimised) {
            ShowWindow(App.hWndMain, SW_MINIMIZE);
            ASSERT_TRUE(IsIconic(App.hWndMain));
        }
        // Read before Exit, since the window is gone afterwards. The stored form is left, top,
        // width, height, so a window placed at 40, 50 with size 600 by 400 is expected as "40 50
        // 600 400".
        RECT rect;
        GetWindowRect(App.hWndMain, &rect);

        Command(IDM_EXIT);
        RunUntilClosed();

        ASSERT_FALSE(IsWindow(App.hWndMain));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%d %d %d %d", rect.left, rect.top,
                      rect.right - rect.left, rect.bottom - rect.top);
        EXPECT_EQ(StoredPosition(), minimised ? "11 22 333 444" : expected);
    }
}

TEST_F(MainWindowTest, ShutdownClosesThePortSilentlyOnlyWhenItReallyEnds) {
    Command(IDM_CONNECT);
    frontEnd_.appended.clear();

    // A wParam of 0 means that the session goes on after all, so the port has to stay open. The
    // second message, with 1, announces the real end: the port closes without a line in the pane,
    // and the window is not destroyed.
    EXPECT_EQ(SendMessage(App.hWndMain, WM_ENDSESSION, 0, 0), 1);
    EXPECT_TRUE(App.fConnected);

    EXPECT_EQ(SendMessage(App.hWndMain, WM_ENDSESSION, 1, 0), 1);
    EXPECT_FALSE(App.fConnected);
    EXPECT_FALSE(scripted_comm::IsOpen());
    EXPECT_EQ(frontEnd_.appended, "");
    EXPECT_TRUE(IsWindow(App.hWndMain));
    EXPECT_EQ(StoredPosition(), "") << "settings are written on destroy only";
}

TEST_F(MainWindowTest, UnknownCommandsChangeNothing) {
    AppendText("before\r\n");
    Preset("some.txt");
    // A byte copy of the whole state catches a change in a field that no other check names. It
    // takes padding along, so memcmp does not trip over it, and it needs AppState to stay plain
    // data.
    static unsigned char before[sizeof(AppState)];
    std::memcpy(before, &App, sizeof App);
    std::string pane = PaneText();
    std::string title = MainTitle();
    scripted_comm::ClearCalls();

    // The numbers around and between the menu's own ids, which run from 100 to 103 and from 111 to
    // 118, plus 123. The two ends, 0 and 0xFFFF, are there too; 121 is in neither set.
    const WPARAM unknown[] = {0, 99, 104, 105, 106, 107, 108, 109, 110, 119, 120, 122, 124, 0xFFFF};
    for (WPARAM id : unknown) {
        SCOPED_TRACE(id);
        for (LPARAM lParam : {LPARAM{0}, LPARAM{1}}) {
            Command(id, lParam);
            EXPECT_EQ(std::memcmp(before, &App, sizeof App), 0);
            EXPECT_EQ(PaneText(), pane);
            EXPECT_EQ(MainTitle(), title);
            EXPECT_TRUE(Grayed(IDM_SEND));
            EXPECT_FALSE(Checked(IDM_CONNECT));
            // Some commands act by posting, as Exit does with WM_CLOSE. Such an effect would not
            // show in the state yet, so the queue has to be empty too.
            EXPECT_FALSE(platform::MessageWaiting());
        }
    }
    EXPECT_TRUE(frontEnd_.prompts.empty());
    EXPECT_TRUE(scripted_comm::Calls().empty());
}

}  // namespace
