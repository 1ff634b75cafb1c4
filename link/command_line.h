// The command line: StartRun and its helpers.
#pragma once

#include "platform/api/win_types.h"

#define CMDLINE_TEXT_SIZE 256

// Reads the settings, splits the command line, places and shows the windows,
// prepares CommDcb and FileDialogRecord and posts the start commands.
int16_t StartRun(LPCSTR lpCmdLine, int16_t nCmdShow);

// Splits a command line into the name text and the option text (each of
// CMDLINE_TEXT_SIZE characters, cut safely): each word (an argument; double
// quotes keep blanks in one) is the file name or option text by the rules
// in command_line.cpp. Unknown option letters and further names are
// reported as diagnostics.
void SplitCommandLine(LPCSTR cmdLine, LPSTR nameText, LPSTR optionText);

// The display name of a name text: the part after the last "/" or
// backslash, with ".txt" appended when it has no "."; cut to fit titleSize.
void SplitFileName(LPCSTR nameText, LPSTR title, int16_t titleSize);
