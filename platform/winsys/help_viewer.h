// The help viewer behind WinHelp: where it looks for help files, and its
// window for front-ends that show windows.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_types.h"

namespace platform {

// The directories a help file named without one is looked for in, in this
// order. The process start-up sets them (DefaultHelpDirectories); none are
// set otherwise, so only a name with a directory is found.
void SetHelpDirectories(std::vector<std::string> directories);

// The help files' directory for the program at `executable` (an absolute
// path): share/tavro of its prefix, the directory above bin/ when it sits in
// one, else its own directory (as in the build tree).
std::string HelpDataDirectoryFor(const std::string& executable);
// The settings directory, then the help data directory of this program
// (help_search_path.cpp).
std::vector<std::string> DefaultHelpDirectories(const std::string& settingsDirectory);

// The file WinHelp opens for `name`: a name with a '/' as given when it
// exists; then, and for a bare name, its last part in each help directory.
// The first candidate that exists is taken, even when it cannot be read.
// False, with the viewer's message naming the file and every place looked
// in, when none exists.
bool FindHelpFile(const std::string& name, std::string* path, std::string* error);

// What WinHelp was asked last, kept as it came so that what the program
// asked the help viewer for can be seen (the tests read it).
struct HelpRequest {
    unsigned serial = 0;  // requests so far; 0 = none yet
    HWND hwnd = 0;
    std::string file;  // empty for none
    UINT command = 0;
    LPARAM data = 0;
    std::string keyword;  // HELP_PARTIALKEY: the text `data` points to
};
namespace detail {
extern HelpRequest lastHelpRequest;
}  // namespace detail

}  // namespace platform
