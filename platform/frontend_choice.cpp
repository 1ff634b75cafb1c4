// Which front-end the program runs with: TAVRO_UI names it, else the
// terminal when standard input and output are both terminals.
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/frontend.h"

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

}  // namespace platform
