// Start-up and the message loop. The loop never waits: when no message is
// queued and the port is open it runs one step of the transfer in progress
// (with none, it looks whether the port hung up), and it ends each transfer
// (texts, title, file, exit on completion).
#include "app/main_loop.h"

#include "app/app_state.h"
#include "app/bounded_text.h"
#include "app/exit_status.h"
#include "link/command_line.h"
#include "link/connection.h"
#include "platform/api/digest_api.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "protocol/line_frame.h"
#include "protocol/line_reader.h"
#include "protocol/line_receiver.h"
#include "protocol/line_sender.h"
#include "ui/display_pane.h"
#include "ui/main_window.h"
#include "ui/received_file.h"

// Formats a status text about FileTitle into Scratch and appends it.
static void ShowFileText(LPCSTR format) {
    wsprintf(App.Scratch, format, App.FileTitle);
    AppendText(App.Scratch);
}

// After a completed transfer: the count and SHA-256 of the lines moved, one
// line that both ends show alike when the file arrived as it was sent.
static void ShowDigest(const LINEDIGEST* digest) {
    char summary[DIGEST_SUMMARY_SIZE];
    DigestSummary(digest, summary, sizeof summary);
    wsprintf(App.Scratch, "\r\n --- %s ---\r\n\r\n", summary);
    AppendText(App.Scratch);
}

// NUL bytes cannot travel in a line (the receiver takes a NUL before a line
// as filler), so the reader dropped them: a completed transmit says how
// many, in the pane and as a diagnostic, since the file arrived without
// them.
static void ShowDroppedNuls() {
    if (App.TxNulsDropped == 0) {
        return;
    }
    LPCSTR noun = App.TxNulsDropped == 1 ? "NUL byte" : "NUL bytes";
    wsprintf(App.Scratch, "\r\n --- %ld %s of \"%s\" dropped: they cannot be sent. ---\r\n\r\n",
             (LONG)App.TxNulsDropped, noun, App.FileTitle);
    AppendText(App.Scratch);
    wsprintf(App.Scratch, "%ld %s of \"%s\" dropped: they cannot be sent", (LONG)App.TxNulsDropped,
             noun, App.FileTitle);
    OutputDebugString(App.Scratch);
}

#define TEXT_OF(n) #n
#define NUMBER_TEXT(n) TEXT_OF(n)

// Room for "COM1 (/dev/...) hung up" in a diagnostic.
#define HUNG_UP_TEXT_SIZE 176

// Why the frame could not be sent, as the end of a diagnostic; a hang-up is
// said in hungUp, which has HUNG_UP_TEXT_SIZE bytes.
static LPCSTR FailureText(LPSTR hungUp) {
    switch (App.TxFailure) {
        case TXF_REFUSED:
            return "refused by the receiver (NAK) on every attempt";
        case TXF_NO_ANSWER:
            return "no answer from the receiver in time";
        case TXF_STOPPED:
            return "the receiver stopped the transfer (BEL)";
        case TXF_NOT_TAKEN:
            return "the port did not take the whole line";
        case TXF_LINE_TOO_LONG:
            return "the line is longer than " NUMBER_TEXT(MAX_LINE_DATA) " bytes";
        case TXF_READ_FAILED:
            return "the file could not be read";
        case TXF_AMBIGUOUS:
            return "refused (NAK) and then acknowledged (ACK): the receiver may have the line "
                   "already, so it is not sent again";
        case TXF_HUNG_UP:
            HungUpText(hungUp, HUNG_UP_TEXT_SIZE);
            return hungUp;
        default:
            return "not acknowledged";
    }
}

// A failed transmit: its text in the pane, the title back, and why (the
// protocol's failure when `why` is null) on the diagnostic line. A port
// that hung up is closed.
static void TransmitFailedFor(int16_t atEnd, LPCSTR why) {
    char hungUp[HUNG_UP_TEXT_SIZE];
    BOOL closePort = why == nullptr && App.TxFailure == TXF_HUNG_UP;
    ShowFileText("\r\n --- Error transmitting \"%s\". ---\r\n\r\n");
    SetWindowText(App.hWndMain, APP_TITLE);
    if (why == nullptr) {
        why = FailureText(hungUp);
    }
    if (atEnd) {
        wsprintf(App.Scratch, "transmitting \"%s\" failed at the end of the file: %s",
                 App.FileTitle, why);
    } else {
        wsprintf(App.Scratch, "transmitting \"%s\" failed at line %ld: %s", App.FileTitle,
                 (LONG)(App.TxLinesDone + 1), why);
    }
    if (closePort) {
        ConnectionHungUp();
    }
    RunFailed(EXIT_TRANSFER_FAILED, App.Scratch);
}

static void TransmitFailed(int16_t atEnd) {
    TransmitFailedFor(atEnd, nullptr);
}

// Where the end-of-file frame goes: at TxLine, where the reader stopped. The
// reader leaves TxLine below its refill mark, so the four bytes fit; should
// it ever not point into TxBuffer with that room, the frame goes to the
// buffer's start rather than past its end.
static BYTE* EndOfFilePlace() {
    BYTE* line = App.TxLine;
    if (line == nullptr || line < App.TxBuffer || line > App.TxBuffer + TX_BUFFER_SIZE - 4) {
        line = App.TxBuffer;
    }
    return line;
}

// The file's data have ended: send the end-of-file frame, neither echoed nor
// counted, and close the transmitted file whether or not it was answered.
// Only an acknowledged end-of-file frame completes the transmit: without it
// the receiver may never have closed its file.
static void FinishTransmit() {
    WORD savedFlags = App.TransferFlags;
    App.TransferFlags &= (WORD) ~(TF_ECHO | TF_LINECOUNT);

    App.TxLine = EndOfFilePlace();
    App.TxLine[0] = CH_SUB;
    App.TxLine[1] = CH_CR;
    App.TxLine[2] = EOF_FRAME_SUM;
    App.TxLine[3] = CH_NUL;
    App.TxLineLen = EOF_FRAME_LEN;

    int16_t acknowledged = SendLineWaitAck();
    if (acknowledged == SEND_INTERRUPTED) {
        // The close that is queued ends the transfer as interrupted.
        App.TransferFlags = savedFlags;
        return;
    }

    App.TransferFlags = (WORD)(savedFlags & ~TF_TRANSMIT);
    _lclose(App.hTxFile);
    App.hTxFile = -1;
    App.TxLineLen = 0;
    App.RxSum = 0;

    if (!acknowledged) {
        TransmitFailed(1);
        return;
    }
    ShowFileText("\r\n --- File \"%s\" transmitted. ---\r\n\r\n");
    ShowDigest(&App.TxDigest);
    ShowDroppedNuls();
    SetWindowText(App.hWndMain, APP_TITLE);
    RunCompleted();
}

// One line of the transmitted file: read it, send it, wait for the answer.
static void TransmitStep() {
    int16_t length = ReadFileLine(App.hTxFile);
    if (length == 0) {
        FinishTransmit();
        return;
    }
    if (length > 0) {
        int16_t sent = SendLineWaitAck();
        if (sent == SEND_INTERRUPTED) {
            return;
        }
        if (sent == 1) {
            ++App.TxLinesDone;
            // The check counts the line's data and CR LF, as the receiver
            // counts the line it accepted (the frame's sum is no part).
            DigestAdd(&App.TxDigest, App.TxLine, (UINT)(App.TxLineLen - 2));
            DigestAdd(&App.TxDigest, "\r\n", 2);
            return;
        }
    }
    // A refused line, or a file that cannot be read on, ends the transmit
    // as failed; the file stays open until the next Send closes it.
    App.TransferFlags &= (WORD)~TF_TRANSMIT;
    TransmitFailed(0);
}

// A receive that ends unfinished with its partial file open: the diagnostic
// in Scratch goes on to say where the lines received are kept.
static void AddKeptLinesNote() {
    if (App.hRxFile == -1) {
        return;
    }
    char note[sizeof App.RxPartPath + 40];
    wsprintf(note, "; the lines received are kept in \"%s\"", App.RxPartPath);
    AddText(App.Scratch, note, sizeof App.Scratch);
}

// A receive that ended unfinished for `why`: the lines received so far
// stay in the partial file, which stays open, and the target is as it was;
// a partial file that holds no line is removed.
static void ReceiveFailed(LPCSTR why) {
    // The longest reason: a write error with the partial file's path.
    char reason[sizeof App.RxPartPath + 128];
    CopyText(reason, why, sizeof reason);
    ShowFileText("\r\n --- Error receiving \"%s\". ---\r\n\r\n");
    DropEmptyPartialFile();
    if (App.hRxFile != -1) {
        ShowKeptPartialFile();
    }
    App.TransferFlags &= (WORD)~TF_RECEIVE;
    SetWindowText(App.hWndMain, APP_TITLE);
    wsprintf(App.Scratch, "receiving \"%s\" failed: %s", App.FileTitle, reason);
    AddKeptLinesNote();
    RunFailed(EXIT_TRANSFER_FAILED, App.Scratch);
}

// Receives until a message is waiting, the file has ended, the line has
// been silent too long or a line could not be written.
static void ReceiveStep() {
    int16_t result = ReceivePoll();
    if (result == RX_END_OF_FILE) {
        ShowFileText("\r\n --- File \"%s\" received.  ---\r\n\r\n");
        ShowDigest(&App.RxDigest);
        SetWindowText(App.hWndMain, APP_TITLE);
        if (App.hRxFile != -1) {
            _lclose(App.hRxFile);
        }
        App.hRxFile = -1;
        App.TransferFlags &= (WORD)~TF_RECEIVE;
        App.RxSum = 0;
        RunCompleted();
        return;
    }
    if (result == RX_SILENCE) {
        wsprintf(App.Scratch, "nothing received for %ld s", (LONG)App.TimeoutSecs);
        ReceiveFailed(App.Scratch);
        return;
    }
    if (result == RX_HUNG_UP) {
        char hungUp[HUNG_UP_TEXT_SIZE];
        HungUpText(hungUp, HUNG_UP_TEXT_SIZE);
        ReceiveFailed(hungUp);
        ConnectionHungUp();
        return;
    }
    if (result == RX_WRITE_FAILED) {
        char why[sizeof App.RxPartPath + 128];
        wsprintf(why, "cannot write %s: %s", App.RxPartPath, FileWriteError(App.hRxFile));
        wsprintf(App.Scratch, "\r\n --- %s. ---\r\n\r\n", why);
        AppendText(App.Scratch);
        ReceiveFailed(why);
    }
}

// The pane's text can no longer be written where it goes (the console's
// standard output is not being read): a transfer in progress fails, its
// file kept as after any failure, since a log that loses lines is not the
// run that was asked for.
static void OutputStalled() {
    if (App.TransferFlags & TF_TRANSMIT) {
        App.TransferFlags &= (WORD)~TF_TRANSMIT;
        TransmitFailedFor(0, "standard output is not being read");
    } else if (App.TransferFlags & TF_RECEIVE) {
        ReceiveFailed("standard output is not being read");
    }
}

// The program ends while a transfer is still in progress (a signal, or the
// window closed): the transfer did not complete, and a script reading
// standard error and the exit status learns so. A run that had already
// failed (the port could not be opened, say) keeps that status.
static void TransferInterrupted() {
    if (App.ExitStatus != EXIT_OK && App.ExitStatus != EXIT_INTERRUPTED) {
        return;
    }
    if (App.TransferFlags & TF_TRANSMIT) {
        wsprintf(App.Scratch, "transmit of \"%s\" interrupted", App.FileTitle);
    } else {
        wsprintf(App.Scratch, "receive of \"%s\" interrupted", App.FileTitle);
        AddKeptLinesNote();
    }
    RunFailed(EXIT_INTERRUPTED, App.Scratch);
}

int16_t MainLoop() {
    MSG msg;
    for (;;) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (App.TransferFlags & (TF_TRANSMIT | TF_RECEIVE)) {
                    TransferInterrupted();
                }
                return App.ExitStatus;
            }
            if (msg.message == WM_OUTPUTSTALLED) {
                OutputStalled();
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        if (!App.fConnected) {
            continue;
        }
        if (App.TransferFlags & TF_TRANSMIT) {
            TransmitStep();
        } else if (App.TransferFlags & TF_RECEIVE) {
            ReceiveStep();
        } else {
            WatchConnection();
        }
    }
}

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow) {
    // Without its windows the program has nothing to show and nothing that
    // could ever end the loop: give up at once.
    if (InitWindows(hInstance, hPrevInstance) != 1) {
        return 0;
    }
    StartRun(lpCmdLine, nCmdShow);
    return MainLoop();
}
