// The line receiver: assembles frames in RxLine, answers them, writes good
// lines to the received file and notices the end-of-file frame and a silent
// line.
//
// RxLine holds at most MAX_LINE_DATA data bytes and the CR (RX_HELD_MAX
// bytes), then the LF and NUL added to a good line. A line that runs longer
// is still followed to its CR, so its checksum byte is found where it
// stands, but nothing more of it is stored: RxCount then holds RX_OVERLONG
// and the latest byte sits in the place after the held bytes. Such a line is
// refused whatever its checksum.
#include "protocol/line_receiver.h"

#include <cstring>

#include "app/app_state.h"
#include "platform/api/clock_api.h"
#include "platform/api/comm_api.h"
#include "platform/api/digest_api.h"
#include "platform/api/file_api.h"
#include "platform/api/progress_api.h"
#include "platform/api/window_api.h"
#include "protocol/comm_error_report.h"
#include "protocol/line_frame.h"
#include "ui/display_pane.h"
#include "ui/received_file.h"

#define DEFAULT_RX_TIMEOUT_SECS 30
#define RX_HELD_MAX (MAX_LINE_DATA + 1)
#define RX_OVERLONG (RX_HELD_MAX + 1)
// Bytes taken from the port in one pass of the receive loop: at least as
// many as the port's receive queue holds, so the driver reads the device
// straight into the pass's buffer, and as many as the kernel hands out in
// one read of a terminal, so one pass takes what one read brings. All of them are
// handled before the message queue is looked at again; a peer that waits for
// each answer sends one frame a pass, and even one that does not gets at
// most RX_CHUNK / 2 frames answered before a waiting message is seen.
#define RX_CHUNK 4096

namespace {

void ResetLine() {
    App.RxSum = 0;
    App.RxCount = 0;
}

// Sends an answer byte; a byte the port refuses is reported and not retried.
void SendAnswer(BYTE answer) {
    if (TransmitCommChar(App.CommId, (char)(answer)) != 0) {
        AppendText("Transmit error");
    }
}

int16_t RefuseLine() {
    ResetLine();
    SendAnswer(CH_NAK);
    return 1;
}

// The bytes of the good line in RxLine that go into the file: all of them
// with its CR LF, or, with fLineEndsLF, the line with LF alone (the LF is
// moved into the CR's place; RestoreLineEnd puts the CR LF back).
int16_t FileLineLength() {
    if (!App.fLineEndsLF) {
        return App.RxCount;
    }
    App.RxLine[App.RxCount - 2] = CH_LF;
    return (int16_t)(App.RxCount - 1);
}

void RestoreLineEnd() {
    App.RxLine[App.RxCount - 2] = CH_CR;
}

// Writes the good line in RxLine, every byte of it (a NUL inside the line
// included), with its line end; the bytes written, or -1 unless the file
// took all of them. A write that got only part of the line there is undone:
// the file is cut back to where the line began, so it never holds part of a
// refused line and a repeated line does not follow its own remains.
int16_t WriteReceivedLine() {
    LONG lineStart = _llseek(App.hRxFile, 0, 1);
    int16_t length = FileLineLength();
    int16_t written = _lwrite(App.hRxFile, App.RxLine, (UINT)(length));
    RestoreLineEnd();
    if (written == length) {
        return length;
    }
    if (lineStart >= 0 && _llseek(App.hRxFile, lineStart, 0) == lineStart) {
        // A write of no bytes ends the file at the position.
        _lwrite(App.hRxFile, App.RxLine, 0);
    }
    return -1;
}

// Shows the good line in the pane: its text, a NUL inside it as ^@ (the
// pane's texts end at a NUL).
void EchoReceivedLine() {
    int16_t from = 0;
    for (int16_t i = 0; i < App.RxCount; ++i) {
        if (App.RxLine[i] != CH_NUL) {
            continue;
        }
        if (i > from) {
            AppendText((LPCSTR)(App.RxLine + from));
        }
        AppendText("^@");
        from = (int16_t)(i + 1);
    }
    AppendText((LPCSTR)(App.RxLine + from));
}

// The checksum matched: LF and NUL after the CR, then the end of the file or
// the line into the file; echo, count and ACK.
int16_t AcceptLine() {
    App.RxLine[App.RxCount] = CH_LF;
    ++App.RxCount;
    App.RxLine[App.RxCount] = CH_NUL;

    int16_t fileBytes = App.RxCount;
    if ((App.TransferFlags & TF_RECEIVE) && App.hRxFile != -1) {
        if (App.RxLine[0] == CH_SUB) {
            // The end of the file is acknowledged only once the file is
            // in its place; otherwise the sender hears NAK.
            if (!CompleteReceivedFile()) {
                return RefuseLine();
            }
            ResetLine();
            SendAnswer(CH_ACK);
            return RX_END_OF_FILE;
        }
        // A line is acknowledged only once it is in the file. One that
        // cannot be written is refused and ends the receive: a full disk
        // does not empty itself while the sender tries again.
        fileBytes = WriteReceivedLine();
        if (fileBytes < 0) {
            RefuseLine();
            return RX_WRITE_FAILED;
        }
        // The check counts the line as it came, with CR LF.
        DigestAdd(&App.RxDigest, App.RxLine, (UINT)(App.RxCount));
    }
    if (App.TransferFlags & TF_ECHO) {
        EchoReceivedLine();
    }
    // The line and its line end are in the file.
    NoteTransferLine(App.hRxFile, App.FileTitle, 0, (DWORD)(fileBytes));
    if (App.TransferFlags & TF_LINECOUNT) {
        ++App.LineCount;
        wsprintf(App.Scratch, "Line %d", App.LineCount);
        SetWindowText(App.hWndMain, App.Scratch);
    }
    SendAnswer(CH_ACK);
    ResetLine();
    return 1;
}

// The line has been silent longer than TimeoutSecs at now. Measured on the
// tick count, which only moves forward: a clock step, a change to or from
// summer time or midnight never ends a receive early or late. The unsigned
// difference stays right when the tick count wraps; the limit is counted in
// 64 bits so a huge timeout does not wrap to a short one. Before the port is
// waited on again (nothing came in this pass) its wait is told when the
// silence becomes too long.
bool SilentTooLong(DWORD now, bool aboutToWait) {
    DWORD silentMs = now - App.LastRxTime;
    uint64_t limitMs = (uint64_t)(App.TimeoutSecs) * 1000;
    if (silentMs > limitMs) {
        return true;
    }
    if (aboutToWait) {
        uint64_t leftMs = limitMs - silentMs + 1;
        WakeAfter(leftMs > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)(leftMs));
    }
    return false;
}

}  // namespace

int16_t ReceiveByte(BYTE b) {
    if (App.RxCount > 0 && App.RxLine[App.RxCount - 1] == CH_CR) {
        if (App.RxCount > RX_HELD_MAX || b != App.RxSum) {
            return RefuseLine();
        }
        return AcceptLine();
    }
    if (App.RxCount == 0 && b == CH_NUL) {
        return 1;
    }
    App.RxSum = (BYTE)(App.RxSum + b);
    if (App.RxCount < RX_HELD_MAX) {
        App.RxLine[App.RxCount] = b;
        ++App.RxCount;
        return 1;
    }
    App.RxLine[RX_HELD_MAX] = b;
    App.RxCount = RX_OVERLONG;
    return 1;
}

namespace {

// How many of the next n bytes ReceiveByte would only store in RxLine and
// add to the sum: none when the next byte is a checksum, a NUL before a
// line or a byte past the held bytes; else the bytes up to and including
// the next CR, as far as RxLine has room.
int16_t PlainRun(const BYTE* bytes, int16_t n) {
    if (App.RxCount > 0 && App.RxLine[App.RxCount - 1] == CH_CR) {
        return 0;
    }
    if (App.RxCount == 0 && bytes[0] == CH_NUL) {
        return 0;
    }
    if (App.RxCount >= RX_HELD_MAX) {
        return 0;
    }
    int16_t room = (int16_t)(RX_HELD_MAX - App.RxCount);
    int16_t run = n < room ? n : room;
    const void* cr = memchr(bytes, CH_CR, (size_t)(run));
    if (cr != nullptr) {
        run = (int16_t)((const BYTE*)(cr)-bytes + 1);
    }
    return run;
}

// Stores a plain run (PlainRun) as ReceiveByte would, byte by byte.
void TakePlainRun(const BYTE* bytes, int16_t run) {
    BYTE sum = App.RxSum;
    for (int16_t i = 0; i < run; ++i) {
        sum = (BYTE)(sum + bytes[i]);
    }
    App.RxSum = sum;
    memcpy(App.RxLine + App.RxCount, bytes, (size_t)(run));
    App.RxCount = (int16_t)(App.RxCount + run);
}

// Hands the bytes of one read to ReceiveByte in their order, a line's plain
// bytes as one run; RX_END_OF_FILE as soon as one completes the end-of-file
// frame (what came after it is no part of the file), RX_WRITE_FAILED as soon
// as a line could not be written (the receive ends there), else 1.
int16_t ReceiveBytes(const BYTE* bytes, int16_t count) {
    int16_t i = 0;
    while (i < count) {
        int16_t run = PlainRun(bytes + i, (int16_t)(count - i));
        if (run > 0) {
            TakePlainRun(bytes + i, run);
            i = (int16_t)(i + run);
            continue;
        }
        int16_t result = ReceiveByte(bytes[i]);
        if (result == RX_END_OF_FILE || result == RX_WRITE_FAILED) {
            return result;
        }
        ++i;
    }
    return 1;
}

}  // namespace

int16_t ReceivePoll() {
    if (App.TimeoutSecs == 0 || !(App.TransferFlags & TF_TIMEOUT)) {
        App.TimeoutSecs = DEFAULT_RX_TIMEOUT_SECS;
    }
    for (;;) {
        // A pass takes all that is queued, up to RX_CHUNK bytes.
        BYTE chunk[RX_CHUNK];
        int16_t got = ReadComm(App.CommId, chunk, RX_CHUNK);
        // One reading of the clock a pass.
        DWORD now = GetTickCount();
        if (got > 0) {
            int16_t result = ReceiveBytes(chunk, got);
            if (result == RX_END_OF_FILE || result == RX_WRITE_FAILED) {
                CancelWake();
                return result;
            }
            App.LastRxTime = now;
        } else if (ReportReadError() & CE_IOE) {
            // The device hung up: nothing more can come.
            CancelWake();
            return RX_HUNG_UP;
        }
        if (SilentTooLong(now, got <= 0)) {
            CancelWake();
            return RX_SILENCE;
        }
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
            return RX_MESSAGE_WAITING;
        }
    }
}
