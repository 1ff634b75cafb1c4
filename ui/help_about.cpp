// The Help menu: the help viewer's files, the command-line summary written
// into the display pane, and the About box.
#include "ui/help_about.h"

#include "app/app_state.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"
#include "ui/main_window.h"

#define HELP_FILE "tavro.hlp"
#define LIBRARY_HELP_FILE "yemb.hlp"
#define VIEWER_HELP_FILE "winhelp.hlp"
#define DIRECTORY_SIZE 256
#define LINE_SIZE 128

// The summary of the command line, after its three heading lines.
static const LPCSTR CmdLineLines[] = {
    "Syntax:\tTAVRO filename.ext [-p1234rtahesb#]\r\n",
    "\r\nOptions are one or more option characters preceeded by \"/\" or \"-\".\r\n",
    "Options may be placed before and/or after the filename.\r\n\r\n",
    "\tPn\tCommunication port. (Default is 2) *\r\n",
    "\tBn\tBaud Rate. (Default is 9600) *\r\n",
    "\tT\tTransmit.\r\n",
    "\tR\tReceive, Replace.\r\n",
    "\tA\tReceive, Append.\r\n",
    "\tD#\tSets transmit/receive timeout (#) in seconds.\r\n",
    "\tE\tEcho to screen.\r\n",
    "\tS\tLine count in title bar.\r\n",
    "\tX\tExit on transmit or receive completion.\r\n",
    "\tM\tShow maximized.\r\n",
    "\tN\tShow minimized.\r\n",
    "\tC\tConnect. (Transmit or Receive auto connects)\r\n",
    "\tOn n n n\tPosition and size. *\r\n",
    "\tH\tThis help.\r\n\r\n",
    "\t*\tThese items are saved and restored from initialization file.\r\n\r\n",
    "Examples:\r\n",
    "tavro filename.ext /p1r\t(Receive file on comm 1)\r\n",
    "tavro filename.ext    \t(Transmit file on comm 2)\r\n\r\n",
};

BOOL ABOUTTAVRO(HWND hDlg, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            // The dialog manager focuses the "&Ok" button.
            return 1;
        case WM_COMMAND:
            // The button, Enter, Escape and Close all arrive here.
            EndDialog(hDlg, 1);
            return 1;
        default:
            return 0;
    }
}

void AboutCommand() {
    RunModalDialog("ABOUTBOX", &ABOUTTAVRO);
}

void HelpContentsCommand() {
    WinHelp(App.hWndMain, HELP_FILE, HELP_INDEX, IDM_HELPCONTENTS);
}

void HelpSearchCommand() {
    // An empty keyword opens the viewer's search dialog.
    char keyword[1] = "";
    WinHelp(App.hWndMain, HELP_FILE, HELP_PARTIALKEY, (LPARAM)(keyword));
}

// Appends src to the text in dst of dstSize bytes. 0, with dst unchanged,
// when the result would not fit.
static BOOL AppendFits(LPSTR dst, LPCSTR src, UINT dstSize) {
    UINT used = 0;
    while (dst[used] != '\0') {
        ++used;
    }
    UINT add = 0;
    while (src[add] != '\0') {
        ++add;
    }
    if (used + add + 1 > dstSize) {
        return 0;
    }
    for (UINT i = 0; i <= add; ++i) {
        dst[used + i] = src[i];
    }
    return 1;
}

static BOOL IsSeparator(char ch) {
    // The platform's directories end in '/'; a backslash is kept as one too.
    return ch == '\\' || ch == '/';
}

void HowToUseHelpCommand() {
    char directory[DIRECTORY_SIZE];
    UINT length = GetWindowsDirectory(directory, DIRECTORY_SIZE - 1);
    BOOL named = length != 0;
    if (named) {
        LPCSTR name = IsSeparator(directory[length - 1]) ? VIEWER_HELP_FILE : "/" VIEWER_HELP_FILE;
        // A directory too long to take the file name cannot name the file.
        named = AppendFits(directory, name, DIRECTORY_SIZE);
    }
    if (!named) {
        MessageBox(App.hWndMain,
                   "The Windows directory cannot be found when searching for Windows Help.",
                   "How to Use Windows Help", MB_ICONEXCLAMATION);
        return;
    }
    WinHelp(App.hWndMain, directory, HELP_INDEX, 0);
}

void LibraryInfoCommand() {
    WinHelp(App.hWndMain, LIBRARY_HELP_FILE, HELP_INDEX, 0);
}

void WriteCmdLineInfo(void (*write)(LPCSTR text)) {
    char line[LINE_SIZE];
    write("\r\nOrvane Dorvik\r\n");
    wsprintf(line, "%s %s\r\n", "Version 4.40 ", "May  10, 1999");
    write(line);
    wsprintf(line, "%s\r\n", MAKER_NOTICE);
    write(line);
    for (UINT i = 0; i < sizeof CmdLineLines / sizeof CmdLineLines[0]; ++i) {
        write(CmdLineLines[i]);
    }
}

void CmdLineInfoCommand() {
    WriteCmdLineInfo(&AppendText);
}
