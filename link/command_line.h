// The command line: StartRun and its helpers.
#pragma once

#include "platform/api/win_types.h"

// The name and option texts: one character more than the longest path, so
// that a name too long for the system shows as such instead of being cut
// into another name.
#define CMDLINE_TEXT_SIZE (FILE_PATH_SIZE + 1)

// Reads the settings, splits the command line, places and shows the windows,
// prepares CommDcb and FileDialogRecord and posts the start commands.
int16_t StartRun(LPCSTR lpCmdLine, int16_t nCmdShow);

// The program's long options: a word of its own that starts with "--".
#define LONG_OPTION_NONE 0     // not a long option ("--" alone ends the options)
#define LONG_OPTION_UNKNOWN 1  // "--" and a name that is none of the ones below
#define LONG_OPTION_HELP 2
#define LONG_OPTION_VERSION 3
#define LONG_OPTION_LIST_PORTS 4
#define LONG_OPTION_LF 5

// Which long option `word` is: LONG_OPTION_NONE for a word that does not
// start with "--" or is "--" alone, LONG_OPTION_UNKNOWN for any other "--"
// word that is not one of the program's ("--verbose", "--baud=115200",
// "--help=x").
int16_t LongOptionOf(LPCSTR word);

// The bits SplitCommandLine returns for the long options it found.
#define LONG_BIT_LF 0x0001

// Splits a command line into the name text and the option text (each of
// CMDLINE_TEXT_SIZE characters, cut safely): each word (an argument; double
// quotes keep blanks in one) is the file name or option text by the rules
// in command_line.cpp. Long options before "--" go to neither: the result
// holds a LONG_BIT_ for each one the run acts on (--lf). Unknown option
// letters, unknown long options and further names are reported as
// diagnostics.
WORD SplitCommandLine(LPCSTR cmdLine, LPSTR nameText, LPSTR optionText);

// The display name of a name text: the part after the last "/" or
// backslash, with ".txt" appended when it has no "."; cut to fit titleSize.
void SplitFileName(LPCSTR nameText, LPSTR title, int16_t titleSize);
