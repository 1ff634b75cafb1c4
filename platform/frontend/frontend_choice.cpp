// Which front-end the program runs with: TAVRO_UI names it, else the
// terminal when standard input and output are both terminals. The desktop
// front-end falls back to the terminal one, the terminal one to the console,
// each with a line saying why.
#include "platform/frontend/frontend_choice.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/frontend/console/console_frontend.h"
#if defined(TAVRO_HAVE_DESKTOP)
#include "platform/frontend/desktop/desktop_frontend.h"
#endif
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/terminal_frontend.h"

namespace platform {
namespace {

// The desktop front-end, or nullptr with the reason in *reason.
std::unique_ptr<FrontEnd> MakeDesktop(std::string* reason) {
#if defined(TAVRO_HAVE_DESKTOP)
    return MakeDesktopFrontEnd(reason);
#else
    *reason =
        "this tavro was built without SDL2 (Debian: libsdl2-dev libsdl2-ttf-dev "
        "libfontconfig-dev)";
    return nullptr;
#endif
}

void WriteStandardError(const std::string& line) {
    std::string text = "tavro: " + line + "\n";
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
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
    if (strcasecmp(choice, "desktop") == 0) {
        return FrontEndKind::Desktop;
    }
    // No front-end is installed yet, so the diagnostic goes straight to
    // standard error.
    std::string text = std::string("tavro: TAVRO_UI=") + choice +
                       " is none of console, terminal, desktop; using the " +
                       (automatic == FrontEndKind::Terminal ? "terminal" : "console") + "\n";
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
    return automatic;
}

std::unique_ptr<FrontEnd> MakeChosenFrontEnd() {
    FrontEndKind kind = ChooseFrontEndKind();
    std::string reason;
    if (kind == FrontEndKind::Desktop) {
        std::unique_ptr<FrontEnd> frontEnd = MakeDesktop(&reason);
        if (frontEnd) {
            return frontEnd;
        }
        // Then what would have been chosen without TAVRO_UI.
        bool terminals = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
        WriteStandardError("the desktop window cannot be used (" + reason + "); using the " +
                           (terminals ? "terminal" : "console"));
        kind = terminals ? FrontEndKind::Terminal : FrontEndKind::Console;
    }
    if (kind != FrontEndKind::Terminal) {
        return MakeConsoleFrontEnd();
    }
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

}  // namespace platform
