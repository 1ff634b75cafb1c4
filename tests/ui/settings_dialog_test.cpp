// The Communications Settings dialog as the user meets it: the buttons
// marked from the port parameters, the choices stored by "&Ok" and
// "Connec&t", nothing stored by "&Cancel", Connect after the dialog has
// closed, and the dialog on a front-end that cannot show it.
#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "link/command_line.h"
#include "platform/frontend/console/console_frontend.h"
#include "tests/ui/dialog_frontend.h"
#include "ui/settings_dialog.h"

namespace {

// Every field of a DCB as text, so that a difference shows which field.
std::string DcbText(const DCB& d) {
    std::ostringstream out;
    out << "Id " << int(d.Id) << " BaudRate " << d.BaudRate << " ByteSize " << int(d.ByteSize)
        << " Parity " << int(d.Parity) << " StopBits " << int(d.StopBits) << " Rls " << d.RlsTimeout
        << " Cts " << d.CtsTimeout << " Dsr " << d.DsrTimeout << " flags " << d.fBinary
        << d.fRtsDisable << d.fParity << d.fOutxCtsFlow << d.fOutxDsrFlow << d.fDtrDisable
        << d.fOutX << d.fInX << d.fPeChar << d.fNull << d.fChEvt << d.fDtrflow << d.fRtsflow
        << " chars " << int(d.XonChar) << ' ' << int(d.XoffChar) << ' ' << int(d.PeChar) << ' '
        << int(d.EofChar) << ' ' << int(d.EvtChar) << " lims " << d.XonLim << ' ' << d.XoffLim
        << " TxDelay " << d.TxDelay;
    return out.str();
}

class SettingsDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        char cmdLine[] = "";
        StartRun(cmdLine, SW_SHOWNORMAL);
        DispatchQueued();
        // Line discipline values of our own, to see that the dialog keeps them.
        App.CommDcb.RlsTimeout = 7;
        App.CommDcb.XonChar = 0x11;
        App.CommDcb.XoffChar = 0x13;
        App.CommDcb.XonLim = 10;
        App.CommDcb.XoffLim = 20;
        App.CommDcb.EofChar = 0x1A;
        App.CommDcb.TxDelay = 3;
        scripted_comm::ClearCalls();
    }

    void SetPort(BYTE id, DWORD rate, BYTE parity, BYTE stopBits, BYTE byteSize = 8) {
        App.CommDcb.Id = id;
        App.CommDcb.BaudRate = rate;
        App.CommDcb.Parity = parity;
        App.CommDcb.StopBits = stopBits;
        App.CommDcb.ByteSize = byteSize;
        App.CommId = id;
    }

    // The DCB as it should be after a confirmed dialog: these choices,
    // everything else (the data bits included) as before.
    static DCB Confirmed(DCB before, BYTE id, DWORD rate, BYTE parity, BYTE stopBits) {
        before.Id = id;
        before.BaudRate = rate;
        before.Parity = parity;
        before.StopBits = stopBits;
        return before;
    }

    static std::string GroupTitle(HWND dialog, int16_t id) {
        char text[64];
        GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
        return text;
    }

    // Runs the Settings command with `script` as the user's input.
    void RunSettings(DialogFrontEnd::Script script) {
        dialogs_.scripts.push_back(std::move(script));
        EXPECT_EQ(Command(IDM_SETTINGS), 1);
        ASSERT_FALSE(dialogs_.seen.empty()) << "no dialog appeared";
        EXPECT_TRUE(dialogs_.scripts.empty());
    }

    bool Grayed(UINT id) const {
        return (GetMenuState(GetMenu(App.hWndMain), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }

    // Whether a dialog window is left.
    static bool AnyDialog() {
        for (HWND h : platform::AllWindows()) {
            platform::WindowView v;
            if (platform::ViewWindow(h, &v) && v.isDialog) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SettingsDialogTest, OpensOwnedByTheMainWindowWhichIsDisabledMeanwhile) {
    bool mainEnabled = true;
    RunSettings([&](HWND dialog) {
        platform::WindowView main;
        platform::ViewWindow(App.hWndMain, &main);
        mainEnabled = main.enabled;
        DialogFrontEnd::Click(dialog, IDCANCEL);
    });
    const DialogSeen& seen = dialogs_.seen.back();
    EXPECT_EQ(seen.dialog.text, "Communications Settings");
    EXPECT_EQ(seen.dialog.owner, App.hWndMain);
    EXPECT_EQ(seen.controls.size(), 23u);
    EXPECT_FALSE(mainEnabled);
    EXPECT_FALSE(AnyDialog());
    EXPECT_TRUE(MainWindowEnabled());
}

// One button per group is marked from CommDcb; "&Ok" without a choice
// stores what the marks say and sets CommId. A value that has no button
// opens with none of its group marked, and "&Ok" keeps it: nothing the user
// did not change is lost.
TEST_F(SettingsDialogTest, MarksFromTheParametersAndOkStoresTheMarks) {
    struct Case {
        const char* name;
        BYTE id;
        DWORD rate;
        BYTE parity, stopBits, byteSize;
        std::vector<int16_t> marked;  // in template order
        BYTE storedId;
        DWORD storedRate;
        BYTE storedParity, storedStopBits;
    };
    // clang-format off
    const Case cases[] = {
        {"com2 2400 odd two bits", 1, 2400, 1, 2, 8, {IDC_COM2, IDC_BAUD2400, IDC_STOP2, IDC_ODD}, 1, 2400, 1, 2},
        {"com4 19200 even", 3, 19200, 2, 0, 8, {IDC_COM4, IDC_BAUD19200, IDC_STOP1, IDC_EVEN}, 3, 19200, 2, 0},
        {"com1 300 none", 0, 300, 0, 0, 8, {IDC_COM1, IDC_BAUD300, IDC_STOP1, IDC_NONE}, 0, 300, 0, 0},
        {"com3 600", 2, 600, 0, 0, 8, {IDC_COM3, IDC_BAUD600, IDC_STOP1, IDC_NONE}, 2, 600, 0, 0},
        {"1200", 0, 1200, 0, 0, 8, {IDC_COM1, IDC_BAUD1200, IDC_STOP1, IDC_NONE}, 0, 1200, 0, 0},
        {"4800", 0, 4800, 0, 0, 8, {IDC_COM1, IDC_BAUD4800, IDC_STOP1, IDC_NONE}, 0, 4800, 0, 0},
        {"38400 has no button and is kept", 1, 38400, 0, 0, 8, {IDC_COM2, IDC_STOP1, IDC_NONE}, 1, 38400, 0, 0},
        {"57600 is kept", 1, 57600, 0, 0, 8, {IDC_COM2, IDC_STOP1, IDC_NONE}, 1, 57600, 0, 0},
        {"115200 is kept", 0, 115200, 2, 2, 8, {IDC_COM1, IDC_STOP2, IDC_EVEN}, 0, 115200, 2, 2},
        {"4000000 is kept", 0, 4000000, 0, 0, 8, {IDC_COM1, IDC_STOP1, IDC_NONE}, 0, 4000000, 0, 0},
        {"110 is kept", 1, 110, 0, 0, 8, {IDC_COM2, IDC_STOP1, IDC_NONE}, 1, 110, 0, 0},
        {"mark parity is kept", 0, 9600, 3, 0, 8, {IDC_COM1, IDC_BAUD9600, IDC_STOP1}, 0, 9600, 3, 0},
        {"space parity is kept", 0, 9600, 4, 0, 8, {IDC_COM1, IDC_BAUD9600, IDC_STOP1}, 0, 9600, 4, 0},
        {"one and a half stop bits are kept", 0, 9600, 0, 1, 8, {IDC_COM1, IDC_BAUD9600, IDC_NONE}, 0, 9600, 0, 1},
        {"port 4 shows com1", 4, 9600, 0, 0, 8, {IDC_COM1, IDC_BAUD9600, IDC_STOP1, IDC_NONE}, 0, 9600, 0, 0},
        {"port 255 shows com1", 255, 9600, 0, 0, 8, {IDC_COM1, IDC_BAUD9600, IDC_STOP1, IDC_NONE}, 0, 9600, 0, 0},
        {"seven data bits are kept", 1, 9600, 2, 0, 7, {IDC_COM2, IDC_BAUD9600, IDC_STOP1, IDC_EVEN}, 1, 9600, 2, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPort(c.id, c.rate, c.parity, c.stopBits, c.byteSize);
        App.CommId = 3;  // what the dialog stores replaces it
        DCB before = App.CommDcb;
        dialogs_.seen.clear();
        RunSettings(DialogFrontEnd::Clicks({IDOK}));
        ASSERT_EQ(dialogs_.seen.size(), 1u);
        EXPECT_EQ(dialogs_.seen[0].Marked(), c.marked);
        EXPECT_EQ(DcbText(App.CommDcb), DcbText(Confirmed(before, c.storedId, c.storedRate,
                                                          c.storedParity, c.storedStopBits)));
        EXPECT_EQ(App.CommId, c.storedId);
        EXPECT_FALSE(AnyDialog());
    }
    // "&Ok" connects nothing.
    DispatchQueued();
    EXPECT_FALSE(scripted_comm::IsOpen());
    EXPECT_TRUE(scripted_comm::Calls().empty());
}

// The user's clicks decide; within a group the automatic radio buttons
// leave one marked. The dialog opens with Com1, no rate, 2 Bits and Even.
TEST_F(SettingsDialogTest, OkStoresTheClickedChoices) {
    struct Case {
        const char* name;
        std::vector<int16_t> clicks;
        BYTE id;
        DWORD rate;
        BYTE parity, stopBits;
    };
    const Case cases[] = {
        {"every group", {IDC_COM3, IDC_BAUD1200, IDC_STOP2, IDC_EVEN}, 2, 1200, 2, 2},
        {"the last click in a group wins",
         {IDC_COM4, IDC_COM2, IDC_BAUD300, IDC_BAUD19200},
         1,
         19200,
         2,
         2},
        {"odd replaces even, the rate without a button kept", {IDC_ODD}, 0, 38400, 1, 2},
        {"none and one bit", {IDC_NONE, IDC_STOP1}, 0, 38400, 0, 0},
        {"a rate chosen where none was marked", {IDC_BAUD600}, 0, 600, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPort(0, 38400, 2, 2);
        DCB before = App.CommDcb;
        std::vector<int16_t> clicks = c.clicks;
        clicks.push_back(IDOK);
        RunSettings(DialogFrontEnd::Clicks(clicks));
        EXPECT_EQ(DcbText(App.CommDcb),
                  DcbText(Confirmed(before, c.id, c.rate, c.parity, c.stopBits)));
        EXPECT_EQ(App.CommId, c.id);
    }
}

// The rate group's title names a rate that has no button, so the user sees
// it; once a rate button is chosen the title is the usual one again. Opened
// at 115200 and confirmed, the dialog keeps 115200; a rate chosen replaces
// it.
TEST_F(SettingsDialogTest, RateWithoutAButtonIsShownAndKept) {
    struct Case {
        DWORD rate;
        std::vector<int16_t> clicks;
        const char* title;       // when the dialog opens
        const char* titleAfter;  // after the clicks
        DWORD stored;
    };
    const Case cases[] = {
        {115200, {}, "&Baud 115200", "&Baud 115200", 115200},
        {115200, {IDC_BAUD2400}, "&Baud 115200", "&Baud rate", 2400},
        {57600, {IDC_STOP2, IDC_ODD}, "&Baud 57600", "&Baud 57600", 57600},
        {9600, {}, "&Baud rate", "&Baud rate", 9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " bit/s, " + std::to_string(c.clicks.size()) +
                     " clicks");
        SetPort(0, c.rate, 0, 0);
        std::string opened;
        std::string after;
        RunSettings([&](HWND d) {
            opened = GroupTitle(d, IDC_RATEGROUP);
            // Clicked at once (not posted), to read the title after them.
            for (int16_t id : c.clicks) {
                SendMessage(GetDlgItem(d, id), WM_LBUTTONUP, 0, 0);
            }
            after = GroupTitle(d, IDC_RATEGROUP);
            DialogFrontEnd::Click(d, IDOK);
        });
        EXPECT_EQ(opened, c.title);
        EXPECT_EQ(after, c.titleAfter);
        EXPECT_EQ(App.CommDcb.BaudRate, c.stored);
    }
}

// While the dialog is open the status line names the device of the Com
// button reached (first the marked one); when it ends, the open port's
// again (-1), whichever way it ends.
TEST_F(SettingsDialogTest, StatusLineNamesTheDeviceOfTheComButtonReached) {
    struct Case {
        const char* name;
        std::vector<int16_t> clicks;  // the last one ends the dialog
        std::vector<int16_t> shown;
    };
    const Case cases[] = {
        {"opened and cancelled", {IDCANCEL}, {1, -1}},
        {"two ports reached, then Ok", {IDC_COM3, IDC_COM1, IDOK}, {1, 2, 0, -1}},
        {"other buttons name nothing", {IDC_BAUD1200, IDC_EVEN, IDC_COM4, IDM_CONNECT}, {1, 3, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPort(1, 9600, 0, 0);
        scripted_comm::Reset();
        RunSettings(DialogFrontEnd::Clicks(c.clicks));
        EXPECT_EQ(scripted_comm::ShownDevices(), c.shown);
        DispatchQueued();
        if (App.fConnected) {
            Command(IDM_CONNECT, 1);
        }
    }
}

// Should a group hold more than one mark (only BM_SETCHECK can do that),
// the first marked button in the order Com1..Com4, 300..19200, Even, Odd
// wins.
TEST_F(SettingsDialogTest, TheFirstMarkedButtonOfAGroupWins) {
    SetPort(3, 19200, 0, 0);  // Com4 and 19200 marked from the start
    RunSettings([](HWND d) {
        for (int16_t id : {IDC_COM2, IDC_BAUD4800, IDC_BAUD600, IDC_ODD, IDC_EVEN}) {
            PostMessage(GetDlgItem(d, id), BM_SETCHECK, 1, 0);
        }
        DialogFrontEnd::Click(d, IDOK);
    });
    EXPECT_EQ(App.CommDcb.Id, 1);
    EXPECT_EQ(App.CommDcb.BaudRate, 600);
    EXPECT_EQ(App.CommDcb.Parity, 2);
}

// "&Cancel", Escape and Close store nothing, whatever was clicked before;
// "&Ok" and "Connec&t" store (the 7 data bits kept).
TEST_F(SettingsDialogTest, OnlyOkAndConnectStore) {
    struct Case {
        const char* name;
        DialogFrontEnd::Script finish;
        bool stores;
    };
    const Case cases[] = {
        {"cancel", [](HWND d) { DialogFrontEnd::Click(d, IDCANCEL); }, false},
        {"escape", [](HWND d) { PostMessage(d, WM_KEYDOWN, VK_ESCAPE, 0); }, false},
        {"close", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); }, false},
        {"ok", [](HWND d) { DialogFrontEnd::Click(d, IDOK); }, true},
        {"enter", [](HWND d) { PostMessage(d, WM_KEYDOWN, VK_RETURN, 0); }, true},
        {"connect", [](HWND d) { DialogFrontEnd::Click(d, IDM_CONNECT); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPort(1, 2400, 1, 2, 7);
        App.CommId = -1;  // as a failed open leaves it
        // An unreadable stored text waits to be written back unless the
        // user changes the settings.
        std::strcpy(App.KeptSettings, "bogus");
        DCB before = App.CommDcb;
        RunSettings([&](HWND d) {
            DialogFrontEnd::Clicks({IDC_COM4, IDC_BAUD19200, IDC_EVEN, IDC_STOP1})(d);
            c.finish(d);
        });
        if (c.stores) {
            EXPECT_EQ(DcbText(App.CommDcb), DcbText(Confirmed(before, 3, 19200, 2, 0)));
            EXPECT_EQ(App.CommId, 3);
            EXPECT_STREQ(App.KeptSettings, "");
        } else {
            EXPECT_EQ(DcbText(App.CommDcb), DcbText(before));
            EXPECT_EQ(App.CommDcb.ByteSize, 7);
            EXPECT_EQ(App.CommId, -1);
            EXPECT_STREQ(App.KeptSettings, "bogus");
        }
        EXPECT_FALSE(AnyDialog());
        DispatchQueued();
        if (App.fConnected) {
            Command(IDM_CONNECT, 1);
        }
    }
}

// "Connec&t" closes the dialog first; then the port opens with the
// parameters just chosen and Settings is no longer available.
TEST_F(SettingsDialogTest, ConnectOpensThePortAfterTheDialogHasClosed) {
    SetPort(1, 9600, 0, 0);
    EXPECT_FALSE(Grayed(IDM_SETTINGS));
    RunSettings(DialogFrontEnd::Clicks({IDC_COM3, IDC_BAUD4800, IDC_ODD, IDC_STOP2, IDM_CONNECT}));
    EXPECT_FALSE(AnyDialog());
    EXPECT_FALSE(scripted_comm::IsOpen()) << "the port opened while the dialog was open";
    EXPECT_EQ(frontEnd_.appended.find("Communications port opened"), std::string::npos);

    DispatchQueued();
    ASSERT_TRUE(scripted_comm::IsOpen());
    EXPECT_EQ(scripted_comm::LastOpenName(), "com3");
    const DCB& applied = scripted_comm::LastCommState();
    EXPECT_EQ(applied.BaudRate, 4800);
    EXPECT_EQ(applied.ByteSize, 8);
    EXPECT_EQ(applied.Parity, 1);
    EXPECT_EQ(applied.StopBits, 2);
    EXPECT_EQ(App.fConnected, 1);
    EXPECT_EQ(App.CommId, 2);
    EXPECT_TRUE(Grayed(IDM_SETTINGS));
    EXPECT_NE(PaneText().find(Opened(2)), std::string::npos);
}

// A failed open leaves CommId without a port; confirming the dialog sets it
// to the marked port again, so the next Connect opens that port.
TEST_F(SettingsDialogTest, ConfirmingAfterAFailedOpenChoosesThePortAgain) {
    SetPort(1, 9600, 0, 0);
    scripted_comm::FailNextOpen(-2);
    Command(IDM_CONNECT);
    ASSERT_FALSE(scripted_comm::IsOpen());
    ASSERT_LT(App.CommId, 0);

    RunSettings(DialogFrontEnd::Clicks({IDOK}));
    EXPECT_EQ(dialogs_.seen.back().Marked(),
              (std::vector<int16_t>{IDC_COM2, IDC_BAUD9600, IDC_STOP1, IDC_NONE}));
    EXPECT_EQ(App.CommId, 1);

    Command(IDM_CONNECT);
    EXPECT_TRUE(scripted_comm::IsOpen());
    EXPECT_EQ(scripted_comm::LastOpenName(), "com2");
}

// A front-end that cannot show dialogs (the console) cancels the dialog at
// once: nothing is stored and nothing connects. The procedure itself ends
// it, with 1.
TEST_F(SettingsDialogTest, WithoutAScreenTheDialogEndsAsCancelled) {
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    {
        platform::ConsoleFrontEnd console(devNull, devNull, "");
        platform::SetFrontEnd(&console);
        SetPort(2, 1200, 2, 2, 7);
        DCB before = App.CommDcb;
        size_t windows = platform::AllWindows().size();

        EXPECT_EQ(Command(IDM_SETTINGS), 1);
        EXPECT_EQ(DialogBox(App.hInst, "SETTINGSDLG", App.hWndMain, &SETTINGDLGPROC), 1);
        EXPECT_EQ(DcbText(App.CommDcb), DcbText(before));
        EXPECT_EQ(App.CommId, 2);
        EXPECT_EQ(platform::AllWindows().size(), windows);
        DispatchQueued();
        EXPECT_FALSE(scripted_comm::IsOpen());
        platform::SetFrontEnd(&dialogs_);
    }
    close(devNull);
    EXPECT_TRUE(dialogs_.seen.empty());
}

}  // namespace
