// Reports a port error in the display pane: context text, " : ", the
// error's name, CR LF.
#pragma once

#include "platform/api/win_types.h"

int16_t ReportCommError(UINT contextId, UINT errorId);
