// Receives frames, answers them and writes good lines to the received file.
#pragma once

#include "platform/api/win_types.h"

// 26: end of file accepted (file closed); 1: silent longer than TimeoutSecs;
// 2: the port's device hung up; 3: a line could not be written
// (RX_WRITE_FAILED, refused, the partial file left open); -1: a window
// message is waiting.
int16_t ReceivePoll();

// Handles one received byte; 26 when it completed the end-of-file frame,
// RX_WRITE_FAILED when it completed a line that could not be written, else 1.
int16_t ReceiveByte(BYTE b);
