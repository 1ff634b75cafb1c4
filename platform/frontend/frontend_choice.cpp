// Which front-end the program runs with: TAVRO_UI names it, else the
// terminal when standard input and output are both terminals. The terminal
// front-end falls back to the console when the terminal cannot be used.
#include "platform/frontend/frontend_choice.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/frontend/console/console_frontend.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/terminal_frontend.h"

namespace platform {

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

}  // namespace platform
