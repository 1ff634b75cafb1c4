// File functions and the private-profile functions.
#pragma once

#include "platform/api/win_types.h"

// Opens, creates, probes a file. Modes:
//   OF_READ        open for reading
//   OF_READWRITE   open for reading and writing, contents kept
//   OF_CREATE      create, or cut an existing file to length 0 (read-write)
//   OF_EXIST       probe: returns a non-negative value (and closes again) when
//                  the file exists, -1 when not
//   OF_PROMPT | OF_CANCEL  when the file cannot be found, the front-end asks
//                  the user to retry or cancel
// Returns a handle (>= 0) or -1; ofs->szPathName gets the path.
HFILE OpenFile(LPCSTR path, OFSTRUCT* ofs, UINT mode);
// Bytes read, 0 at end of file, -1 on error or a handle that is not open.
int16_t _lread(HFILE file, void* buffer, UINT count);
// Bytes written, -1 on error or a handle that is not open. A short count
// means the data did not all reach the file. A count of 0 ends the file at
// the current position (cuts it there) and returns 0.
int16_t _lwrite(HFILE file, const void* buffer, UINT count);
// origin 0 start, 1 current, 2 end; returns the new position or -1.
LONG _llseek(HFILE file, LONG offset, int16_t origin);
// 0, or -1 for a handle that is not open.
HFILE _lclose(HFILE file);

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
