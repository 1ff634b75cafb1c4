// The process entry: sets up the platform (signals, the front-end chosen by
// TAVRO_UI or by the terminal, the program's resources as its instance) and
// hands the command line to WinMain.
#include <cstdio>
#include <cstring>

#include "app/main_loop.h"
#include "platform/api/startup_api.h"
#include "resources/resource_ids.h"
#include "ui/help_about.h"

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

// One piece of the command-line summary as plain text: CR LF becomes LF,
// and the empty line the pane's copy starts with (to begin on a fresh line
// there) is left out.
void PrintPlain(LPCSTR text) {
    static bool started = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r' || (*p == '\n' && !started)) {
            continue;
        }
        started = true;
        std::fputc(*p, stdout);
    }
}

// Ends with a failure when standard output could not take the text (a full
// disk, a closed pipe), so a script never mistakes a lost answer for one.
int FinishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("tavro: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

// The GNU options, looked for before the program's own command line is
// read: --help prints the command-line summary, --version the name and
// version, and the process ends at once, with no terminal taken and no
// settings read or written. "--" ends the search, so a file may be named
// --help. Returns -1 when neither was given.
int GnuOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            return -1;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            WriteCmdLineInfo(&PrintPlain);
            std::fputs(
                "GNU-style options:\n"
                "\t--help\t\tPrint this summary and exit.\n"
                "\t--version\tPrint the name and version and exit.\n",
                stdout);
            return FinishOutput();
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("tavro " TAVRO_VERSION "\n", stdout);
            return FinishOutput();
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int gnu = GnuOption(argc, argv);
    if (gnu >= 0) {
        return gnu;
    }
    static char cmdLine[1024];
    JoinArguments(argc, argv, cmdLine, sizeof cmdLine);

    HINSTANCE instance = platform::StartPlatform(&TavroResources);
    int16_t code = WinMain(instance, 0, cmdLine, SW_SHOWNORMAL);
    platform::StopPlatform();
    return code;
}
