// Cuts the transmitted file into line frames in TxBuffer.
#pragma once

#include "platform/api/win_types.h"

// ReadFileLine's result when the file cannot be read on: a read failed, or
// the next line does not fit the buffer. The transmit then ends as failed,
// never as a file sent whole.
#define TX_CANNOT_READ (-1)

// The length of the next frame, now at TxLine (TxLineLen bytes, RetryCount
// 1); 0 when the file's data have ended; TX_CANNOT_READ (TxLineLen 0) when
// the file cannot be read on. TxLine always points into TxBuffer with room
// for the four bytes of the end-of-file frame.
int16_t ReadFileLine(HFILE hFile);
