// Connection control: the fixed line discipline written into CommDcb at
// start-up, and the Connect command that opens and closes the port.
#include "link/connection.h"

#include "app/app_state.h"
#include "app/exit_status.h"
#include "platform/api/comm_api.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"

#define RX_QUEUE_SIZE 1024
#define TX_QUEUE_SIZE 256

static const char* const PortNames[4] = {"com1", "com2", "com3", "com4"};

void PrepareCommDcb(DWORD rateGiven) {
    // CommId is still -1 when no port option was given, so the port from the stored settings is
    // used. Otherwise the option replaces the stored one: P2 gives CommId 1, which Connect opens
    // as com2.
    if (App.CommId == -1) {
        App.CommId = App.CommDcb.Id;
    } else {
        App.CommDcb.Id = (BYTE)(App.CommId & 0xFF);
        // An emptied KeptSettings makes SaveCommSettings write a text built from CommDcb; left in
        // place, the unreadable stored text would be written back and the option lost.
        App.KeptSettings[0] = '\0';
    }
    if (rateGiven != NO_RATE_GIVEN) {
        App.CommDcb.BaudRate = rateGiven;
        App.KeptSettings[0] = '\0';
    }

    // Set after BuildCommDCB has filled the record, so these values override what it left there.
    App.CommDcb.CtsTimeout = 1000;
    App.CommDcb.DsrTimeout = 0;
    App.CommDcb.fBinary = 1;
    App.CommDcb.fRtsDisable = 0;
    App.CommDcb.fParity = 1;
    App.CommDcb.fOutxCtsFlow = 1;
    App.CommDcb.fOutxDsrFlow = 0;
    App.CommDcb.fDtrDisable = 0;
    // With XON/XOFF off both ways, those two characters pass as plain data; CTS and RTS hold the
    // flow instead.
    App.CommDcb.fOutX = 0;
    App.CommDcb.fInX = 0;
    App.CommDcb.fNull = 0;
    App.CommDcb.fChEvt = 0;
    App.CommDcb.fDtrflow = 0;
    App.CommDcb.fRtsflow = 1;
}

// Switches the menu items to the connected (1) or disconnected (0) state.
static void SetConnectedMenus(int16_t connected) {
    HMENU hMenu = GetMenu(App.hWndMain);
    UINT off = MF_DISABLED | MF_GRAYED;
    CheckMenuItem(hMenu, IDM_CONNECT, connected ? MF_CHECKED : MF_UNCHECKED);
    EnableMenuItem(hMenu, IDM_SETTINGS, connected ? off : MF_ENABLED);
    EnableMenuItem(hMenu, IDM_SEND, connected ? MF_ENABLED : off);
    EnableMenuItem(hMenu, IDM_RECEIVE, connected ? MF_ENABLED : off);
}

static void Connect() {
    // An index outside 0 to 3 falls back to com1.
    LPCSTR name = PortNames[0];
    if (App.CommId >= 0 && App.CommId <= 3) {
        name = PortNames[App.CommId];
    }

    // CommId goes in as a port index and from here on holds OpenComm's result, which the flush and
    // close calls take.
    App.CommId = OpenComm(name, RX_QUEUE_SIZE, TX_QUEUE_SIZE);
    if (App.CommId < 0) {
        AppendText("\r\n --- Error opening communications port. ---\r\n\r\n");
        RunFailed(EXIT_PORT_FAILED, nullptr);
        return;
    }

    // Queue 0 is transmit, 1 is receive.
    FlushComm(App.CommId, 0);
    FlushComm(App.CommId, 1);
    if (SetCommState(&App.CommDcb) != 0) {
        AppendText("\r\n --- Error setting communication parameters. ---\r\n\r\n");
        // The port is already open here, so this exit must close it; fConnected stays 0.
        CloseComm(App.CommId);
        RunFailed(EXIT_PORT_FAILED, nullptr);
        return;
    }

    App.fConnected = 1;
    SetConnectedMenus(1);
    AppendText("\r\n --- Communications port opened. ---\r\n\r\n");
    SetFocus(App.hWndEdit);
}

static void Disconnect(LPARAM lParam) {
    FlushComm(App.CommId, 0);
    FlushComm(App.CommId, 1);
    CloseComm(App.CommId);
    if (lParam == 0) {
        AppendText("\r\n --- Communications port closed. ---\r\n\r\n");
    }

    App.fConnected = 0;
    SetConnectedMenus(0);
    SetWindowText(App.hWndMain, APP_TITLE);
}

void ConnectCommand(LPARAM lParam) {
    if (App.fConnected == 0) {
        Connect();
        return;
    }
    Disconnect(lParam);
}
