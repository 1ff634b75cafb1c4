// The dialog manager: building dialogs from templates, the modal loop, the
// keyboard, automatic radio buttons and their groups, and dialogs when the
// front-end cannot show them.
#include <gtest/gtest.h>

#include <functional>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/platform/winsys/window_test_support.h"

namespace {

// Runs one template dialog through DialogBox and checks what the dialog manager does with it. The
// template tables feed every successful run, and TestDlgProc answers the messages, writes them to
// g_trace and calls g_script at the end of WM_INITDIALOG. The script mostly posts keys or
// messages, which wait in the queue until the modal loop takes them, so a test sets its script and
// fe.canShowDialogs before it calls Run. The outcome is then read from the dialog's result, from
// the trace and from values the script captured. These globals are shared by the tests and are
// reset by the fixture.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The button ids have two digits because TestDlgProc packs the checked ones into its result with a
// factor of 100. An id of 100 or more would make the results ambiguous.
constexpr int16_t kGroupA = 9, kA1 = 10, kA2 = 11, kA3 = 12, kB1 = 20, kB2 = 21;

// Order matters here. An item with WS_GROUP opens a group that runs up to the next such item, so
// One to Three form one radio group and Yes and No another, closed off by Ok. Tab stops are
// visited in this order too. Tests also index the built controls by position, for example 1 for
// One and 8 for the text, so a new item in the middle shifts them.
const platform::DialogItemTemplate kItems[] = {
    {"BUTTON", "&Port", kGroupA, 6, 3, 36, 40, kChild | WS_GROUP | BS_GROUPBOX},
    {"BUTTON", "One", kA1, 9, 15, 30, 9, kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Two", kA2, 9, 24, 30, 9, kChild | BS_AUTORADIOBUTTON},
    {"BUTTON", "Three", kA3, 9, 33, 30, 9, kChild | BS_AUTORADIOBUTTON},
    {"BUTTON", "Yes", kB1, 50, 15, 30, 9, kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {"BUTTON", "No", kB2, 50, 24, 30, 9, kChild | BS_AUTORADIOBUTTON},
    {"BUTTON", "&Ok", IDOK, 93, 21, 33, 12, kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Cancel", IDCANCEL, 93, 36, 33, 12, kChild | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON},
    {"STATIC", "Text", -1, 6, 50, 60, 9, kChild},
};
// The item count follows kItems by itself, but BuildsControlsFromTheTemplate states nine controls
// and the 132 x 96 size in numbers, and must change along with the template.
const platform::DialogTemplate kDialogs[] = {
    {"TESTDLG", WS_CAPTION | WS_SYSMENU, 12, 21, 132, 96, "Test Settings", kItems,
     sizeof kItems / sizeof kItems[0]},
};
const platform::ResourceSet kSet = {nullptr, 0, kDialogs, 1, nullptr, 0, nullptr, 0};

// The dialog procedure under test: checks Two and Yes at the start, reports
// the checked buttons on OK, and runs the test's script after WM_INITDIALOG.
std::vector<std::string> g_trace;
// An empty function means no script. Lambdas stored here often capture locals of the test by
// reference, so they must not be called once that test body has returned.
std::function<void(HWND)> g_script;
// When set, TestDlgProc still traces a Cancel command but returns 0 without calling EndDialog,
// which leaves the ending to the dialog manager.
bool g_ignoreCancel = false;
// Holds the handle of the latest dialog beyond its life, so that a test can ask IsWindow about it
// after Run has returned.
HWND g_dialog = 0;

// Returning 1 reports a message as handled and 0 leaves it to the dialog manager's own treatment.
// Messages without a case here, such as WM_CLOSE, take the second way.
BOOL TestDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
    switch (msg) {
        case WM_INITDIALOG:
            g_dialog = dlg;
            g_trace.push_back("init");
            // Sets the check marks directly, not by a click, so no command turns up in the trace.
            // The same goes for the BM_SETCHECK below.
            CheckRadioButton(dlg, kA1, kA3, kA2);
            SendDlgItemMessage(dlg, kB1, BM_SETCHECK, 1, 0);
            // The script runs last, so it sees Two and Yes already checked. It is still inside
            // WM_INITDIALOG, and whatever it posts is handled after this procedure has returned.
            if (g_script) {
                g_script(dlg);
            }
            return 1;
        case WM_COMMAND:
            g_trace.push_back("command " + std::to_string(wParam));
            if (wParam == IDOK) {
                // Packs the checked ids in list order, two digits each: with Two and Yes checked,
                // 0 * 100 + 11 gives 11, then 11 * 100 + 20 gives 1120. Two ids fit in an int16_t,
                // three would not, so this relies on one checked button per group.
                int16_t result = 0;
                for (int16_t id : {kA1, kA2, kA3, kB1, kB2}) {
                    if (IsDlgButtonChecked(dlg, id)) {
                        result = static_cast<int16_t>(result * 100 + id);
                    }
                }
                EndDialog(dlg, result);
                return 1;
            }
            if (wParam == IDCANCEL && !g_ignoreCancel) {
                EndDialog(dlg, IDCANCEL);
                return 1;
            }
            return 0;
        case WM_DESTROY:
            g_trace.push_back("destroy");
            return 0;
        default:
            return 0;
    }
}

class DialogTest : public ResourceTest<&kSet, TopLevelTest> {
protected:
    // The globals outlive each fixture object, so they are put back to their defaults here.
    // Otherwise a trace or an ignored Cancel would carry over into the next test.
    void SetUp() override {
        ResourceTest::SetUp();
        g_trace.clear();
        g_script = nullptr;
        g_ignoreCancel = false;
        g_dialog = 0;
    }
    void TearDown() override {
        // Drops the lambda along with its references to locals of the finished test body.
        g_script = nullptr;
        WindowTest::TearDown();
    }
    // Returns what the dialog was ended with, or -1 when it could not be built. The call comes
    // back after the dialog is over, so anything about the live dialog has to be captured by
    // g_script.
    int16_t Run() { return DialogBox(inst, "TESTDLG", main, &TestDlgProc); }
    // Posts the key, so several calls in one script queue up and are worked through in that order.
    // The modifier keys, such as platform::kKeyShift, travel in lParam.
    void PostKey(HWND dlg, WPARAM vk, LPARAM mods = 0) { PostMessage(dlg, WM_KEYDOWN, vk, mods); }
};

// The dialog is built and initialised even though it cannot be shown. Then the manager itself
// sends the Cancel command (IDCANCEL is 2), and the procedure ends the dialog as it would for a
// user.
TEST_F(DialogTest, WithoutAScreenTheDialogIsCancelledAfterInit) {
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"init", "command 2", "destroy"}));
    EXPECT_FALSE(IsWindow(g_dialog));
    // A procedure that ignores Cancel is ended all the same.
    g_trace.clear();
    // The trace stays the same as before: Cancel is sent once, not repeated, and the result is
    // IDCANCEL although EndDialog was not called.
    g_ignoreCancel = true;
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"init", "command 2", "destroy"}));
}

// Both an unknown name and a null procedure give -1, which differs from the results TestDlgProc
// can give. The empty trace shows that the procedure was not called.
TEST_F(DialogTest, UnknownTemplateFails) {
    EXPECT_EQ(DialogBox(inst, "NODLG", main, &TestDlgProc), -1);
    EXPECT_EQ(DialogBox(inst, "TESTDLG", main, nullptr), -1);
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(DialogTest, BuildsControlsFromTheTemplate) {
    fe.canShowDialogs = true;
    std::vector<platform::WindowView> controls;
    platform::WindowView dialogView;
    // Starts as true so that the false expected below can come only from the view taken while the
    // dialog exists.
    bool ownerEnabled = true;
    // The views are taken during WM_INITDIALOG because the windows are gone when Run returns. The
    // controls and the disabled owner must therefore be in place before that message is sent.
    g_script = [&](HWND dlg) {
        platform::ViewWindow(dlg, &dialogView);
        for (HWND h : platform::ChildWindows(dlg)) {
            platform::WindowView v;
            platform::ViewWindow(h, &v);
            controls.push_back(v);
        }
        platform::WindowView o;
        platform::ViewWindow(main, &o);
        ownerEnabled = o.enabled;
        PostKey(dlg, VK_ESCAPE);
    };
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_TRUE(dialogView.isDialog);
    EXPECT_EQ(dialogView.text, "Test Settings");
    EXPECT_EQ(dialogView.owner, main);
    // The template gives the client area, in cells of 3 x 8 dialog units
    // (8 x 16 pixels): 132 x 96 units are 44 x 12 cells.
    EXPECT_EQ(dialogView.clientRect.right - dialogView.clientRect.left, 44 * 8);
    EXPECT_EQ(dialogView.clientRect.bottom - dialogView.clientRect.top, 12 * 16);
    // On a cell's corner, wherever the owner is.
    EXPECT_EQ(dialogView.clientRect.left % 8, 0);
    EXPECT_EQ(dialogView.clientRect.top % 16, 0);
    // The controls come back in template order, which is what lets the checks below pick them by
    // index.
    ASSERT_EQ(controls.size(), 9u);
    EXPECT_EQ(controls[1].id, kA1);
    EXPECT_EQ(controls[1].className, "BUTTON");
    // x 9, width 30: from column 3 (9 / 3) to before column 13 (39 / 3).
    EXPECT_EQ(controls[1].windowRect.left - dialogView.clientRect.left, 3 * 8);
    EXPECT_EQ(controls[1].windowRect.right - controls[1].windowRect.left, 10 * 8);
    EXPECT_EQ(controls[8].id, -1);
    EXPECT_EQ(controls[8].className, "STATIC");
    EXPECT_FALSE(ownerEnabled);
    platform::WindowView o;
    platform::ViewWindow(main, &o);
    EXPECT_TRUE(o.enabled);  // given back when the dialog ends
}

// Moving with an arrow key also checks the button reached, without a click. Tab leaves the group
// instead of going to its next button, and Return presses OK although the focus is on No. The
// result is 12 * 100 + 21 = 1221.
TEST_F(DialogTest, ArrowsMoveInTheGroupAndCheckRadioButtons) {
    fe.canShowDialogs = true;
    g_script = [&](HWND dlg) {
        PostKey(dlg, VK_DOWN);    // focus starts on One: to Two
        PostKey(dlg, VK_DOWN);    // Three
        PostKey(dlg, VK_TAB);     // to the Yes/No group
        PostKey(dlg, VK_RIGHT);   // No
        PostKey(dlg, VK_RETURN);  // the default button: OK
    };
    // OK reports Three (12) and No (21).
    EXPECT_EQ(Run(), 1221);
    EXPECT_EQ(g_trace.back(), "destroy");
}

// Clicks act at once, so this test needs no modal loop and leaves canShowDialogs alone. The click
// on OK calls EndDialog while WM_INITDIALOG is still running, and the trace shows that no Cancel
// command follows.
TEST_F(DialogTest, ClickingAnAutoRadioButtonUnchecksItsGroupOnly) {
    g_script = [&](HWND dlg) {
        EXPECT_TRUE(platform::ClickControl(GetDlgItem(dlg, kA3)));
        // The group box and the static text refuse the click, and neither adds a command to the
        // trace.
        EXPECT_FALSE(platform::ClickControl(GetDlgItem(dlg, kGroupA)));
        EXPECT_FALSE(platform::ClickControl(GetDlgItem(dlg, -1)));
        // Checking Three clears Two, while Yes keeps its mark because its WS_GROUP style starts a
        // separate group.
        EXPECT_EQ(IsDlgButtonChecked(dlg, kA2), 0u);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kA3), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kB1), 1u);
        // An id without a control reads as unchecked, both through the helper and through a
        // message sent to it.
        EXPECT_EQ(IsDlgButtonChecked(dlg, 999), 0u);
        EXPECT_EQ(SendDlgItemMessage(dlg, 999, BM_GETCHECK, 0, 0), 0);
        EXPECT_TRUE(platform::ClickControl(GetDlgItem(dlg, IDOK)));
    };
    // Three and Yes are checked, so the result is 12 * 100 + 20 = 1220.
    EXPECT_EQ(Run(), 1220);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"init", "command 12", "command 1", "destroy"}));
}

// Mnemonics ignore case: a lower-case c finds &Cancel. A posted WM_CLOSE ends in IDCANCEL although
// TestDlgProc has no case for it.
TEST_F(DialogTest, EscapeMnemonicsAndClose) {
    fe.canShowDialogs = true;
    struct Case {
        const char* name;
        std::function<void(HWND)> script;
        int16_t result;
    };
    const Case cases[] = {
        {"escape", [](HWND dlg) { PostMessage(dlg, WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
        {"mnemonic", [](HWND dlg) { PostMessage(dlg, WM_CHAR, 'c', 0); }, IDCANCEL},
        {"mnemonic ok", [](HWND dlg) { PostMessage(dlg, WM_CHAR, 'O', 0); }, 1120},
        {"close", [](HWND dlg) { PostMessage(dlg, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"space on focus",
         [](HWND dlg) {
             PostMessage(dlg, WM_KEYDOWN, VK_TAB, platform::kKeyShift);  // to Cancel
             PostMessage(dlg, WM_KEYDOWN, VK_SPACE, 0);
         },
         IDCANCEL},
    };
    // Every run builds a new dialog and WM_INITDIALOG checks Two and Yes again, so the cases do
    // not depend on each other. That is why the OK case gives 1120.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_script = c.script;
        EXPECT_EQ(Run(), c.result);
    }
}

// The message for the owner is queued ahead of OK, so the modal loop must pass it on to the
// owner's procedure before the dialog ends. Disabling the owner does not hold back posted
// messages.
TEST_F(DialogTest, MessagesForOtherWindowsAreDispatchedMeanwhile) {
    fe.canShowDialogs = true;
    g_script = [&](HWND dlg) {
        PostMessage(main, WM_USER, 1, 0);
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    };
    g_log.clear();
    Run();
    ASSERT_EQ(Logged(WM_USER).size(), 1u);
}

// The modal loop sees the quit and gives up with IDCANCEL, but WM_QUIT can still be fetched
// afterwards. If the dialog swallowed it, the program's outer loop would run on.
TEST_F(DialogTest, QuitEndsTheDialogAndStaysForTheProgramLoop) {
    fe.canShowDialogs = true;
    g_script = [](HWND) { PostQuitMessage(0); };
    EXPECT_EQ(Run(), IDCANCEL);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

// Closing the owner destroys it while the modal loop is running. Run must still return, with
// IDCANCEL, and the dialog must be gone as well.
TEST_F(DialogTest, DestroyingTheOwnerEndsTheDialog) {
    fe.canShowDialogs = true;
    g_script = [&](HWND) { PostMessage(main, WM_CLOSE, 0, 0); };
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(g_dialog));
}

TEST_F(DialogTest, TabMovesFocusAndFocusComesBackAfterTheDialog) {
    HWND child = MakeChild(main, 3);
    SetFocus(child);
    fe.canShowDialogs = true;
    std::vector<int16_t> focusIds;
    // Uses WM_USER as a probe: when it is dispatched to main, the id of the focused control is
    // recorded. Posted between the keys, it samples the focus after the keys queued before it and
    // ahead of those behind it.
    g_hook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_USER) {
            platform::WindowView v;
            platform::ViewWindow(GetFocus(), &v);
            focusIds.push_back(v.id);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    g_script = [&](HWND dlg) {
        PostMessage(main, WM_USER, 0, 0);  // first tab stop: One
        PostMessage(dlg, WM_KEYDOWN, VK_DOWN, 0);
        PostMessage(dlg, WM_KEYDOWN, VK_TAB, 0);  // from Two on to the next stop: Yes
        PostMessage(main, WM_USER, 0, 0);
        // Back into the group: at its checked button, Two.
        PostMessage(dlg, WM_KEYDOWN, VK_TAB, platform::kKeyShift);
        PostMessage(main, WM_USER, 0, 0);
        PostMessage(dlg, WM_KEYDOWN, VK_TAB, platform::kKeyShift);  // wraps to Cancel
        PostMessage(main, WM_USER, 0, 0);
        PostMessage(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    Run();
    // The four probes in order. The last one is Cancel because going back from the first radio
    // group finds no earlier tab stop and wraps round to the last.
    EXPECT_EQ(focusIds, (std::vector<int16_t>{kA1, kB1, kA2, IDCANCEL}));
    EXPECT_EQ(GetFocus(), child);
}

TEST_F(DialogTest, OwnerMenuIsRefusedWhileTheDialogRuns) {
    // MF_END marks the last item of its level: File is the last entry of the bar, and Exit the
    // last of the popup.
    static const platform::MenuItemTemplate items[] = {
        {"&File", 0, MF_POPUP | MF_END},
        {"E&xit", 103, MF_END},
    };
    static const platform::MenuTemplate menus[] = {{"M", items}};
    static const platform::ResourceSet set = {menus, 1, nullptr, 0, nullptr, 0, nullptr, 0};
    HINSTANCE menuInst = platform::RegisterInstance(&set);
    HWND withMenu = CreateWindow("TESTWND", "m", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0,
                                 LoadMenu(menuInst, "M"), 0, nullptr);
    fe.canShowDialogs = true;
    // Starts as true, so a script that did not run would fail the check below.
    bool chosen = true;
    g_script = [&](HWND dlg) {
        chosen = platform::ChooseMenuItem(withMenu, 103);
        PostMessage(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    DialogBox(inst, "TESTDLG", withMenu, &TestDlgProc);
    EXPECT_FALSE(chosen);
    // The same item is accepted once the dialog has ended, so the refusal came from the running
    // dialog and not from the menu.
    EXPECT_TRUE(platform::ChooseMenuItem(withMenu, 103));
}

// The message box goes to the front-end as a prompt with the caption first and the text second,
// the reverse of the argument order. MakeProcInstance hands back the same address it was given.
TEST_F(DialogTest, MessageBoxAndProcInstances) {
    EXPECT_EQ(MessageBox(main, "Help file missing", "Orvane Dorvik", MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(fe.prompts.size(), 1u);
    EXPECT_EQ(fe.prompts[0], "box: Orvane Dorvik: Help file missing");
    FARPROC p = reinterpret_cast<FARPROC>(&TestDlgProc);
    EXPECT_EQ(MakeProcInstance(p, inst), p);
    FreeProcInstance(p);
}

}  // namespace
