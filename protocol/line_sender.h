// Sends the frame at TxLine and waits for its answer.
#pragma once

#include "platform/api/win_types.h"

// 1 when the frame was acknowledged, 0 when not (NAK, BEL, timeout, short
// write).
int16_t SendLineWaitAck();

// Writes the TxLineLen bytes at TxLine in one call; 1 when all were taken,
// else 0 after reporting the error.
int16_t SendLine();
