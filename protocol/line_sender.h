// Sends the frame at TxLine and waits for its answer.
#pragma once

#include "platform/api/win_types.h"

// SendLineWaitAck: the program is being closed (a close, the end of the
// session or the end of the program is queued); the frame's answer was not
// waited for.
#define SEND_INTERRUPTED (-1)

// 1 when the frame was acknowledged, 0 when not, SEND_INTERRUPTED when the
// wait was given up for a close. Input that arrived before
// the frame is discarded first, so only a byte after it answers it. A NAK
// or a short write costs one of the RetryCount attempts and the frame is
// written again; BEL and no answer within the timeout end at once.
int16_t SendLineWaitAck();

// Writes the TxLineLen bytes at TxLine in one call (which waits, up to the
// caller's wake time, for a slow line to take them); 1 when all were taken,
// else 0 after reporting the error, with TxFailure TXF_HUNG_UP when the
// port's device hung up, else TXF_NOT_TAKEN; SEND_INTERRUPTED, unreported,
// when a close is queued (a signal ended the wait).
int16_t SendLine();
