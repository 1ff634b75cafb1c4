// The Communications Settings dialog and its command.
#include "ui/settings_dialog.h"

#include "app/app_state.h"
#include "platform/api/comm_api.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/main_window.h"

// The rate group's title while the marks show the rate, and its form for
// a rate that has no button (the rate itself, so the user sees it).
#define RATE_TITLE "&Baud rate"
#define RATE_TITLE_OF "&Baud %lu"

// A button and the value it stands for.
struct ButtonValue {
    int16_t id;
    DWORD value;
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
    {IDC_NONE, 0},
};

static const ButtonValue StopButtons[] = {
    {IDC_STOP2, 2},
    {IDC_STOP1, 0},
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
static DWORD MarkedValue(HWND hDlg, const ButtonValue* table, int16_t count, DWORD fallback) {
    for (int16_t i = 0; i < count; ++i) {
        if (IsDlgButtonChecked(hDlg, table[i].id)) {
            return table[i].value;
        }
    }
    return fallback;
}

// Marks button `id`; 0 marks none.
static void MarkButton(HWND hDlg, int16_t id) {
    if (id != 0) {
        SendDlgItemMessage(hDlg, id, BM_SETCHECK, 1, 0);
    }
}

// A value without a button of its own (a rate of 115200, mark or space
// parity, one and a half stop bits) opens with no button of its group
// marked, so that Ok, the group untouched, keeps it; the rate group's title
// names such a rate.
static void MarkChoices(HWND hDlg) {
    const DCB* dcb = &App.CommDcb;
    MarkButton(hDlg, ButtonOf(PortButtons, COUNT(PortButtons), dcb->Id, IDC_COM1));
    int16_t rateButton = ButtonOf(RateButtons, COUNT(RateButtons), dcb->BaudRate, 0);
    MarkButton(hDlg, rateButton);
    if (rateButton == 0) {
        char title[32];
        wsprintf(title, RATE_TITLE_OF, (LONG)dcb->BaudRate);
        SetWindowText(GetDlgItem(hDlg, IDC_RATEGROUP), title);
    }
    MarkButton(hDlg, ButtonOf(ParityButtons, COUNT(ParityButtons), dcb->Parity, 0));
    MarkButton(hDlg, ButtonOf(StopButtons, COUNT(StopButtons), dcb->StopBits, 0));
}

// The marked buttons into CommDcb and CommId: a group with no button marked
// (its value had none, and the user chose none) keeps its value, and so
// does the data-bit count, which the dialog has no control for. The line
// discipline fields are not touched.
static void StoreChoices(HWND hDlg) {
    DCB* dcb = &App.CommDcb;
    dcb->Id = (BYTE)MarkedValue(hDlg, PortButtons, COUNT(PortButtons), 0);
    dcb->BaudRate = MarkedValue(hDlg, RateButtons, COUNT(RateButtons), dcb->BaudRate);
    dcb->Parity = (BYTE)MarkedValue(hDlg, ParityButtons, COUNT(ParityButtons), dcb->Parity);
    dcb->StopBits = (BYTE)MarkedValue(hDlg, StopButtons, COUNT(StopButtons), dcb->StopBits);
    App.CommId = dcb->Id;
    // The user's choice replaces a stored text that could not be read.
    App.KeptSettings[0] = '\0';
}

// The port of a Com button `id`; -1 for any other control.
static int16_t PortOfButton(WPARAM id) {
    for (const ButtonValue& button : PortButtons) {
        if ((WPARAM)button.id == id) {
            return (int16_t)button.value;
        }
    }
    return -1;
}

// Whether `id` is one of the rate buttons.
static int16_t IsRateButton(WPARAM id) {
    for (const ButtonValue& button : RateButtons) {
        if ((WPARAM)button.id == id) {
            return 1;
        }
    }
    return 0;
}

// Ends the dialog; the status line goes back to the open port's device.
static void EndSettings(HWND hDlg) {
    ShowCommDevice(-1);
    EndDialog(hDlg, 1);
}

static BOOL SettingsCommandMessage(HWND hDlg, WPARAM id) {
    switch (id) {
        case IDOK:
            StoreChoices(hDlg);
            EndSettings(hDlg);
            return 1;
        case IDCANCEL:
            EndSettings(hDlg);
            return 1;
        case IDM_CONNECT:
            // Posted, so the port opens once the dialog has gone.
            StoreChoices(hDlg);
            PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 0);
            EndSettings(hDlg);
            return 1;
        default:
            // A Com button reached (clicked, by an arrow key or its letter;
            // Tab lands on the marked one): the status line says which
            // device it leads to.
            if (PortOfButton(id) >= 0) {
                ShowCommDevice(PortOfButton(id));
            }
            // A rate chosen: the marks show it, the title need not.
            if (IsRateButton(id)) {
                SetWindowText(GetDlgItem(hDlg, IDC_RATEGROUP), RATE_TITLE);
            }
            // The automatic radio buttons keep their groups by themselves.
            return 0;
    }
}

BOOL SETTINGDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            MarkChoices(hDlg);
            // The status line names the marked port's device.
            ShowCommDevice((int16_t)MarkedValue(hDlg, PortButtons, COUNT(PortButtons), 0));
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
