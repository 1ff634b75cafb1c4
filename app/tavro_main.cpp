// The process entry: sets up the platform (signals, the front-end chosen by
// TAVRO_UI or by the terminal, the program's resources as its instance) and
// hands the command line to WinMain.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/exit_status.h"
#include "app/main_loop.h"
#include "link/command_line.h"
#include "platform/api/comm_api.h"
#include "platform/api/startup_api.h"
#include "resources/resource_ids.h"
#include "ui/help_about.h"

namespace {

// The arguments after the program's name as the one command-line text the
// program reads: joined by blanks, and an argument that holds a blank, a
// tab or a double quote (or is empty) in double quotes, with \" for a quote
// and \\ for a backslash inside. The program's splitter takes each quoted
// or blank-free word back whole, so every argument stays one word. Returns
// false when the arguments do not all fit the buffer; none is ever cut into
// another name.
bool JoinArguments(int argc, char** argv, char* out, size_t size) {
    size_t used = 0;
    out[0] = '\0';
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool quote = arg[0] == '\0' || std::strpbrk(arg, " \t\"") != nullptr;
        std::string word;
        if (quote) {
            word += '"';
            for (const char* p = arg; *p != '\0'; ++p) {
                if (*p == '"' || *p == '\\') {
                    word += '\\';
                }
                word += *p;
            }
            word += '"';
        } else {
            word = arg;
        }
        size_t need = word.size() + (used > 0 ? 1 : 0);
        if (used + need >= size) {
            return false;
        }
        if (used > 0) {
            out[used++] = ' ';
        }
        std::memcpy(out + used, word.data(), word.size());
        used += word.size();
        out[used] = '\0';
    }
    return true;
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

// One line of the port list on standard output.
void PrintLine(LPCSTR text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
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

// The long options, looked for before the program's own command line is
// read: --help prints the command-line summary, --version the name and
// version, --list-ports the serial devices and where the COM names lead,
// and the process ends at once, with no terminal taken and no
// settings read or written. A "--" word that is none of the program's long
// options ends the run the same way, with status 2 and nothing done, so a
// mistyped option is never taken letter by letter or as a file name. "--"
// ends the search, so a file may be named --help. Returns -1 when the run
// is to start.
int LongOptions(int argc, char** argv) {
    int first = LONG_OPTION_NONE;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        int option = LongOptionOf(argv[i]);
        if (option == LONG_OPTION_UNKNOWN) {
            std::fprintf(stderr, "tavro: unknown option %s\n", argv[i]);
            return EXIT_USAGE;
        }
        if (first == LONG_OPTION_NONE && option != LONG_OPTION_LF) {
            first = option;
        }
    }
    switch (first) {
        case LONG_OPTION_HELP:
            WriteCmdLineInfo(&PrintPlain);
            std::fputs(
                "GNU-style options:\n"
                "\t--help\t\tPrint this summary and exit.\n"
                "\t--version\tPrint the name and version and exit.\n"
                "\t--list-ports\tList the serial devices and what COM1 to COM4 lead to, and exit.\n"
                "\t--lf\t\tWrite received lines with LF alone, for this run.\n"
                "\t--\t\tEvery word after it is a file name.\n"
                "An unknown --word is an error (exit status 2).\n",
                stdout);
            return FinishOutput();
        case LONG_OPTION_VERSION:
            std::fputs("tavro " TAVRO_VERSION "\n", stdout);
            return FinishOutput();
        case LONG_OPTION_LIST_PORTS:
            ListCommPorts(&PrintLine);
            return FinishOutput();
        default:
            return -1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int answered = LongOptions(argc, argv);
    if (answered >= 0) {
        return answered;
    }
    // Room for a few arguments of the longest path the system takes, each
    // quoted with every character escaped.
    static char cmdLine[8 * FILE_PATH_SIZE];
    if (!JoinArguments(argc, argv, cmdLine, sizeof cmdLine)) {
        std::fprintf(stderr, "tavro: the command line is longer than %zu characters\n",
                     sizeof cmdLine - 1);
        return EXIT_USAGE;
    }

    HINSTANCE instance = platform::StartPlatform(&TavroResources);
    int16_t code = WinMain(instance, 0, cmdLine, SW_SHOWNORMAL);
    platform::StopPlatform();
    return code;
}
