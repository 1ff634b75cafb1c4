// The Communications Settings dialog: the user picks the port, the rate, the
// stop bits and the parity. The choices go into CommDcb and CommId and take
// effect at the next Connect.
#pragma once

#include "platform/api/win_types.h"

// IDM_SETTINGS: runs the dialog "SETTINGSDLG" modally, owned by the main
// window. CommDcb and CommId change only when the user confirms the dialog
// with "&Ok" or "Connec&t"; "Connec&t" also posts IDM_CONNECT (lParam 0) to
// the main window, so the port opens after the dialog has closed.
void SettingsCommand();

// The dialog procedure: marks one button per group from CommDcb at the
// start, stores the marked buttons on "&Ok" and "Connec&t" (data bits
// become 8; the line discipline fields stay as they are), stores nothing on
// "&Cancel". 1 for the messages it handles, 0 for all others.
BOOL SETTINGDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
