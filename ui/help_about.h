// The Help menu's commands and the About box.
#pragma once

#include "platform/api/win_types.h"

// IDM_ABOUT: runs the About box "ABOUTBOX" modally, owned by the main window.
void AboutCommand();
// IDM_HELPCONTENTS: the program's help file "tavro.hlp" at its contents.
void HelpContentsCommand();
// IDM_HELPSEARCH: the help viewer's search of "tavro.hlp", with an empty
// keyword.
void HelpSearchCommand();
// IDM_HOWTOUSEHELP: the viewer's own help file "winhelp.hlp" in the Windows
// directory. Without a usable Windows directory a message box says so and
// the viewer is not called.
void HowToUseHelpCommand();
// IDM_LIBRARYINFO: the applications library's help file "yemb.hlp".
void LibraryInfoCommand();
// IDM_CMDLINEINFO: appends the summary of the command-line options to the
// display pane, the same text on every call, starting on a fresh line.
void CmdLineInfoCommand();
// The same summary handed piece by piece to `write`, in the pane's order
// and with its CR LF line ends (the process entry prints it for --help).
void WriteCmdLineInfo(void (*write)(LPCSTR text));

// The About box's procedure: any command ends it with 1.
BOOL ABOUTTAVRO(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
