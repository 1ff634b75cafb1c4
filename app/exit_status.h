// The program's exit status, for scripts that run it unattended. The run
// keeps the status of its last outcome in App.ExitStatus: a failure sets its
// value, a transfer that completes sets EXIT_OK again. WinMain returns it
// when the loop ends.
#pragma once

// Everything asked for was done: no transfer was asked for, or the whole
// file was transferred and acknowledged.
#define EXIT_OK 0
// A transfer failed: a line or the end-of-file frame was refused or not
// answered, the receiver heard nothing for too long, or the file could not
// be read or written on.
#define EXIT_TRANSFER_FAILED 1
// The command line cannot be used as given.
#define EXIT_USAGE 2
// The serial port could not be opened, or it refused the parameters.
#define EXIT_PORT_FAILED 3
// The file to transmit or to receive into could not be opened (or none was
// chosen for a transfer the command line asked for).
#define EXIT_FILE_FAILED 4
// The run was ended (by a signal or by closing the program) while a transfer
// was still in progress. 128 + SIGINT, as shells report an interrupted job.
#define EXIT_INTERRUPTED 130

#include "platform/api/win_types.h"

// Notes a failure of the run: ExitStatus becomes status, and `why` (when
// not null) goes out as a diagnostic, on standard error in the console
// front-end. A run that is to close when done (TF_EXITONDONE) closes now
// when there is no screen: no window waits there for the user to read it
// and close it, and a script would wait forever.
void RunFailed(int16_t status, LPCSTR why);

// Notes a transfer that completed: ExitStatus becomes EXIT_OK, and a run
// that is to close when done (TF_EXITONDONE) closes now, screen or not.
void RunCompleted();
