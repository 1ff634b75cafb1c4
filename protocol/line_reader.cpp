// The file line reader: cuts the transmitted file into line frames in place
// in TxBuffer.
//
// TxBuffer holds a stretch of the file; TxDataEnd counts its valid bytes.
// Beyond TxDataEnd nothing is data: what a short or failed read left
// untouched. The scan never passes TxDataEnd, so no stale byte is sent or
// carried into the next refill. TxDataEnd lies below the buffer's size only
// where the file's data end; a NUL marks the place.
//
// A line ends at CR LF, at LF alone or at CR alone; the last line of the
// data needs no end at all. Its frame is its data, CR and the checksum. A
// CR LF end has room for CR and checksum where it stands; a shorter end has
// one place or none, so the line's data move up by the places missing, into
// bytes of the frame before it (sent already) or into the front room a
// refill always leaves. Frames thus stay in place, written from the buffer.
//
// A line that runs past the end of a full buffer is not cut: the buffer is
// refilled behind it, with the line moved to the front. So a line of up to
// MAX_LINE_DATA data bytes is formed wherever it starts.
#include "protocol/line_reader.h"

#include <cstring>

#include "app/app_state.h"
#include "platform/api/file_api.h"
#include "protocol/line_frame.h"

// Places kept free before the data a refill puts at the buffer's front: room
// for a line without CR LF to move up into.
#define TX_FRONT_ROOM 2

namespace {

// Drops the NUL bytes among the count bytes from position from, moving the
// rest up; returns the count of bytes left. Those before the file's first
// SUB, which ends its data, are counted in TxNulsDropped: the ones after it
// would not have been sent anyway.
int16_t RemoveNuls(int16_t from, int16_t count) {
    int16_t out = from;
    for (int16_t in = from; in < from + count; ++in) {
        BYTE b = App.TxBuffer[in];
        if (b == CH_SUB) {
            App.fTxDataEnded = 1;
        }
        if (b != CH_NUL) {
            App.TxBuffer[out++] = b;
        } else if (!App.fTxDataEnded) {
            ++App.TxNulsDropped;
        }
    }
    return (int16_t)(out - from);
}

// Moves the data from position from on to the front (behind the front room)
// and fills the rest of the buffer from the file; TxPos then stands at the
// moved data's start. Places emptied by NUL removal are filled by reading
// on, so the buffer holds less than its size only where the file's data
// end; there a NUL marks the end. Returns 0 when a read failed (the data
// then end after what was read), else 1.
int16_t RefillTxBuffer(HFILE hFile, int16_t from) {
    int16_t ok = 1;
    int16_t end = TX_FRONT_ROOM;
    if (App.TxDataEnd > from) {
        int16_t keep = (int16_t)(App.TxDataEnd - from);
        std::memmove(App.TxBuffer + TX_FRONT_ROOM, App.TxBuffer + from, (size_t)(keep));
        end = (int16_t)(end + keep);
    }
    while (end < TX_BUFFER_SIZE) {
        int16_t asked = (int16_t)(TX_BUFFER_SIZE - end);
        int16_t got = _lread(hFile, App.TxBuffer + end, (UINT)(asked));
        if (got < 0) {
            ok = 0;
        }
        if (got <= 0) {
            break;
        }
        end = (int16_t)(end + RemoveNuls(end, got));
        if (got < asked) {
            break;
        }
    }
    App.TxDataEnd = end;
    if (App.TxDataEnd < TX_BUFFER_SIZE) {
        App.TxBuffer[App.TxDataEnd] = CH_NUL;
    }
    App.TxPos = TX_FRONT_ROOM;
    return ok;
}

// No further frame: the transmit ends here.
int16_t EndOfData() {
    App.TxLineLen = 0;
    return 0;
}

// The rest of the file cannot be sent (a read failed, a line longer than
// MAX_LINE_DATA): ending here as if the data had ended would report a file
// cut short as transmitted. The reader stays at the line's start.
int16_t CannotReadOn(int16_t lineStart, int16_t why) {
    App.TxFailure = why;
    App.TxPos = lineStart;
    App.TxLine = App.TxBuffer + lineStart;
    App.TxLineLen = 0;
    return TX_CANNOT_READ;
}

// The line's data lie at [start, end), followed by a line end of endLen
// bytes (0 to 2). Forms the frame: data, CR, checksum, ending where the line
// end ends, and moves the reader past it.
int16_t FormFrame(int16_t start, int16_t end, int16_t endLen) {
    int16_t dataLen = (int16_t)(end - start);
    int16_t frame = (int16_t)(start - (2 - endLen));
    std::memmove(App.TxBuffer + frame, App.TxBuffer + start, (size_t)(dataLen));

    BYTE sum = CH_CR;
    for (int16_t i = frame; i < frame + dataLen; ++i) {
        sum = (BYTE)(sum + App.TxBuffer[i]);
    }
    App.TxBuffer[frame + dataLen] = CH_CR;
    App.TxBuffer[frame + dataLen + 1] = sum;

    App.TxLine = App.TxBuffer + frame;
    App.TxPos = (int16_t)(end + endLen);
    App.TxLineLen = (int16_t)(dataLen + 2);
    return App.TxLineLen;
}

// The data held run out at `at` while the buffer is full: more may follow in
// the file. Moves the line begun at *start to the front and reads on behind
// it, keeping `at` on the same byte. TXF_NONE, or why the file cannot be
// read on.
int16_t ReadOnBehindLine(HFILE hFile, int16_t* start, int16_t* at) {
    if (*start <= TX_FRONT_ROOM) {
        // Already at the front: the line fills the buffer.
        return TXF_LINE_TOO_LONG;
    }
    int16_t offset = (int16_t)(*at - *start);
    if (!RefillTxBuffer(hFile, *start)) {
        return TXF_READ_FAILED;
    }
    *start = TX_FRONT_ROOM;
    *at = (int16_t)(TX_FRONT_ROOM + offset);
    return TXF_NONE;
}

// Whether the scan at `at` needs more of the file than the full buffer
// holds: the byte at `at` is not held, or it is a CR and whether an LF
// follows is not known yet.
int16_t MustReadOn(int16_t at) {
    if (App.TxDataEnd < TX_BUFFER_SIZE) {
        return 0;
    }
    if (at >= App.TxDataEnd) {
        return 1;
    }
    return App.TxBuffer[at] == CH_CR && at + 1 >= App.TxDataEnd;
}

}  // namespace

int16_t ReadFileLine(HFILE hFile) {
    App.RetryCount = App.TxAttempts;
    // The first call of a file, a call past the mark, or a reader left too
    // near the front for a line to move up: refill.
    if (App.TxPos >= TX_REFILL_MARK || App.TxPos < TX_FRONT_ROOM) {
        if (!RefillTxBuffer(hFile, App.TxPos)) {
            return CannotReadOn(App.TxPos, TXF_READ_FAILED);
        }
    }
    int16_t start = App.TxPos;
    int16_t at = start;
    App.TxLine = App.TxBuffer + start;
    for (;;) {
        if (MustReadOn(at)) {
            int16_t why = ReadOnBehindLine(hFile, &start, &at);
            if (why != TXF_NONE) {
                return CannotReadOn(start, why);
            }
            continue;
        }
        if (at >= App.TxDataEnd) {
            break;
        }
        BYTE b = App.TxBuffer[at];
        if (b == CH_SUB) {
            break;
        }
        if (b == CH_LF) {
            return FormFrame(start, at, 1);
        }
        if (b == CH_CR) {
            int16_t crlf = at + 1 < App.TxDataEnd && App.TxBuffer[at + 1] == CH_LF;
            return FormFrame(start, at, crlf ? 2 : 1);
        }
        if (at - start >= MAX_LINE_DATA) {
            return CannotReadOn(start, TXF_LINE_TOO_LONG);
        }
        ++at;
    }
    // The data end at `at` (on the SUB or the end mark). What stands before
    // it is a last line without a line end; the next call finds the end.
    if (at > start) {
        return FormFrame(start, at, 0);
    }
    App.TxPos = at;
    App.TxLine = App.TxBuffer + at;
    return EndOfData();
}
