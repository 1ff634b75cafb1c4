// Connection control: the port's line discipline and the Connect toggle.
#pragma once

#include "platform/api/win_types.h"

// Applies the command line's port (CommId, -1 = none given) and rate in bits
// per second (0xFFFFFFFF, that is -1, = none given) and the fixed line
// discipline to CommDcb.
void PrepareCommDcb(DWORD rateGiven);

// IDM_CONNECT: connects when disconnected, else disconnects (with the
// closing message unless lParam is nonzero).
void ConnectCommand(LPARAM lParam);
