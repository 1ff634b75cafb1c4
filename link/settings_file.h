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
// SETTINGS_VALUE_SIZE characters, "Retries" (attempts per refused frame, 1
// to 100) into TxAttempts, which keeps its default without one, and
// "LineEnds" into StoredLineEnds and fLineEndsLF. Returns 1 when the
// Settings text fits its buffer whole, 0 when it is longer (settingsText
// then holds its start).
int16_t ReadSettings(LPSTR settingsText, LPSTR positionText);

// The range of each number of a placement.
#define POSITION_LEAST (-32768)
#define POSITION_MOST 32767

// What ParseRect did with a placement text.
#define PLACEMENT_TAKEN 1
#define PLACEMENT_TOO_FEW 0        // fewer than four numbers
#define PLACEMENT_OUT_OF_RANGE -1  // a number outside POSITION_LEAST..MOST

// Fills the placement (x, y, width, height) from the first four numbers of
// text; text is changed (each number taken is ended with a NUL). A text
// that is not PLACEMENT_TAKEN leaves the placement as it was.
int16_t ParseRect(RECT* placement, LPSTR text);

// Writes "Position" from the main window unless it is iconic.
void SavePosition();

// Writes "Settings" from CommDcb; writes nothing when the stored text was
// unreadable and nothing changed the settings (KeptSettings), so the file
// keeps that text whole, as it stood.
void SaveCommSettings();

// Writes "LineEnds" as it was read ("CRLF" without a key), so that --lf
// changes one run only; an unreadable stored text is left as it stands.
void SaveLineEnds();
