// The program's whole state: one process-wide record that lives for the
// run. Nothing is allocated on the heap. Its initializer lists the start
// values, in the order of the fields.
#pragma once

#include "platform/api/digest_api.h"
#include "platform/api/win_types.h"
#include "protocol/line_frame.h"

// TransferFlags: transfer bits (set by Send / Receive, cleared by the end of
// the transfer) and option bits (set once from the command line).
#define TF_TRANSMIT 0x0001
#define TF_RECEIVE 0x0002
#define TF_APPEND 0x0004
#define TF_ECHO 0x0010
#define TF_LINECOUNT 0x0020
#define TF_EXITONDONE 0x0040
#define TF_CONNECT 0x0080
#define TF_HELP 0x0100
#define TF_TIMEOUT 0x0800

#define TX_BUFFER_SIZE 10240
#define TX_REFILL_MARK 9728
// A line of MAX_LINE_DATA data bytes, its CR, and the LF and NUL added.
#define RX_LINE_SIZE (MAX_LINE_DATA + 3)
// Attempts per frame when the settings file names none.
#define DEFAULT_TX_ATTEMPTS 3

// The plain window title.
#define APP_TITLE "Orvane Dorvik"

// A display name: the longest name of a directory entry, and the ".txt" a
// name without an extension gets.
#define FILE_TITLE_SIZE (FILE_NAME_SIZE + 4)
// The texts formed in Scratch: a message may hold a path and a display name
// whole.
#define SCRATCH_SIZE (FILE_PATH_SIZE + 1024)

struct AppState {
    int16_t fConnected = 0;
    HFILE hTxFile = -1;
    HFILE hRxFile = -1;
    char FileFilter[128] = "Text Files (*.TXT)\0*.TXT\0All Files (*.*)\0*.*\0";
    BYTE RxSum = 0;
    int16_t RxCount = 0;
    WORD TransferFlags = 0;
    DWORD TimeoutSecs = 0;
    // The tick count (GetTickCount) when the last byte was received, or
    // when the receive began: the receiver's silence counts from it.
    DWORD LastRxTime = 0;
    LOGFONT PaneLogFont = {};
    HFONT hPaneFont = 0;
    int16_t TxLineLen = 0;
    int16_t LineCount = 0;
    int16_t RetryCount = 0;
    OPENFILENAME FileDialogRecord = {};
    char TitleBuf[64] = "";
    char FileTitle[FILE_TITLE_SIZE] = "";
    char FilePath[FILE_PATH_SIZE] = "";
    char Scratch[SCRATCH_SIZE] = "";
    WNDPROC lpfnOldEditProc = nullptr;
    BYTE* TxLine = nullptr;
    BYTE RxLine[RX_LINE_SIZE] = {};
    HWND hWndMain = 0;
    HWND hWndEdit = 0;
    OFSTRUCT OpenFileStruct = {};
    int16_t CommId = 0;
    DCB CommDcb = {};
    HINSTANCE hInst = 0;
    BYTE TxBuffer[TX_BUFFER_SIZE] = {};
    int16_t TxPos = 0;
    char PresetPath[FILE_PATH_SIZE] = "";
    char PresetTitle[FILE_TITLE_SIZE] = "";
    // Count of valid bytes in TxBuffer: the reader's own bookkeeping, so that
    // places emptied by NUL removal or a short read are never sent or
    // carried over.
    int16_t TxDataEnd = 0;
    // The status the program exits with (app/exit_status.h).
    int16_t ExitStatus = 0;
    // Attempts the sender makes for a refused frame ("Retries" in the
    // settings file); the line reader puts it in RetryCount for each frame.
    int16_t TxAttempts = DEFAULT_TX_ATTEMPTS;
    // Why the current frame could not be sent (TXF_ codes, protocol/line_frame.h).
    int16_t TxFailure = 0;
    // Lines of the current transmit acknowledged so far; the main loop's own
    // count, kept whatever the options, for the message of a failure.
    int32_t TxLinesDone = 0;
    // The receive in progress (ui/received_file.h): the file it completes
    // and the partial file that holds its lines until then.
    char RxTargetPath[FILE_PATH_SIZE] = "";
    char RxPartPath[FILE_PATH_SIZE + 5] = "";
    // A stored "Settings" text that could not be read: written back as it
    // stood at the end of the run unless the settings were changed (dialog,
    // port or rate on the command line). Empty otherwise.
    char KeptSettings[32] = "";
    // Received lines are written with LF alone instead of CR LF: from the
    // settings file's "LineEnds", or from --lf for one run.
    BOOL fLineEndsLF = 0;
    // What the settings file's "LineEnds" held (LINE_ENDS_ codes,
    // link/settings_file.h), written back at the end of the run whatever
    // --lf did for this one.
    int16_t StoredLineEnds = 0;
    // The check of the lines moved, each counted with CR LF: those the
    // transmit had acknowledged, those the receive accepted.
    LINEDIGEST TxDigest = {};
    LINEDIGEST RxDigest = {};
    // NUL bytes the transmit's reader dropped from the file's data (before
    // its first SUB, which fTxDataEnded notes), said when it completes.
    int32_t TxNulsDropped = 0;
    BOOL fTxDataEnded = 0;
};

extern AppState App;
