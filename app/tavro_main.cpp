// The process entry: sets up the platform (signals, the front-end chosen by
// TAVRO_UI or by the terminal, the program's resources as its instance) and
// hands the command line to WinMain.
#include <cstring>

#include "app/main_loop.h"
#include "platform/api/startup_api.h"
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

    HINSTANCE instance = platform::StartPlatform(&TavroResources);
    int16_t code = WinMain(instance, 0, cmdLine, SW_SHOWNORMAL);
    platform::StopPlatform();
    return code;
}
