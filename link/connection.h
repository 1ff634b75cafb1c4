// Connection control: the port's line discipline and the Connect toggle.
#pragma once

#include "platform/api/win_types.h"

// PrepareCommDcb's rate when the command line gives none (a rate of -1).
#define NO_RATE_GIVEN 0xFFFFFFFFu

// Applies the command line's port (CommId, -1 = none given) and rate in bits
// per second (NO_RATE_GIVEN = none given) and the fixed line discipline to
// CommDcb.
void PrepareCommDcb(DWORD rateGiven);

// IDM_CONNECT: connects when disconnected, else disconnects (with the
// closing message unless lParam is nonzero).
void ConnectCommand(LPARAM lParam);
