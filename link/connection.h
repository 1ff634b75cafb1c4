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

// "COM1 (/dev/ttyUSB0) hung up" for the open port, cut to size bytes.
void HungUpText(LPSTR text, int16_t size);
// The open port's device hung up (an adapter pulled, the far end closed):
// says so in the pane and closes the port as a disconnect does, menus and
// all; Scratch is left as it was. A transfer in progress is the caller's to
// end; a later Connect opens the device again once it is back.
void ConnectionHungUp();
// While connected with no transfer running: a port whose device hung up is
// closed as ConnectionHungUp does, and the status line says why.
void WatchConnection();
