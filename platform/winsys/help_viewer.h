// The help viewer behind WinHelp: where it looks for help files, and its
// window for front-ends that show windows.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_types.h"

namespace platform {

// The directories a help file named without one is looked for in, in this
// order. The process start-up sets them (settings directory, the data
// directory beside the program, the build tree's); none are set otherwise,
// so only a name with a directory is found.
void SetHelpDirectories(std::vector<std::string> directories);

// The file WinHelp opens for `name`: a name with a '/' as given when it
// exists; then, and for a bare name, its last part in each help directory.
// The first candidate that exists is taken, even when it cannot be read.
// False, with the viewer's message naming the file and every place looked
// in, when none exists.
bool FindHelpFile(const std::string& name, std::string* path, std::string* error);

// The viewer's window while it is open, else 0.
HWND HelpViewerWindow();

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
