// The process entry: sets up the platform (signals, the front-end chosen by
// TAVRO_UI or by the terminal, the program's resources as its instance) and
// hands the command line to WinMain.
#include <cstring>
#include <memory>
#include <string>

#include "app/main_loop.h"
#include "platform/event_wait.h"
#include "platform/frontend.h"
#include "platform/resource_api.h"
#include "platform/terminal_frontend.h"
#include "resources/resource_ids.h"

namespace {

// The arguments after the program's name, joined by blanks, as the program
// expects its command line. Cut at the buffer's end; the splitter cuts again
// to its own buffers.
void JoinArguments(int argc, char** argv, char* out, size_t size) {
    size_t used = 0;
    out[0] = '\0';
    for (int i = 1; i < argc; ++i) {
        size_t len = std::strlen(argv[i]);
        size_t need = len + (i > 1 ? 1 : 0);
        if (used + need >= size) {
            break;
        }
        if (i > 1) {
            out[used++] = ' ';
        }
        std::memcpy(out + used, argv[i], len);
        used += len;
        out[used] = '\0';
    }
}

}  // namespace

int main(int argc, char** argv) {
    static char cmdLine[1024];
    JoinArguments(argc, argv, cmdLine, sizeof cmdLine);

    // Signal handlers first: the terminal library leaves handlers it finds
    // installed alone.
    platform::InstallSignalHandlers();
    std::unique_ptr<platform::FrontEnd> frontEnd;
    if (platform::ChooseFrontEndKind() == platform::FrontEndKind::Terminal) {
        std::string reason;
        frontEnd = platform::MakeTerminalFrontEnd(&reason);
        if (!frontEnd) {
            frontEnd = platform::MakeConsoleFrontEnd();
            std::string text =
                "the full-screen terminal cannot be used (" + reason + "); using the console";
            frontEnd->Diagnostic(text.c_str());
        }
    } else {
        frontEnd = platform::MakeConsoleFrontEnd();
    }
    platform::SetFrontEnd(frontEnd.get());

    HINSTANCE instance = platform::RegisterInstance(&TavroResources);
    int16_t code = WinMain(instance, 0, cmdLine, SW_SHOWNORMAL);

    platform::ResetWindowSystem();
    platform::SetFrontEnd(nullptr);
    // Gives the terminal back (and what standard error got meanwhile).
    frontEnd.reset();
    return code;
}
