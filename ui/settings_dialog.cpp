// The Communications Settings dialog and its command.
#include "ui/settings_dialog.h"

#include "app/app_state.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/main_window.h"

// A rate the dialog has no button for, and that it shows with none marked.
#define RATE_WITHOUT_BUTTON 38400

// A button and the value it stands for.
struct ButtonValue {
    int16_t id;
    UINT value;
};

static const ButtonValue PortButtons[] = {
    {IDC_COM1, 0},
    {IDC_COM2, 1},
    {IDC_COM3, 2},
    {IDC_COM4, 3},
};

static const ButtonValue RateButtons[] = {
    {IDC_BAUD300, 300},   {IDC_BAUD600, 600},   {IDC_BAUD1200, 1200},   {IDC_BAUD2400, 2400},
    {IDC_BAUD4800, 4800}, {IDC_BAUD9600, 9600}, {IDC_BAUD19200, 19200},
};

// Read in this order: a marked "Even" wins over a marked "Odd".
static const ButtonValue ParityButtons[] = {
    {IDC_EVEN, 2},
    {IDC_ODD, 1},
};

static const ButtonValue StopButtons[] = {
    {IDC_STOP2, 2},
};

#define COUNT(table) ((int16_t)(sizeof table / sizeof table[0]))

// The button of `value` in the table; `fallback` when the table has none.
static int16_t ButtonOf(const ButtonValue* table, int16_t count, DWORD value, int16_t fallback) {
    for (int16_t i = 0; i < count; ++i) {
        if (table[i].value == value) {
            return table[i].id;
        }
    }
    return fallback;
}

// The value of the first marked button in table order; `fallback` when
// none is marked.
static UINT MarkedValue(HWND hDlg, const ButtonValue* table, int16_t count, UINT fallback) {
    for (int16_t i = 0; i < count; ++i) {
        if (IsDlgButtonChecked(hDlg, table[i].id)) {
            return table[i].value;
        }
    }
    return fallback;
}

static void MarkButton(HWND hDlg, int16_t id) {
    SendDlgItemMessage(hDlg, id, BM_SETCHECK, 1, 0);
}

static void MarkChoices(HWND hDlg) {
    MarkButton(hDlg, ButtonOf(PortButtons, COUNT(PortButtons), App.CommDcb.Id, IDC_COM1));
    if (App.CommDcb.BaudRate != RATE_WITHOUT_BUTTON) {
        MarkButton(hDlg,
                   ButtonOf(RateButtons, COUNT(RateButtons), App.CommDcb.BaudRate, IDC_BAUD9600));
    }
    MarkButton(hDlg, ButtonOf(ParityButtons, COUNT(ParityButtons), App.CommDcb.Parity, IDC_NONE));
    MarkButton(hDlg, ButtonOf(StopButtons, COUNT(StopButtons), App.CommDcb.StopBits, IDC_STOP1));
}

// The marked buttons into CommDcb and CommId; the line discipline fields
// are not touched.
static void StoreChoices(HWND hDlg) {
    App.CommDcb.Id = (BYTE)MarkedValue(hDlg, PortButtons, COUNT(PortButtons), 0);
    App.CommDcb.BaudRate = MarkedValue(hDlg, RateButtons, COUNT(RateButtons), 9600);
    App.CommDcb.ByteSize = 8;
    App.CommDcb.Parity = (BYTE)MarkedValue(hDlg, ParityButtons, COUNT(ParityButtons), 0);
    App.CommDcb.StopBits = (BYTE)MarkedValue(hDlg, StopButtons, COUNT(StopButtons), 0);
    App.CommId = App.CommDcb.Id;
    // The user's choice replaces a stored text that could not be read.
    App.KeptSettings[0] = '\0';
}

static BOOL SettingsCommandMessage(HWND hDlg, WPARAM id) {
    switch (id) {
        case IDOK:
            StoreChoices(hDlg);
            EndDialog(hDlg, 1);
            return 1;
        case IDCANCEL:
            EndDialog(hDlg, 1);
            return 1;
        case IDM_CONNECT:
            // Posted, so the port opens once the dialog has gone.
            StoreChoices(hDlg);
            PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 0);
            EndDialog(hDlg, 1);
            return 1;
        default:
            // The automatic radio buttons keep their groups by themselves.
            return 0;
    }
}

BOOL SETTINGDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            MarkChoices(hDlg);
            return 1;
        case WM_COMMAND:
            return SettingsCommandMessage(hDlg, wParam);
        default:
            return 0;
    }
}

void SettingsCommand() {
    RunModalDialog("SETTINGSDLG", &SETTINGDLGPROC);
}
