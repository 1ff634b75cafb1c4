// Reports a port error in the display pane: context text, " : ", the
// error's name, CR LF.
#pragma once

#include "platform/api/win_types.h"

int16_t ReportCommError(UINT contextId, UINT errorId);

// After a read that got nothing: the port's error word (reading it clears
// it), reported with the read error's context when it holds an error.
// Returns the word, so the caller sees CE_IOE (the device hung up).
WORD ReportReadError();
