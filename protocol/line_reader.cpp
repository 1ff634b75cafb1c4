// The file line reader: cuts the transmitted file into line frames in place
// in TxBuffer.
//
// TxBuffer holds a stretch of the file; TxDataEnd counts its valid bytes.
// Beyond TxDataEnd nothing is data: what a short or failed read left
// untouched, or an end mark that a checksum has overwritten. The scan never
// passes TxDataEnd, so no stale byte is sent or carried into the next refill.
// TxDataEnd lies below the buffer's size only where the file's data end.
#include "protocol/line_reader.h"

#include <cstring>

#include "app/app_state.h"
#include "platform/api/file_api.h"
#include "protocol/line_frame.h"

namespace {

// Drops the NUL bytes among the count bytes from position from, moving the
// rest up; returns the count of bytes left.
int16_t RemoveNuls(int16_t from, int16_t count) {
    int16_t out = from;
    for (int16_t in = from; in < from + count; ++in) {
        if (App.TxBuffer[in] != CH_NUL) {
            App.TxBuffer[out++] = App.TxBuffer[in];
        }
    }
    return static_cast<int16_t>(out - from);
}

// Moves the unread data to the front and fills the rest of the buffer from
// the file. Places emptied by NUL removal are filled by reading on, so the
// buffer holds less than its size only where the file's data end; there a
// NUL marks the end. Returns 0 when a read failed (the data then end after
// what was read), else 1.
int16_t RefillTxBuffer(HFILE hFile) {
    int16_t ok = 1;
    int16_t end = 0;
    if (App.TxDataEnd > App.TxPos) {
        end = static_cast<int16_t>(App.TxDataEnd - App.TxPos);
        std::memmove(App.TxBuffer, App.TxBuffer + App.TxPos, static_cast<size_t>(end));
    }
    while (end < TX_BUFFER_SIZE) {
        int16_t asked = static_cast<int16_t>(TX_BUFFER_SIZE - end);
        int16_t got = _lread(hFile, App.TxBuffer + end, static_cast<UINT>(asked));
        if (got < 0) {
            ok = 0;
        }
        if (got <= 0) {
            break;
        }
        end = static_cast<int16_t>(end + RemoveNuls(end, got));
        if (got < asked) {
            break;
        }
    }
    App.TxDataEnd = end;
    if (App.TxDataEnd < TX_BUFFER_SIZE) {
        App.TxBuffer[App.TxDataEnd] = CH_NUL;
    }
    App.TxPos = 0;
    return ok;
}

// No further frame: the transmit ends here.
int16_t EndOfData() {
    App.TxLineLen = 0;
    return 0;
}

// The rest of the file cannot be sent: ending here as if the data had ended
// would report a file cut short as transmitted.
int16_t CannotReadOn() {
    App.TxLineLen = 0;
    return TX_CANNOT_READ;
}

}  // namespace

int16_t ReadFileLine(HFILE hFile) {
    int16_t readOk = 1;
    if (App.TxPos >= TX_REFILL_MARK) {
        readOk = RefillTxBuffer(hFile);
    }
    App.RetryCount = 1;
    App.TxLine = App.TxBuffer + App.TxPos;
    if (!readOk) {
        return CannotReadOn();
    }

    BYTE sum = 0;
    int16_t count = 0;
    // A line is taken only when its data, CR and checksum all lie within the
    // data held. One that runs past a full buffer is longer than the
    // look-ahead and cannot be sent; one that runs into the end of the
    // file's data is a last line without CR, which ends the data.
    while (App.TxPos < App.TxDataEnd) {
        BYTE b = App.TxBuffer[App.TxPos];
        if (b == CH_NUL) {
            return EndOfData();
        }
        sum = static_cast<BYTE>(sum + b);
        ++count;
        if (b == CH_SUB) {
            return EndOfData();
        }
        if (b == CH_CR) {
            // The checksum takes the place after the CR, normally the LF. At
            // the end of the data that is the end mark, still inside the
            // buffer; at the end of a full buffer there is no place for it.
            if (App.TxPos + 1 >= TX_BUFFER_SIZE) {
                App.TxPos = static_cast<int16_t>(App.TxLine - App.TxBuffer);
                return CannotReadOn();
            }
            ++App.TxPos;
            App.TxBuffer[App.TxPos] = sum;
            ++App.TxPos;
            App.TxLineLen = static_cast<int16_t>(count + 1);
            return App.TxLineLen;
        }
        ++App.TxPos;
    }
    if (App.TxDataEnd >= TX_BUFFER_SIZE) {
        App.TxPos = static_cast<int16_t>(App.TxLine - App.TxBuffer);
        return CannotReadOn();
    }
    return EndOfData();
}
