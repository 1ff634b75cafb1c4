// The display pane: the program's running log.
#pragma once

#include "platform/api/win_types.h"

// A character position past any text the pane can hold: the end of the text.
#define PANE_END 64000

// Appends text at the end of the pane, exactly as passed.
void AppendText(LPCSTR text);

LRESULT MYEDITWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// A notification of the pane (WM_COMMAND with IDC_DISPLAY): a full pane
// (EN_ERRSPACE, EN_MAXTEXT) is emptied; other codes are ignored.
void PaneNotify(WORD code);

// Fits the pane to the main window's client area.
void PaneFitToClient();

// The Font command.
void PaneChooseFont();
