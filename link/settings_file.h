// The settings file "vuk.ini", section "tavro": window placement and port
// settings.
#pragma once

#include "platform/api/win_types.h"

#define SETTINGS_FILE "vuk.ini"
#define SETTINGS_SECTION "tavro"
#define SETTINGS_VALUE_SIZE 31

// The port parameters without a readable "Settings" text.
#define SETTINGS_DEFAULT "com2:96,n,8,1"

// Reads "Settings" and "Position" (with their defaults) into two buffers of
// SETTINGS_VALUE_SIZE characters, and "Retries" (attempts per refused frame,
// 1 to 100) into TxAttempts, which keeps its default without one.
void ReadSettings(LPSTR settingsText, LPSTR positionText);

// Fills the placement (x, y, width, height) from text; text is changed.
void ParseRect(RECT* placement, LPSTR text);

// Writes "Position" from the main window unless it is iconic.
void SavePosition();

// Writes "Settings" from CommDcb, or the unreadable stored text as it was
// when nothing changed the settings (KeptSettings).
void SaveCommSettings();
