// The main window: its class, creation, message handling, the File
// commands and the modal dialogs it owns.
#pragma once

#include "platform/api/win_types.h"

// Registers the class "TAVRO" (first instance only), creates the main window
// and the display pane hidden and subclasses the pane. 1 on success, 0 when
// a window cannot be created, -1 when the class cannot be registered.
int16_t InitWindows(HINSTANCE hInstance, HINSTANCE hPrevInstance);

LRESULT MAINWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog template `templateName` of the program's resources
// modally, owned by the main window, with `dialogProc` as its procedure.
void RunModalDialog(LPCSTR templateName, DLGPROC dialogProc);
