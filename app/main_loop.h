// Start-up and the message loop that runs transfers in its idle time.
#pragma once

#include "platform/api/win_types.h"

// The program's entry: InitWindows, StartRun, then the loop until WM_QUIT.
// Returns the run's exit status (app/exit_status.h).
int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow);

// The loop alone, as WinMain runs it after start-up; returns App.ExitStatus
// on WM_QUIT.
int16_t MainLoop();
