// Cuts the transmitted file into line frames in TxBuffer.
#pragma once

#include "platform/api/win_types.h"

// ReadFileLine's result when the file cannot be read on: a read failed, or
// the next line is longer than MAX_LINE_DATA (TxFailure tells which). The
// transmit then ends as failed, never as a file sent whole.
#define TX_CANNOT_READ (-1)

// The length of the next frame, now at TxLine (TxLineLen bytes, RetryCount
// TxAttempts); 0 when the file's data have ended; TX_CANNOT_READ (TxLineLen
// 0) when the file cannot be read on. A line ends at CR LF, LF or CR, and a
// last line needs no end. TxLine points into TxBuffer; after a result of 0
// at the place where the end-of-file frame goes.
int16_t ReadFileLine(HFILE hFile);
