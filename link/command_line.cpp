// The command line: StartRun reads the settings and the command line, places
// and shows the windows, prepares the port and file-dialog records and posts
// the commands that start an unattended run.
#include "link/command_line.h"

#include <cstring>

#include "app/app_state.h"
#include "link/connection.h"
#include "link/decimal_number.h"
#include "link/settings_file.h"
#include "platform/api/comm_api.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"

#define NO_RATE_GIVEN 0xFFFF

static int16_t IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Appends c to text unless it already holds CMDLINE_TEXT_SIZE - 1
// characters; the excess of an over-long command line is dropped.
static void AddChar(LPSTR text, int16_t* len, char c) {
    if (*len >= CMDLINE_TEXT_SIZE - 1) {
        return;
    }
    text[(*len)++] = c;
    text[*len] = '\0';
}

void SplitCommandLine(LPCSTR cmdLine, LPSTR nameText, LPSTR optionText) {
    int16_t nameLen = 0;
    int16_t optionLen = 0;
    int16_t optionMode = 0;

    nameText[0] = '\0';
    optionText[0] = '\0';
    while (IsBlankOrTab(*cmdLine)) {
        cmdLine++;
    }
    for (; *cmdLine != '\0'; cmdLine++) {
        char c = *cmdLine;
        if (IsBlankOrTab(c)) {
            optionMode = !optionMode;
            continue;
        }
        if (c == '/' || c == '-') {
            optionMode = 1;
        }
        if (optionMode) {
            AddChar(optionText, &optionLen, c);
        } else {
            AddChar(nameText, &nameLen, c);
        }
    }
}

void SplitFileName(LPCSTR nameText, LPSTR title, int16_t titleSize) {
    LPCSTR part = std::strrchr(nameText, '\\');
    part = part ? part + 1 : nameText;

    // The title is only a display name: a long one is cut to fit.
    size_t room = (size_t)(titleSize - 1);
    size_t len = std::strlen(part);
    if (len > room) {
        len = room;
    }
    std::memcpy(title, part, len);
    title[len] = '\0';
    if (part[0] != '\0' && std::strchr(part, '.') == nullptr) {
        std::strncat(title, ".txt", room - len);
    }
}

// Fills PresetPath and PresetTitle from a name text. A name that does not
// fit PresetPath is refused (no preset), so that a cut name never opens or
// replaces some other file.
static void SetPreset(LPCSTR nameText) {
    if (std::strlen(nameText) >= sizeof App.PresetPath) {
        return;
    }
    SplitFileName(nameText, App.PresetTitle, sizeof App.PresetTitle);
    std::strcpy(App.PresetPath, nameText);
}

struct StartRequest {
    RECT placement;
    int16_t showState;
    WORD rateGiven;
    int16_t transmit;
    int16_t receive;
};

// Acts on each character of the option text, up to len: ParseRect writes
// NULs into the text, so its length is measured once, before.
static void ApplyOptions(LPSTR options, int16_t len, StartRequest* req) {
    for (int16_t i = 0; i < len; i++) {
        switch (options[i]) {
            case '?':
            case 'H':
                App.TransferFlags |= TF_HELP;
                break;
            case 'A':
                req->receive = 1;
                App.TransferFlags |= TF_APPEND;
                break;
            case 'B':
                req->rateGiven = ReadDecimalWord(&options[i + 1]);
                break;
            case 'C':
                App.TransferFlags |= TF_CONNECT;
                break;
            case 'D':
                App.TimeoutSecs = (DWORD)(int32_t)(int16_t)ReadDecimalWord(&options[i + 1]);
                App.TransferFlags |= TF_TIMEOUT;
                break;
            case 'E':
                App.TransferFlags |= TF_ECHO;
                break;
            case 'M':
                req->showState = SW_SHOWMAXIMIZED;
                break;
            case 'N':
                req->showState = SW_SHOWMINIMIZED;
                break;
            case 'O':
                ParseRect(&req->placement, &options[i + 1]);
                break;
            case 'P':
                // The port is the next character's code; that character is
                // used up (a NUL at the end stays inside the buffer).
                App.CommId = (int16_t)((signed char)options[i + 1] - 0x31);
                i++;
                break;
            case 'R':
                req->receive = 1;
                break;
            case 'S':
                App.TransferFlags |= TF_LINECOUNT;
                break;
            case 'T':
                req->transmit = 1;
                break;
            case 'X':
                App.TransferFlags |= TF_EXITONDONE;
                break;
            default:
                break;
        }
    }
}

static void FillFileDialogRecord() {
    OPENFILENAME* ofn = &App.FileDialogRecord;
    std::memset(ofn, 0, sizeof *ofn);
    ofn->lStructSize = 72;
    ofn->hwndOwner = App.hWndMain;
    ofn->hInstance = 0;
    ofn->lpstrFilter = App.FileFilter;
    ofn->lpstrCustomFilter = nullptr;
    ofn->nMaxCustFilter = 0;
    ofn->nFilterIndex = 1;
    ofn->lpstrFile = App.FilePath;
    ofn->nMaxFile = sizeof App.FilePath;
    ofn->lpstrFileTitle = App.FileTitle;
    ofn->nMaxFileTitle = sizeof App.FileTitle;
    ofn->lpstrInitialDir = nullptr;
    ofn->lpstrTitle = nullptr;
    ofn->Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    ofn->lpstrDefExt = "TXT";
    ofn->lCustData = 0;
    ofn->lpfnHook = nullptr;
    ofn->lpTemplateName = nullptr;
}

static void PostStartCommands(const StartRequest* req) {
    if (req->transmit) {
        PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 1);
        PostMessage(App.hWndMain, WM_COMMAND, IDM_SEND, 1);
        return;
    }
    if (req->receive) {
        PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 1);
        PostMessage(App.hWndMain, WM_COMMAND, IDM_RECEIVE, 1);
        return;
    }
    if (App.TransferFlags & TF_CONNECT) {
        PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 1);
    }
}

int16_t StartRun(LPCSTR lpCmdLine, int16_t nCmdShow) {
    char settingsText[SETTINGS_VALUE_SIZE];
    char positionText[SETTINGS_VALUE_SIZE];
    char nameText[CMDLINE_TEXT_SIZE];
    StartRequest req = {{20, 20, 400, 300}, nCmdShow, NO_RATE_GIVEN, 0, 0};

    ReadSettings(settingsText, positionText);
    ParseRect(&req.placement, positionText);

    App.PresetTitle[0] = '\0';
    SplitCommandLine(lpCmdLine, nameText, App.Scratch);
    if (nameText[0] != '\0') {
        SetPreset(nameText);
    }

    App.CommId = -1;
    for (char* p = App.Scratch; *p != '\0'; p++) {
        if (*p >= 'a' && *p <= 'z') {
            *p = (char)(*p - 'a' + 'A');
        }
    }
    ApplyOptions(App.Scratch, (int16_t)std::strlen(App.Scratch), &req);

    SetWindowPos(App.hWndMain, 0, req.placement.left, req.placement.top, req.placement.right,
                 req.placement.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(App.hWndMain, req.showState);
    ShowWindow(App.hWndEdit, req.showState);
    if (App.TransferFlags & TF_HELP) {
        SendMessage(App.hWndMain, WM_COMMAND, IDM_HELPCONTENTS, 0);
    }

    PaneFitToClient();
    SetFocus(App.hWndEdit);

    if (BuildCommDCB(settingsText, &App.CommDcb) != 0) {
        AppendText("\r\n --- Error building communication parameters. ---\r\n\r\n");
    }
    PrepareCommDcb(req.rateGiven);
    FillFileDialogRecord();

    if (App.PresetTitle[0] != '\0' && !req.transmit && !req.receive) {
        req.transmit = 1;
    }
    PostStartCommands(&req);
    return 1;
}
