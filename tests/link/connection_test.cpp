// The Connect toggle: port names, the calls on the port, the texts, the menu
// states, and the line discipline the port is set with.
#include "link/connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/link/link_fixture.h"

namespace {

// What Connect writes into the pane for port `id` (the scripted driver's
// devices are the default ones).
std::string Opened(int id) {
    return "\r\n --- Communications port opened: COM" + std::to_string(id + 1) + " (/dev/ttyS" +
           std::to_string(id) + "). ---\r\n\r\n";
}
const char kClosed[] = "\r\n --- Communications port closed. ---\r\n\r\n";
const char kOpenError[] = "\r\n --- Error opening communications port. ---\r\n\r\n";
const char kStateError[] = "\r\n --- Error setting communication parameters. ---\r\n\r\n";

// Both bits together: comparing the masked state with kOff demands both, comparing it with 0
// demands neither, so an item with just one of them fails either check.
const int16_t kOff = MF_GRAYED | MF_DISABLED;

class ConnectionTest : public LinkFixture {
protected:
    // The state start-up leaves: port `port` chosen, its record prepared.
    void ChoosePort(int16_t port) {
        App.CommId = port;
        App.CommDcb.Id = (BYTE)port;
        App.CommDcb.BaudRate = 9600;
        App.CommDcb.ByteSize = 8;
        // Comes last because it works on the values set above; with NO_RATE_GIVEN the 9600 stays
        // in the record.
        PrepareCommDcb(NO_RATE_GIVEN);
    }

    static void SendConnect(LPARAM lParam) {
        // SendMessage returns after the handler has run, so callers can check the outcome on the
        // next line without pumping messages.
        SendMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, lParam);
    }

    static void ExpectConnectedMenus() {
        // While connected the port settings are locked and the transfers are offered;
        // ExpectDisconnectedMenus checks the exact reverse.
        EXPECT_EQ(ItemState(IDM_CONNECT) & MF_CHECKED, MF_CHECKED);
        EXPECT_EQ(ItemState(IDM_SETTINGS) & kOff, kOff);
        EXPECT_EQ(ItemState(IDM_SEND) & kOff, 0);
        EXPECT_EQ(ItemState(IDM_RECEIVE) & kOff, 0);
    }

    static void ExpectDisconnectedMenus() {
        EXPECT_EQ(ItemState(IDM_CONNECT) & MF_CHECKED, 0);
        EXPECT_EQ(ItemState(IDM_SETTINGS) & kOff, 0);
        EXPECT_EQ(ItemState(IDM_SEND) & kOff, kOff);
        EXPECT_EQ(ItemState(IDM_RECEIVE) & kOff, kOff);
    }
};

// The Connect of start-up (posted, lParam 1) and of the menu (lParam 0) do
// the same.
TEST_F(ConnectionTest, ConnectOpensAndSetsThePort) {
    for (LPARAM lParam : {0, 1}) {
        SCOPED_TRACE("lParam " + std::to_string(lParam));
        TearDown();
        SetUp();
        ChoosePort(1);
        ExpectDisconnectedMenus();

        PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, lParam);
        PumpMessages();

        EXPECT_EQ(App.fConnected, 1);
        EXPECT_EQ(App.CommId, 1);
        EXPECT_TRUE(scripted_comm::IsOpen());
        const std::vector<std::string> calls = {"OpenComm com2 1024 256", "FlushComm 1 0",
                                                "FlushComm 1 1", "SetCommState"};
        EXPECT_EQ(scripted_comm::Calls(), calls);
        EXPECT_EQ(scripted_comm::LastCommState().Id, 1);
        EXPECT_EQ(scripted_comm::LastCommState().fRtsflow, 1u);
        EXPECT_EQ(PaneText(), Opened(1));
        EXPECT_TRUE(frontEnd_.diagnostics.empty()) << "the chosen port needs no word";
        EXPECT_EQ(GetFocus(), App.hWndEdit);
        ExpectConnectedMenus();
    }
}

TEST_F(ConnectionTest, OpenFailureKeepsTheCodeAndNextConnectOpensCom1) {
    ChoosePort(0);
    scripted_comm::FailNextOpen(IE_OPEN);
    SendConnect(0);

    EXPECT_EQ(App.fConnected, 0);
    EXPECT_EQ(App.CommId, IE_OPEN);
    EXPECT_EQ(PaneText(), kOpenError);
    EXPECT_FALSE(scripted_comm::IsOpen());
    const std::vector<std::string> failed = {"OpenComm com1 1024 256"};
    EXPECT_EQ(scripted_comm::Calls(), failed);
    ExpectDisconnectedMenus();

    SendConnect(0);
    EXPECT_EQ(scripted_comm::LastOpenName(), "com1");
    EXPECT_EQ(App.fConnected, 1);
    EXPECT_EQ(App.CommId, 0);
    EXPECT_EQ(PaneText(), kOpenError + Opened(0));
    // A port the user did not choose: the status line says which it is.
    ASSERT_FALSE(frontEnd_.diagnostics.empty());
    EXPECT_EQ(frontEnd_.diagnostics.back(),
              "opened COM1 (/dev/ttyS0): after a failed open Connect opens COM1");
    ExpectConnectedMenus();
}

TEST_F(ConnectionTest, AfterAFailedOpenOfCom2TheNextConnectOpensCom1) {
    ChoosePort(1);
    scripted_comm::FailNextOpen(IE_BADID);
    SendConnect(0);
    EXPECT_EQ(scripted_comm::LastOpenName(), "com2");
    EXPECT_EQ(App.CommId, IE_BADID);

    SendConnect(0);
    EXPECT_EQ(scripted_comm::LastOpenName(), "com1");
    // The record still names COM2, so the port must not stay open unless
    // the connection was made.
    EXPECT_EQ(scripted_comm::IsOpen(), App.fConnected != 0);
    // The status line names the device opened and why its parameters were
    // refused.
    const std::vector<std::string> said = {
        "opened COM1 (/dev/ttyS0): after a failed open Connect opens COM1",
        "the port parameters are for COM2, not for COM1 (/dev/ttyS0): choose the port in the "
        "Communications Settings dialog"};
    EXPECT_EQ(frontEnd_.diagnostics, said);
}

TEST_F(ConnectionTest, RefusedParametersCloseThePortAndNextConnectOpensItAnew) {
    ChoosePort(2);
    scripted_comm::SetCommStateResult(-1);
    SendConnect(0);

    EXPECT_EQ(App.fConnected, 0);
    EXPECT_EQ(App.CommId, 2);
    EXPECT_FALSE(scripted_comm::IsOpen());
    const std::vector<std::string> refused = {"OpenComm com3 1024 256", "FlushComm 2 0",
                                              "FlushComm 2 1", "SetCommState", "CloseComm 2"};
    EXPECT_EQ(scripted_comm::Calls(), refused);
    EXPECT_EQ(PaneText(), kStateError);
    ExpectDisconnectedMenus();

    scripted_comm::SetCommStateResult(0);
    scripted_comm::ClearCalls();
    SendConnect(0);
    EXPECT_EQ(scripted_comm::Calls().front(), "OpenComm com3 1024 256");
    EXPECT_EQ(App.fConnected, 1);
    EXPECT_TRUE(scripted_comm::IsOpen());
    EXPECT_EQ(PaneText(), kStateError + Opened(2));
    ExpectConnectedMenus();
}

TEST_F(ConnectionTest, DisconnectClosesThePortWithTextUnlessLParamIsSet) {
    struct DisconnectCase {
        LPARAM lParam;
        std::string text;
    };
    const DisconnectCase cases[] = {{0, kClosed}, {1, ""}};
    for (const DisconnectCase& c : cases) {
        SCOPED_TRACE("lParam " + std::to_string(c.lParam));
        TearDown();
        SetUp();
        ChoosePort(1);
        SendConnect(0);
        ASSERT_EQ(App.fConnected, 1);
        App.TransferFlags = TF_RECEIVE | TF_ECHO;
        SetWindowText(App.hWndMain, "Receiving [data.txt]");
        scripted_comm::ClearCalls();

        SendConnect(c.lParam);

        EXPECT_EQ(App.fConnected, 0);
        EXPECT_EQ(App.CommId, 1);
        EXPECT_FALSE(scripted_comm::IsOpen());
        const std::vector<std::string> calls = {"FlushComm 1 0", "FlushComm 1 1", "CloseComm 1"};
        EXPECT_EQ(scripted_comm::Calls(), calls);
        EXPECT_EQ(PaneText(), Opened(1) + c.text);
        EXPECT_EQ(MainTitle(), APP_TITLE);
        // A disconnect pauses a transfer, it does not end it.
        EXPECT_EQ(App.TransferFlags, TF_RECEIVE | TF_ECHO);
        ExpectDisconnectedMenus();

        // And the toggle connects again.
        SendConnect(c.lParam);
        EXPECT_EQ(App.fConnected, 1);
        ExpectConnectedMenus();
    }
}

// The port is set with the fixed line discipline whatever the record held
// when start-up prepared it: all zero, or every field and bit set.
// A device that hangs up while no transfer runs (an adapter pulled): the
// port is closed as a disconnect closes it, the pane and the status line
// say why, and the next Connect opens it again. Other error bits leave the
// connection alone.
TEST_F(ConnectionTest, HungUpPortIsClosedAndTheNextConnectOpensItAgain) {
    ChoosePort(1);
    SendConnect(0);
    ASSERT_EQ(App.fConnected, 1);
    scripted_comm::RaiseError(CE_FRAME);
    WatchConnection();
    EXPECT_EQ(App.fConnected, 1);
    EXPECT_EQ(PaneText(), Opened(1));

    scripted_comm::HangUp();
    scripted_comm::ClearCalls();
    WatchConnection();
    EXPECT_EQ(App.fConnected, 0);
    EXPECT_FALSE(scripted_comm::IsOpen());
    const std::vector<std::string> calls = {"GetCommError", "FlushComm 1 0", "FlushComm 1 1",
                                            "CloseComm 1"};
    EXPECT_EQ(scripted_comm::Calls(), calls);
    EXPECT_EQ(PaneText(), Opened(1) + "\r\n --- COM2 (/dev/ttyS1) hung up. ---\r\n\r\n" + kClosed);
    ASSERT_FALSE(frontEnd_.diagnostics.empty());
    EXPECT_EQ(frontEnd_.diagnostics.back(), "COM2 (/dev/ttyS1) hung up");
    EXPECT_EQ(MainTitle(), APP_TITLE);
    ExpectDisconnectedMenus();

    WatchConnection();  // nothing to watch while disconnected
    EXPECT_EQ(scripted_comm::Calls(), calls);

    SendConnect(0);
    EXPECT_EQ(scripted_comm::LastOpenName(), "com2");
    EXPECT_EQ(App.fConnected, 1);
    ExpectConnectedMenus();
}

// The port is set with the fixed line discipline whatever the record held
// when start-up prepared it: all zero, or every field and bit set.
TEST_F(ConnectionTest, PortIsSetWithTheLineDiscipline) {
    // Two opposite fills expose a field that is not assigned: one that should be 0 fails after
    // 0xFF, one that should be 1 fails after 0x00. CtsTimeout, wanted at 1000, fails after both.
    for (BYTE fill : {0x00, 0xFF}) {
        SCOPED_TRACE("record filled with " + std::to_string(fill));
        TearDown();
        SetUp();
        // Must come before ChoosePort, which then overwrites the port, rate and byte size and
        // prepares the rest of the filled record.
        std::memset(&App.CommDcb, fill, sizeof App.CommDcb);
        ChoosePort(1);
        SendConnect(0);
        ASSERT_EQ(App.fConnected, 1);
        ExpectLineDiscipline(scripted_comm::LastCommState());
    }
}

TEST_F(ConnectionTest, PortNumberOutsideTheRangeOpensCom1) {
    struct PortCase {
        int16_t commId;
        const char* name;
    };
    // Ports 0 to 3 have names of their own; 4 and above, and negative numbers, open com1.
    const PortCase cases[] = {{0, "com1"}, {1, "com2"},  {2, "com3"},   {3, "com4"},
                              {4, "com1"}, {35, "com1"}, {-49, "com1"}, {-1, "com1"}};
    for (const PortCase& c : cases) {
        SCOPED_TRACE("CommId " + std::to_string(c.commId));
        scripted_comm::Reset();
        // With the flag still set, SendConnect would disconnect and no port name would be
        // recorded.
        App.fConnected = 0;
        App.CommId = c.commId;
        SendConnect(0);
        EXPECT_EQ(scripted_comm::LastOpenName(), c.name);
        // The record's Id is not matched to CommId here, so the test does not demand a connection,
        // just the name. If one was made, it is closed again without text.
        if (App.fConnected) {
            SendConnect(1);
        }
    }
}

// ---- PrepareCommDcb -------------------------------------------------------

struct PrepareCase {
    // -1 means no port was given, and CommId is then taken from idBefore. Other negative values
    // are kept as they are.
    int16_t commIdGiven;
    BYTE idBefore;
    DWORD rateGiven;
    int16_t commId;
    // The low byte of commId: 0x0123 gives 0x23, and -49 gives 256 - 49 = 207, which is 0xCF.
    BYTE id;
    DWORD baudRate;
};

// Rates 0 and 0xFFFF are applied like other numbers; NO_RATE_GIVEN alone keeps the stored 9600.
// Rates above 16 bits, such as 115200, must arrive uncut.
const PrepareCase kPrepareCases[] = {
    {-1, 1, NO_RATE_GIVEN, 1, 1, 9600},        // nothing given: the stored port and rate
    {-1, 200, NO_RATE_GIVEN, 200, 200, 9600},  // CommId takes any Id, 0..255
    {0, 1, NO_RATE_GIVEN, 0, 0, 9600},
    {3, 1, 19200, 3, 3, 19200},
    {4, 1, 0, 4, 4, 0},
    {35, 0, 110, 35, 35, 110},
    {0x0123, 0, 0xFFFE, 0x0123, 0x23, 0xFFFE},
    {0, 0, 0xFFFF, 0, 0, 0xFFFF},
    {0, 0, 115200, 0, 0, 115200},
    {0, 0, 4000000, 0, 0, 4000000},
    {-49, 1, NO_RATE_GIVEN, -49, 0xCF, 9600},
    {-2, 1, NO_RATE_GIVEN, -2, 0xFE, 9600},
};

TEST(PrepareCommDcb, AppliesPortAndRateGiven) {
    for (const PrepareCase& c : kPrepareCases) {
        SCOPED_TRACE("CommId " + std::to_string(c.commIdGiven) + ", Id " +
                     std::to_string(c.idBefore) + ", rate " + std::to_string(c.rateGiven));
        App = AppState{};
        App.CommId = c.commIdGiven;
        App.CommDcb.Id = c.idBefore;
        App.CommDcb.BaudRate = 9600;
        PrepareCommDcb(c.rateGiven);
        EXPECT_EQ(App.CommId, c.commId);
        EXPECT_EQ(App.CommDcb.Id, c.id);
        EXPECT_EQ(App.CommDcb.BaudRate, c.baudRate);
    }
}

TEST(PrepareCommDcb, LeavesTheOtherFieldsAsTheyWere) {
    App = AppState{};
    App.CommId = -1;
    App.CommDcb.Id = 1;
    // Not 9600, so a default written over the stored rate would show. The timeout, flag and
    // characters set below are outside the fixed line discipline and must survive as well.
    App.CommDcb.BaudRate = 2400;
    App.CommDcb.ByteSize = 7;
    App.CommDcb.Parity = EVENPARITY;
    App.CommDcb.StopBits = TWOSTOPBITS;
    App.CommDcb.RlsTimeout = 77;
    App.CommDcb.fPeChar = 1;
    App.CommDcb.XonChar = 0x11;
    App.CommDcb.EofChar = 0x1A;
    PrepareCommDcb(NO_RATE_GIVEN);
    ExpectLineParameters(App.CommDcb, {1, 2400, 7, EVENPARITY, TWOSTOPBITS});
    EXPECT_EQ(App.CommDcb.RlsTimeout, 77u);
    EXPECT_EQ(App.CommDcb.fPeChar, 1u);
    EXPECT_EQ(App.CommDcb.XonChar, 0x11);
    EXPECT_EQ(App.CommDcb.EofChar, 0x1A);
}

}  // namespace
