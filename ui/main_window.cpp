// The main window: its class, the creation of the windows, the message
// handling, the File commands and the modal dialogs it owns. Send and
// Receive move no data: they open the file, reset the transfer state and set
// a transfer bit that the message loop acts on.
#include "ui/main_window.h"

#include "app/app_state.h"
#include "app/bounded_text.h"
#include "app/exit_status.h"
#include "link/connection.h"
#include "link/settings_file.h"
#include "platform/api/clock_api.h"
#include "platform/api/comm_api.h"
#include "platform/api/digest_api.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "protocol/line_receiver.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"
#include "ui/help_about.h"
#include "ui/received_file.h"
#include "ui/settings_dialog.h"

#define MAIN_CLASS "TAVRO"
#define MAIN_STYLE (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN)
#define PANE_STYLE (WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL)

static BOOL RegisterMainClass() {
    WNDCLASS wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = App.hInst;
    wc.hIcon = LoadIcon(App.hInst, "TAVROICON");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAIN_CLASS;
    wc.lpszClassName = MAIN_CLASS;
    return RegisterClass(&wc);
}

int16_t InitWindows(HINSTANCE hInstance, HINSTANCE hPrevInstance) {
    App.hInst = hInstance;
    // A second copy uses the class the first one registered.
    if (hPrevInstance == 0 && !RegisterMainClass()) {
        return -1;
    }
    App.hWndMain = CreateWindow(MAIN_CLASS, APP_TITLE, MAIN_STYLE, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                                0, 0, 0, App.hInst, nullptr);
    if (App.hWndMain == 0) {
        return 0;
    }
    App.hWndEdit = CreateWindow("EDIT", "", PANE_STYLE, 0, 0, 100, 50, App.hWndMain, IDC_DISPLAY,
                                App.hInst, nullptr);
    if (App.hWndEdit == 0) {
        return 0;
    }
    App.lpfnOldEditProc =
        (WNDPROC)(SetWindowLong(App.hWndEdit, GWL_WNDPROC, (LONG_PTR)(&MYEDITWNDPROC)));
    return 1;
}

void RunModalDialog(LPCSTR templateName, DLGPROC dialogProc) {
    FARPROC lpProc = MakeProcInstance((FARPROC)(dialogProc), App.hInst);
    DialogBox(App.hInst, templateName, App.hWndMain, (DLGPROC)(lpProc));
    FreeProcInstance(lpProc);
}

// Shows "Transmitting [" or "Receiving [" with the display name as title;
// a name longer than the room left is shortened in the middle, so its
// extension and the closing "]" still show.
static void SetTransferTitle(LPCSTR prefix) {
    size_t used = CopyText(App.TitleBuf, prefix, sizeof App.TitleBuf);
    // The name and its NUL go where "]" and the NUL would, less one for "]".
    ShortenName(App.TitleBuf + used, App.FileTitle, sizeof App.TitleBuf - used - 1);
    AddText(App.TitleBuf, "]", sizeof App.TitleBuf);
    SetWindowText(App.hWndMain, App.TitleBuf);
}

// Closes the file an earlier Send or Receive left open in *file.
static void CloseTransferFile(HFILE* file) {
    if (*file == -1) {
        return;
    }
    _lclose(*file);
    *file = -1;
}

// The file for Send or Receive: the preset when there is one, otherwise
// the user's choice in the dialog headed `title`. 0 when the dialog was
// cancelled.
static BOOL TakeFileName(LPCSTR title, BOOL (*dialog)(OPENFILENAME*)) {
    App.FileDialogRecord.lpstrTitle = title;
    if (App.PresetTitle[0] != '\0') {
        CopyText(App.FileTitle, App.PresetTitle, sizeof App.FileTitle);
        CopyText(App.FilePath, App.PresetPath, sizeof App.FilePath);
        return 1;
    }
    return dialog(&App.FileDialogRecord) != 0;
}

static void SelectFileCommand() {
    App.FileDialogRecord.lpstrTitle = "Select a File Name";
    if (!GetOpenFileName(&App.FileDialogRecord)) {
        return;
    }
    CopyText(App.PresetTitle, App.FileTitle, sizeof App.PresetTitle);
    CopyText(App.PresetPath, App.FilePath, sizeof App.PresetPath);
}

// A Send or Receive whose file dialog was cancelled. One the command line
// asked for (lParam 1) fails the run: it cannot start. The user's own
// cancel is no failure.
static void NoFileChosen(LPARAM lParam, LPCSTR what) {
    if (lParam == 0) {
        return;
    }
    wsprintf(App.Scratch, "no file was chosen %s", what);
    RunFailed(EXIT_FILE_FAILED, App.Scratch);
}

static void SendCommand(LPARAM lParam) {
    CloseTransferFile(&App.hTxFile);
    if (!TakeFileName("File to Transmit", GetOpenFileName)) {
        NoFileChosen(lParam, "to transmit");
        return;
    }
    App.hTxFile = OpenFile(App.FilePath, &App.OpenFileStruct, OF_READ | OF_CANCEL | OF_PROMPT);
    if (App.hTxFile < 0) {
        App.hTxFile = -1;
        // A file that did not open fails the run whoever asked for it;
        // the file functions have said why.
        RunFailed(EXIT_FILE_FAILED, nullptr);
        return;
    }
    // A used-up buffer makes the first line read refill it.
    App.TxPos = TX_BUFFER_SIZE;
    App.LineCount = 0;
    App.TxLinesDone = 0;
    DigestStart(&App.TxDigest);
    App.TxNulsDropped = 0;
    App.fTxDataEnded = 0;
    SetTransferTitle("Transmitting [");
    wsprintf(App.Scratch, "\r\n --- Transmitting \"%s\". --- \r\n\r\n", App.FileTitle);
    AppendText(App.Scratch);
    App.TransferFlags |= TF_TRANSMIT;
}

// A receive that did not complete (given up for another, or cut short by
// the end of the program) keeps its lines in the partial file; the target
// stays as it was.
static void ShowInterruptedReceive() {
    if (!(App.TransferFlags & TF_RECEIVE)) {
        return;
    }
    DropEmptyPartialFile();
    if (App.hRxFile != -1) {
        ShowKeptPartialFile();
    }
}

static void ReceiveCommand(LPARAM lParam) {
    // Without the port nothing can arrive: a copy whose port did not open
    // touches no file (the port's failure is already the run's outcome).
    if (!App.fConnected) {
        return;
    }
    // A receive still running is given up: its lines stay where they are.
    ShowInterruptedReceive();
    CloseTransferFile(&App.hRxFile);
    if (!TakeFileName("File to Receive", GetSaveFileName)) {
        NoFileChosen(lParam, "to receive into");
        return;
    }
    if (!OpenReceivedFile()) {
        // As in Send: a failed open fails the run whoever asked.
        RunFailed(EXIT_FILE_FAILED, nullptr);
        return;
    }
    App.RxSum = 0;
    App.RxCount = 0;
    App.LineCount = 0;
    DigestStart(&App.RxDigest);
    // Whatever waited on the line belongs to no frame of this file.
    FlushComm(App.CommId, 0);
    FlushComm(App.CommId, 1);
    SetTransferTitle("Receiving [");
    wsprintf(App.Scratch, "\r\n --- Waiting for file \"%s\". --- \r\n\r\n", App.FileTitle);
    AppendText(App.Scratch);
    wsprintf(App.Scratch, "\r\n --- Receiving into \"%s\" until the file is complete. ---\r\n\r\n",
             App.RxPartPath);
    AppendText(App.Scratch);
    App.TransferFlags |= TF_RECEIVE;
    // The silence timeout counts from now.
    App.LastRxTime = GetTickCount();
}

static LRESULT CommandMessage(WPARAM id, LPARAM lParam) {
    switch (id) {
        case IDM_SELECTFILE:
            SelectFileCommand();
            break;
        case IDM_SEND:
            SendCommand(lParam);
            break;
        case IDM_RECEIVE:
            ReceiveCommand(lParam);
            break;
        case IDM_EXIT:
            // The close steps run when the loop takes the message.
            PostMessage(App.hWndMain, WM_CLOSE, 0, 0);
            break;
        case IDM_CONNECT:
            ConnectCommand(lParam);
            return 1;
        case IDM_SETTINGS:
            SettingsCommand();
            return 1;
        case IDM_ABOUT:
            AboutCommand();
            break;
        case IDM_HELPCONTENTS:
            HelpContentsCommand();
            break;
        case IDM_HELPSEARCH:
            HelpSearchCommand();
            break;
        case IDM_HOWTOUSEHELP:
            HowToUseHelpCommand();
            break;
        case IDM_LIBRARYINFO:
            LibraryInfoCommand();
            break;
        case IDM_CMDLINEINFO:
            CmdLineInfoCommand();
            break;
        case IDC_DISPLAY:
            PaneNotify(HIWORD(lParam));
            break;
        case IDM_FONT:
            PaneChooseFont();
            break;
        default:
            break;
    }
    return 0;
}

// WM_CLOSE: the port is closed with its message, then the window goes. A
// running transfer's file is left open.
static void CloseMessage() {
    if (App.fConnected) {
        SendMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 0);
    }
    DestroyWindow(App.hWndMain);
}

static void DestroyMessage() {
    // A transfer still in progress did not complete: the run was cut short.
    if ((App.TransferFlags & (TF_TRANSMIT | TF_RECEIVE)) && App.ExitStatus == EXIT_OK) {
        App.ExitStatus = EXIT_INTERRUPTED;
    }
    ShowInterruptedReceive();
    WinHelp(App.hWndMain, nullptr, HELP_QUIT, 0);
    SavePosition();
    SaveCommSettings();
    SaveLineEnds();
    PostQuitMessage(0);
}

// WM_ENDSESSION: when the system really shuts down, the port is closed
// without a message; the settings are written on WM_DESTROY only.
static void EndSessionMessage(WPARAM ending) {
    if (ending != 0) {
        ShowInterruptedReceive();
    }
    if (ending != 0 && App.fConnected) {
        SendMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 1);
    }
}

LRESULT MAINWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    App.hWndMain = hWnd;
    switch (message) {
        case WM_DESTROY:
            DestroyMessage();
            return 0;
        case WM_SIZE:
            PaneFitToClient();
            return 1;
        case WM_CLOSE:
            CloseMessage();
            return 1;
        case WM_ENDSESSION:
            EndSessionMessage(wParam);
            return 1;
        case WM_COMMAND:
            return CommandMessage(wParam, lParam);
        default:
            return DefWindowProc(App.hWndMain, message, wParam, lParam);
    }
}
