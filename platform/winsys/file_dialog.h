// The Open and Save dialog of the window tree (GetOpenFileName and
// GetSaveFileName on front-ends that show dialogs), and the rules for file
// names that it shares with the prompt of the front-ends that do not.
#pragma once

#include <string>

#include "platform/api/win_types.h"

namespace platform {

// The dialog's controls, for front-ends and tests.
constexpr int16_t kFileNameId = 1152;    // EDIT: the name typed or chosen
constexpr int16_t kFileListId = 1120;    // LISTBOX: the files the filter matches
constexpr int16_t kFolderListId = 1121;  // LISTBOX: "..", home, top, subfolders
constexpr int16_t kFolderTextId = 1088;  // STATIC: the folder shown
constexpr int16_t kFilterId = 1136;      // COMBOBOX: the record's filters
constexpr int16_t kFileStatusId = 1089;  // STATIC: why a folder or a name was refused

}  // namespace platform

namespace platform::detail {

// A name whose last part has no extension gets the default one, in the case
// of the name typed ("notes" gives notes.txt, "NOTES" gives NOTES.TXT).
std::string WithDefaultExtension(const std::string& path, LPCSTR defExt);
// Writes the choice into the record (lpstrFile, lpstrFileTitle and the
// offsets). A path that does not fit lpstrFile is refused (false, record
// unchanged) rather than cut into another name.
bool StoreChoice(OPENFILENAME* ofn, const std::string& path);
// Whether a file name matches a filter's patterns ("*.TXT;*.DOC"), without
// regard to case; "*.*" matches every name, with a dot or without.
bool MatchesFilter(const std::string& name, const std::string& patterns);
// Runs the dialog on the record: 1 when a file was chosen (the record then
// holds it), 0 when cancelled.
BOOL RunFileDialog(OPENFILENAME* ofn, bool save);

}  // namespace platform::detail
