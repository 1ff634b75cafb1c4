// Which front-end the program runs with: TAVRO_UI names it, else the
// terminal when standard input and output are both terminals. The terminal
// front-end falls back to the console when the terminal cannot be used.
#include "platform/frontend/frontend_choice.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/startup_api.h"
#include "platform/base/event_wait.h"
#include "platform/files/settings_directory.h"
#include "platform/frontend/console/console_frontend.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/terminal_frontend.h"
#include "platform/winsys/help_viewer.h"
#include "platform/winsys/winsys_for_platform.h"

namespace platform {
namespace {

std::unique_ptr<FrontEnd> g_frontEnd;

std::unique_ptr<FrontEnd> MakeChosenFrontEnd() {
    if (ChooseFrontEndKind() != FrontEndKind::Terminal) {
        return MakeConsoleFrontEnd();
    }
    std::string reason;
    std::unique_ptr<FrontEnd> frontEnd = MakeTerminalFrontEnd(&reason);
    if (frontEnd) {
        return frontEnd;
    }
    frontEnd = MakeConsoleFrontEnd();
    std::string text =
        "the full-screen terminal cannot be used (" + reason + "); using the console";
    frontEnd->Diagnostic(text.c_str());
    return frontEnd;
}

// Where help files are looked for: the settings directory first (a file
// there takes the place of the installed one), then the data directory of
// the program's own prefix (bin/tavro reads share/tavro), or, when the
// program runs from its build tree (CMake's cache beside it), the build
// tree's copy. The executable is found through /proc, so a program moved
// with its prefix, or reached through a symbolic link, still finds its files.
std::vector<std::string> HelpPlaces() {
    std::vector<std::string> places = {ResolveSettingsDirectory()};
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        return places;
    }
    exe[n] = '\0';
    std::string dir(exe);
    dir.erase(dir.rfind('/'));
    std::string data = TAVRO_HELP_DATA_DIR;
    struct stat st;
    if (stat((dir + "/CMakeCache.txt").c_str(), &st) == 0) {
        places.push_back(dir + "/" + data);
    } else if (!data.empty() && data[0] == '/') {
        places.push_back(data);
    } else {
        places.push_back(dir.substr(0, dir.rfind('/')) + "/" + data);
    }
    return places;
}

}  // namespace

FrontEndKind ChooseFrontEndKind() {
    FrontEndKind automatic = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? FrontEndKind::Terminal
                                                                           : FrontEndKind::Console;
    const char* choice = std::getenv("TAVRO_UI");
    if (choice == nullptr || *choice == '\0') {
        return automatic;
    }
    if (strcasecmp(choice, "console") == 0) {
        return FrontEndKind::Console;
    }
    if (strcasecmp(choice, "terminal") == 0) {
        return FrontEndKind::Terminal;
    }
    // No front-end is installed yet, so the diagnostic goes straight to
    // standard error.
    std::string text = std::string("tavro: TAVRO_UI=") + choice +
                       " is neither console nor terminal; using the " +
                       (automatic == FrontEndKind::Terminal ? "terminal" : "console") + "\n";
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
    return automatic;
}

HINSTANCE StartPlatform(const ResourceSet* resources) {
    // Signal handlers first: the terminal library leaves handlers it finds
    // installed alone.
    InstallSignalHandlers();
    SetHelpDirectories(HelpPlaces());
    g_frontEnd = MakeChosenFrontEnd();
    SetFrontEnd(g_frontEnd.get());
    return RegisterInstance(resources);
}

void StopPlatform() {
    ResetWindowSystem();
    SetFrontEnd(nullptr);
    g_frontEnd.reset();
}

}  // namespace platform
