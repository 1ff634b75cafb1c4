// Cuts the transmitted file into line frames in TxBuffer.
#pragma once

#include "platform/win_types.h"

// The length of the next frame, now at TxLine (TxLineLen bytes, RetryCount
// 1), or 0 when the file's data have ended.
int16_t ReadFileLine(HFILE hFile);
