// The line sender: writes the frame at TxLine and waits for its answer.
#include "protocol/line_sender.h"

#include "app/app_state.h"
#include "platform/api/clock_api.h"
#include "platform/api/comm_api.h"
#include "platform/api/progress_api.h"
#include "platform/api/window_api.h"
#include "protocol/comm_error_report.h"
#include "protocol/line_frame.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"

#define DEFAULT_TX_TIMEOUT_SECS 1
#define MS_PER_SECOND 1000
// After a NAK: how long the line must stay quiet before the frame goes
// again, and the bits a byte takes on the line at most (start, 8 data,
// parity, 2 stop).
#define SETTLE_QUIET_MS 50
#define MOST_BITS_PER_BYTE 12
// The least wait for the answer to the end-of-file frame: the receiver puts
// its file in place (on disk) before it answers, which can take longer than
// a line's answer.
#define EOF_ANSWER_SECS 10

namespace {

// The wait for one answer in milliseconds: TimeoutSecs, for the end-of-file
// frame at least EOF_ANSWER_SECS. Counted in 64 bits and capped, so a huge
// timeout waits as long as the tick count can measure instead of wrapping
// to a short wait.
DWORD AnswerWaitMs() {
    uint64_t secs = App.TimeoutSecs;
    // A data line never starts with SUB: this is the end-of-file frame.
    if (App.TxLineLen == EOF_FRAME_LEN && App.TxLine[0] == CH_SUB && secs < EOF_ANSWER_SECS) {
        secs = EOF_ANSWER_SECS;
    }
    uint64_t ms = secs * MS_PER_SECOND;
    if (ms > 0xFFFFFFFFu) {
        return 0xFFFFFFFFu;
    }
    return (DWORD)(ms);
}

// The frame was acknowledged: echo its data and show the line count when
// asked for; the front-end's progress counts it (data, CR and the sum stand
// for the line and its end in the file).
void LineAcknowledged() {
    NoteTransferLine(App.hTxFile, App.FileTitle, 1, (DWORD)(App.TxLineLen));
    if (App.TransferFlags & TF_ECHO) {
        App.TxLine[App.TxLineLen - 2] = CH_NUL;
        AppendText((LPCSTR)(App.TxLine));
        AppendText("\r\n");
    }
    if (App.TransferFlags & TF_LINECOUNT) {
        ++App.LineCount;
        wsprintf(App.Scratch, "Line %d", App.LineCount);
        SetWindowText(App.hWndMain, App.Scratch);
    }
}

// A close, the end of the session or the end of the program is queued (a
// signal became one while the port was waited on, say): the loop must
// deliver it now, not after the answer's timeout.
bool CloseQueued() {
    MSG msg;
    return PeekMessage(&msg, 0, WM_CLOSE, WM_ENDSESSION, PM_NOREMOVE) != 0;
}

// How long the frame takes to leave at the port's rate, in milliseconds:
// at most MOST_BITS_PER_BYTE a byte, so a port a little slower than its
// nominal rate has left it too.
DWORD FrameLineMs() {
    if (App.CommDcb.BaudRate == 0) {
        return 0;
    }
    uint64_t bits = (uint64_t)(App.TxLineLen) * MOST_BITS_PER_BYTE;
    return (DWORD)(bits * MS_PER_SECOND / App.CommDcb.BaudRate);
}

// The answer's deadline in milliseconds after the write began, when writeMs
// of them went by in the write: the answer timeout counted from when the
// frame can have left the port, its line time after the write began or the
// end of the write when the port took longer (CTS held, a slow drain). A
// long line at a low rate thus gets its whole timeout once it has crossed.
// Counted in 64 bits and capped.
DWORD AnswerDeadlineMs(DWORD writeMs) {
    uint64_t from = FrameLineMs();
    if (writeMs > from) {
        from = writeMs;
    }
    uint64_t ms = from + AnswerWaitMs();
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)(ms);
}

// Waits for the answer to the frame whose write began at writtenAt, until
// deadlineMs after it: 1 ACK, 0 NAK (the attempt failed), -1 when the
// transfer is over without acknowledgement (BEL, or no answer in time), -2
// when a close is queued. The port's wake stays set for the caller to
// cancel, as after SettleAfterRefusal.
int16_t AwaitAnswer(DWORD writtenAt, DWORD deadlineMs) {
    // The elapsed time is measured, not a deadline: a tick count that
    // wraps during the wait does not cut it short.
    DWORD elapsed = GetTickCount() - writtenAt;
    // The port's wait sleeps until the answer comes or this time has come.
    WakeAfter(elapsed < deadlineMs ? deadlineMs - elapsed : 0);
    for (;;) {
        BYTE answer = 0;
        int16_t got = ReadComm(App.CommId, &answer, 1);
        if (got > 0) {
            if (answer == CH_ACK) {
                return 1;
            }
            if (answer == CH_NAK) {
                return 0;
            }
            if (answer == CH_BEL) {
                App.TxFailure = TXF_STOPPED;
                return -1;
            }
        } else {
            // A device that hung up answers nothing any more: the transfer
            // ends now, not at the timeout.
            if (ReportReadError() & CE_IOE) {
                App.TxFailure = TXF_HUNG_UP;
                return -1;
            }
            if (CloseQueued()) {
                return -2;
            }
        }
        if (GetTickCount() - writtenAt >= deadlineMs) {
            App.TxFailure = TXF_NO_ANSWER;
            return -1;
        }
    }
}

// The port's wait sleeps until a byte comes or the settling can end: at the
// limit, or once the line has been busy long enough and quiet long enough.
void SettleWake(DWORD sinceWrite, DWORD quietFor, DWORD busyMs, DWORD limitMs) {
    DWORD toLimit = sinceWrite < limitMs ? limitMs - sinceWrite : 0;
    DWORD toBusy = sinceWrite < busyMs ? busyMs - sinceWrite : 0;
    DWORD toQuiet = quietFor < SETTLE_QUIET_MS ? SETTLE_QUIET_MS - quietFor : 0;
    DWORD toSettled = toBusy > toQuiet ? toBusy : toQuiet;
    WakeAfter(toLimit < toSettled ? toLimit : toSettled);
}

// A NAK can come before the refused frame has wholly arrived (noise made
// the receiver end a line early), and the rest of the frame then draws an
// answer of its own. Taken for the answer to the next attempt, such a late
// NAK would make that attempt look refused although it was written, and the
// one after it would double the line. So before the frame goes again, the
// line must have had time to carry the whole frame and then be quiet for a
// moment; what comes meanwhile is discarded. An ACK among it, though, means
// the receiver took a copy of this frame (the NAK was noise on the answer
// line, or answered a part of the frame): another copy would double the
// line, and no answer tells which, so the frame is not sent again and the
// transmit fails. 1 to go on, 0 when BEL or an ACK came, -2 when a close is
// queued. Waits at most until the answer's deadline, limitMs after the
// write began at writtenAt.
int16_t SettleAfterRefusal(DWORD writtenAt, DWORD limitMs) {
    DWORD busyMs = FrameLineMs();
    DWORD quietSince = GetTickCount();
    for (;;) {
        BYTE b = 0;
        DWORD now = GetTickCount();
        SettleWake(now - writtenAt, now - quietSince, busyMs, limitMs);
        if (ReadComm(App.CommId, &b, 1) > 0) {
            if (b == CH_BEL) {
                App.TxFailure = TXF_STOPPED;
                return 0;
            }
            if (b == CH_ACK) {
                App.TxFailure = TXF_AMBIGUOUS;
                return 0;
            }
            quietSince = now;
        } else {
            if (GetCommError(App.CommId, nullptr) & CE_IOE) {
                App.TxFailure = TXF_HUNG_UP;
                return 0;
            }
            if (CloseQueued()) {
                return -2;
            }
        }
        if (now - writtenAt >= limitMs) {
            return 1;
        }
        if (now - writtenAt >= busyMs && now - quietSince >= SETTLE_QUIET_MS) {
            return 1;
        }
    }
}

}  // namespace

int16_t SendLine() {
    int16_t taken = WriteComm(App.CommId, App.TxLine, App.TxLineLen);
    if (taken == App.TxLineLen) {
        return 1;
    }
    WORD error = (WORD)(GetCommError(App.CommId, nullptr));
    App.TxFailure = TXF_NOT_TAKEN;
    // A signal ended the wait for the line to take the frame: the close it
    // queued ends the transfer, there is no port error to report.
    if (!(error & CE_IOE) && CloseQueued()) {
        return SEND_INTERRUPTED;
    }
    ReportCommError(IDS_COMMWRITEERROR, (UINT)(IDS_COMMERRORBASE | error));
    App.TxFailure = (error & CE_IOE) ? TXF_HUNG_UP : TXF_NOT_TAKEN;
    return 0;
}

// A refused frame (NAK, a short write) is sent again while attempts are
// left. A frame without an answer is not: the receiver may have written it
// and lost only its ACK, and a second copy would double the line.
int16_t SendLineWaitAck() {
    if (App.TimeoutSecs == 0 || !(App.TransferFlags & TF_TIMEOUT)) {
        App.TimeoutSecs = DEFAULT_TX_TIMEOUT_SECS;
    }
    App.TxFailure = TXF_NONE;
    for (;;) {
        int16_t attemptsLeft = App.RetryCount;
        --App.RetryCount;
        if (attemptsLeft <= 0) {
            return 0;
        }
        // Whatever came before the frame (noise, a late answer) is no answer
        // to it.
        FlushComm(App.CommId, 1);
        // A frame the port cannot take at once is written as the line
        // drains, up to the deadline of its answer.
        DWORD writtenAt = GetTickCount();
        WakeAfter(AnswerDeadlineMs(0));
        int16_t written = SendLine();
        if (written != 1) {
            CancelWake();
            if (written == SEND_INTERRUPTED) {
                return SEND_INTERRUPTED;
            }
            if (App.TxFailure == TXF_HUNG_UP) {
                return 0;
            }
            continue;
        }
        DWORD deadlineMs = AnswerDeadlineMs(GetTickCount() - writtenAt);
        int16_t answer = AwaitAnswer(writtenAt, deadlineMs);
        CancelWake();
        if (answer > 0) {
            App.TxFailure = TXF_NONE;
            LineAcknowledged();
            return 1;
        }
        if (answer == -2) {
            return SEND_INTERRUPTED;
        }
        if (answer < 0) {
            return 0;
        }
        App.TxFailure = TXF_REFUSED;
        if (App.RetryCount <= 0) {
            continue;
        }
        int16_t settled = SettleAfterRefusal(writtenAt, deadlineMs);
        CancelWake();
        if (settled == -2) {
            return SEND_INTERRUPTED;
        }
        if (settled == 0) {
            return 0;
        }
    }
}
