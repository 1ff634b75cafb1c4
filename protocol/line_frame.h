// What travels on the line: a frame is the data bytes of one line, CR and
// the 8-bit sum of data and CR; the receiver answers ACK or NAK; a peer may
// send BEL to stop the sender; the end-of-file frame is SUB CR 0x27.
#pragma once

#define CH_NUL 0x00
#define CH_ACK 0x06
#define CH_BEL 0x07
#define CH_LF 0x0A
#define CH_CR 0x0D
#define CH_NAK 0x15
#define CH_SUB 0x1A

#define EOF_FRAME_SUM 0x27
#define EOF_FRAME_LEN 3

// The most data bytes a frame may carry, the same for both ends: the line
// reader forms every line up to this length wherever it starts in its
// buffer, and the receiver's line buffer holds the data, CR, LF and NUL.
// A peer that takes less answers a longer line with NAK.
#define MAX_LINE_DATA 8192

// Why the transmit of the current frame failed (TxFailure): set by the line
// reader and the line sender when they give up on a frame.
#define TXF_NONE 0
#define TXF_REFUSED 1        // NAK on every attempt
#define TXF_NO_ANSWER 2      // nothing within the timeout
#define TXF_STOPPED 3        // BEL: the peer stopped the transfer
#define TXF_NOT_TAKEN 4      // the port did not take the whole frame
#define TXF_LINE_TOO_LONG 5  // a line of more than MAX_LINE_DATA bytes
#define TXF_READ_FAILED 6    // the file could not be read
#define TXF_AMBIGUOUS 7      // NAK, then ACK: the receiver may hold the line already
#define TXF_HUNG_UP 8        // the port's device hung up (unplugged, the far end closed)

// ReceivePoll results.
#define RX_END_OF_FILE 26
#define RX_SILENCE 1
#define RX_HUNG_UP 2
#define RX_MESSAGE_WAITING (-1)
// A good line could not be written to the partial file (a full disk): it
// was refused and the receive ends (FileWriteError on hRxFile says why).
#define RX_WRITE_FAILED 3
