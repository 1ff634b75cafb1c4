// The settings file "vuk.ini", section "tavro": window placement and port
// settings.
#pragma once

#include "platform/api/win_types.h"

#define SETTINGS_FILE "vuk.ini"
#define SETTINGS_SECTION "tavro"
#define SETTINGS_VALUE_SIZE 31

// The port parameters without a readable "Settings" text.
#define SETTINGS_DEFAULT "com2:96,n,8,1"

// What "LineEnds" holds (StoredLineEnds): "CRLF" (or no key), "LF", or a
// text that is neither, which is left in the file as it stands.
#define LINE_ENDS_CRLF 0
#define LINE_ENDS_LF 1
#define LINE_ENDS_UNREADABLE 2

// Reads "Settings" and "Position" (with their defaults) into two buffers of
// SETTINGS_VALUE_SIZE characters, "Retries" (attempts per refused frame,
// 1 to 100) into TxAttempts, which keeps its default without one, and
// "LineEnds" into StoredLineEnds and fLineEndsLF.
void ReadSettings(LPSTR settingsText, LPSTR positionText);

// Fills the placement (x, y, width, height) from text; text is changed.
void ParseRect(RECT* placement, LPSTR text);

// Writes "Position" from the main window unless it is iconic.
void SavePosition();

// Writes "Settings" from CommDcb, or the unreadable stored text as it was
// when nothing changed the settings (KeptSettings).
void SaveCommSettings();

// Writes "LineEnds" as it was read ("CRLF" without a key), so that --lf
// changes one run only; an unreadable stored text is left as it stands.
void SaveLineEnds();
