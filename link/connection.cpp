// Connection control: the fixed line discipline written into CommDcb at
// start-up, and the Connect command that opens and closes the port.
#include "link/connection.h"

#include "app/app_state.h"
#include "app/bounded_text.h"
#include "app/exit_status.h"
#include "platform/api/comm_api.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"

#define RX_QUEUE_SIZE 1024
#define TX_QUEUE_SIZE 256

static const char* const PortNames[4] = {"com1", "com2", "com3", "com4"};

// Room for a port's name and device, "COM1 (/dev/serial/by-id/...)".
#define DEVICE_TEXT_SIZE 160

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
    LPCSTR name = PortNames[0];
    // After a failed open CommId holds its error code, and COM1 is opened:
    // a port the user did not choose, so the status line names it too.
    BOOL chosen = App.CommId >= 0 && App.CommId <= 3;
    if (chosen) {
        name = PortNames[App.CommId];
    }

    App.CommId = OpenComm(name, RX_QUEUE_SIZE, TX_QUEUE_SIZE);
    if (App.CommId < 0) {
        AppendText("\r\n --- Error opening communications port. ---\r\n\r\n");
        RunFailed(EXIT_PORT_FAILED, nullptr);
        return;
    }

    char device[DEVICE_TEXT_SIZE];
    GetCommDevice(App.CommId, device, DEVICE_TEXT_SIZE);
    if (!chosen) {
        wsprintf(App.Scratch, "opened %s: after a failed open Connect opens COM1", device);
        OutputDebugString(App.Scratch);
    }

    FlushComm(App.CommId, 0);
    FlushComm(App.CommId, 1);
    if (SetCommState(&App.CommDcb) != 0) {
        AppendText("\r\n --- Error setting communication parameters. ---\r\n\r\n");
        CloseComm(App.CommId);
        // The driver says why it refused the parameters of an open port;
        // parameters for another port (the one whose open failed) are this
        // program's to explain.
        if (App.CommDcb.Id != App.CommId) {
            wsprintf(App.Scratch,
                     "the port parameters are for COM%d, not for %s: choose the port in the "
                     "Communications Settings dialog",
                     (int)(App.CommDcb.Id) + 1, device);
            RunFailed(EXIT_PORT_FAILED, App.Scratch);
            return;
        }
        RunFailed(EXIT_PORT_FAILED, nullptr);
        return;
    }

    App.fConnected = 1;
    SetConnectedMenus(1);
    wsprintf(App.Scratch, "\r\n --- Communications port opened: %s. ---\r\n\r\n", device);
    AppendText(App.Scratch);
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

void HungUpText(LPSTR text, int16_t size) {
    char device[DEVICE_TEXT_SIZE];
    GetCommDevice(App.CommId, device, DEVICE_TEXT_SIZE);
    text[0] = '\0';
    AddText(text, device, (size_t)(size));
    AddText(text, " hung up", (size_t)(size));
}

// Formats its text in a buffer of its own: a caller's diagnostic may be
// waiting in Scratch.
void ConnectionHungUp() {
    char why[DEVICE_TEXT_SIZE + 10];
    char text[DEVICE_TEXT_SIZE + 30];
    HungUpText(why, (int16_t)(sizeof why));
    wsprintf(text, "\r\n --- %s. ---\r\n\r\n", why);
    AppendText(text);
    Disconnect(0);
}

void WatchConnection() {
    if (!App.fConnected) {
        return;
    }
    // Nothing is read while no transfer runs, so the error word holds only
    // what came with bytes that the next transfer's flush discards; CE_IOE
    // is what matters here.
    if (!(GetCommError(App.CommId, nullptr) & CE_IOE)) {
        return;
    }
    char why[DEVICE_TEXT_SIZE + 10];
    HungUpText(why, (int16_t)(sizeof why));
    ConnectionHungUp();
    OutputDebugString(why);
}

void ConnectCommand(LPARAM lParam) {
    if (App.fConnected == 0) {
        Connect();
        return;
    }
    Disconnect(lParam);
}
