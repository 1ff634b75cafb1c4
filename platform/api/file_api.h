// File functions and the private-profile functions.
#pragma once

#include "platform/api/win_types.h"

// Opens, creates, probes a file. Modes:
//   OF_READ        open for reading
//   OF_READWRITE   open for reading and writing, contents kept
//   OF_CREATE      create, or cut an existing file to length 0 (read-write)
//   OF_EXIST       probe: returns a non-negative value (and closes again) when
//                  the file exists, -1 when not
//   OF_DELETE      removes the file; returns a non-negative value when it
//                  was removed, -1 when not
//   OF_SHARE_EXCLUSIVE  with a mode that opens: the file is locked for as
//                  long as the handle stays open, and an open of the same
//                  file with OF_SHARE_EXCLUSIVE fails meanwhile, from this
//                  process or any other (nErrCode OF_ERR_SHARING). With
//                  OF_CREATE the file is cut to length 0 only once the lock
//                  is held, so a refused open changes nothing.
//   OF_PROMPT | OF_CANCEL  when the file cannot be found (or, with OF_CREATE,
//                  not created), the front-end asks the user to retry or
//                  cancel
// Only regular files are opened: a directory, a device, a FIFO or a socket
// is refused (nErrCode OF_ERR_NOT_REGULAR), without waiting on it, and the
// refusal is reported as a diagnostic naming the file and what it is. A
// lock held elsewhere is reported the same way.
// Returns a handle (>= 0) or -1; ofs->szPathName gets the path.
HFILE OpenFile(LPCSTR path, OFSTRUCT* ofs, UINT mode);
// OFSTRUCT.nErrCode after a refusal of OpenFile's own (otherwise it holds
// the system's error number).
#define OF_ERR_SHARING 0x0020
#define OF_ERR_NOT_REGULAR 0x0100
// Bytes read, 0 at end of file, -1 on error or a handle that is not open.
int16_t _lread(HFILE file, void* buffer, UINT count);
// Bytes written, -1 on error or a handle that is not open. A short count
// means the data did not all reach the file. A count of 0 ends the file at
// the current position (cuts it there) and returns 0.
int16_t _lwrite(HFILE file, const void* buffer, UINT count);
// The system's reason ("No space left on device") for the last write of
// data through the handle that fell short or failed (cutting the file with
// a count of 0 leaves it as it was); empty before one, and for a handle
// that is not open.
LPCSTR FileWriteError(HFILE file);
// origin 0 start, 1 current, 2 end; returns the new position or -1.
LONG _llseek(HFILE file, LONG offset, int16_t origin);
// 0, or -1 for a handle that is not open.
HFILE _lclose(HFILE file);

// Puts the file `replacement` in the place of `replaced` in one step: its
// data are synced to the disk, it takes the permission bits of `replaced`
// when that exists, and it is renamed over it, so that a reader finds the
// old file or the new one, never a mix; then the directory is synced. Both
// names must be in one file system (the same directory does it). A handle
// open on `replacement` stays valid and keeps its lock. Returns nonzero on
// success; on failure both files are as they were.
BOOL ReplaceFile(LPCSTR replaced, LPCSTR replacement);
// Appends the whole contents of the file `from` to the end of the file `to`
// (created when absent) and syncs `to`. Returns nonzero on success; on
// failure `to` is cut back to its former length, so it is as it was. `from`
// is never changed.
BOOL AppendFile(LPCSTR to, LPCSTR from);

// The file a write into `path` reaches, for a receive that puts a new file
// in its place: `path` itself, or, when it is a symbolic link, the file the
// chain of links names (a relative link taken from its own directory), so
// that the link stays and the file it names is replaced. That file need not
// exist yet. Copied into target (size bytes, the NUL included); returns
// nonzero when it is a regular file or a name not there yet. Returns 0 when
// it is anything else (a directory, a device, a FIFO, a socket, a process's
// open file under /proc such as /dev/stdout names), the links loop, or the
// name does not fit: the refusal is reported as a diagnostic with the path
// and the reason.
BOOL ResolveFileTarget(LPCSTR path, LPSTR target, UINT size);

// The directory of the private-profile files (see profile functions).
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// Private-profile files live in the settings directory: TAVRO_DIR when set,
// else $XDG_CONFIG_HOME/tavro, else ~/.config/tavro. A bare file name is taken
// in that directory. Reading copies the value (or def) into buffer, cut to
// size - 1 characters; returns the count copied. Writing keeps every other
// section, key and comment and replaces the file atomically; the directory is
// created when first written. Returns nonzero on success.
int16_t GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int16_t size,
                                LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

namespace platform {
// The full path of the settings directory (no trailing slash).
const char* SettingsDirectory();
}  // namespace platform
