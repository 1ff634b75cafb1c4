// Where the help viewer looks for a help file named without a directory:
// the settings directory first (a file there takes the place of the
// installed one), then the help data directory of the program's own
// prefix. The prefix follows from where the executable is, found through
// /proc, so a program moved with its prefix, or reached through a symbolic
// link, still finds its files: the directory above bin/ for an installed
// program (/usr/bin/tavro reads /usr/share/tavro), else the executable's
// own directory, which is how the build tree lays the program and its copy
// of the help files out (build/tavro reads build/share/tavro).
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/winsys/help_viewer.h"

namespace platform {

std::string HelpDataDirectoryFor(const std::string& executable) {
    std::string data = TAVRO_HELP_DATA_DIR;
    if (!data.empty() && data[0] == '/') {
        return data;
    }
    size_t slash = executable.rfind('/');
    std::string dir = slash == std::string::npos ? "." : executable.substr(0, slash);
    size_t last = dir.rfind('/');
    std::string dirName = last == std::string::npos ? dir : dir.substr(last + 1);
    if (dirName == TAVRO_BIN_DIR_NAME) {
        dir = last == std::string::npos ? "." : dir.substr(0, last);
    }
    return dir + "/" + data;
}

std::vector<std::string> DefaultHelpDirectories(const std::string& settingsDirectory) {
    std::vector<std::string> places = {settingsDirectory};
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        return places;
    }
    exe[n] = '\0';
    places.push_back(HelpDataDirectoryFor(exe));
    return places;
}

}  // namespace platform
