// The command line: StartRun reads the settings and the command line, places
// and shows the windows, prepares the port and file-dialog records and posts
// the commands that start an unattended run.
#include "link/command_line.h"

#include <cstring>

#include "app/app_state.h"
#include "app/bounded_text.h"
#include "app/exit_status.h"
#include "link/connection.h"
#include "link/decimal_number.h"
#include "link/settings_file.h"
#include "platform/api/comm_api.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"

// The command line is a list of words, one for each argument: words are
// separated by blanks and tabs, and a word in double quotes is taken whole,
// blanks included (inside quotes \" stands for a quote and \\ for a
// backslash). Each word is either option text or the file name:
// - after the word "--" every word is a name;
// - before it, a word that begins with "--" is a long option (LongOptionOf):
//   --lf is acted on here; --help, --version and --list-ports are answered
//   before the program starts, and an unknown one ends the run there;
// - a word that does not begin with "/" or "-" is a name;
// - one that names an existing file or directory is a name;
// - one that reads whole as option groups (OptionGroups) is option text;
// - one that begins with "-", or with "/" and holds no other "/", made of
//   letters, digits, "?", ",", "+", "-" and "/" only, is option text that is
//   not quite right: its unknown letters and missing numbers are reported,
//   and it is acted on by the option table as it stands;
// - any other word is a name ("/tmp/x.txt", "/home/u/notes", "-x.txt").
// The first name is the file name; further names are reported and ignored.

static int16_t IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

static int16_t IsDigit(char c) {
    return c >= '0' && c <= '9';
}

static char UpperCase(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

static int16_t IsOptionLetter(char c) {
    return c != '\0' && std::strchr("?HABCDEMNOPRSTX", UpperCase(c)) != nullptr;
}

// Appends c to text unless it already holds CMDLINE_TEXT_SIZE - 1
// characters; the excess of an over-long command line is dropped.
static void AddChar(LPSTR text, int16_t* len, char c) {
    if (*len >= CMDLINE_TEXT_SIZE - 1) {
        return;
    }
    text[(*len)++] = c;
    text[*len] = '\0';
}

// Takes the next word of *line into word (cut to CMDLINE_TEXT_SIZE - 1
// characters); 0 when no word is left.
static int16_t NextWord(LPCSTR* line, LPSTR word) {
    LPCSTR p = *line;
    int16_t len = 0;
    int16_t quoted = 0;
    word[0] = '\0';
    while (IsBlankOrTab(*p)) {
        p++;
    }
    if (*p == '\0') {
        *line = p;
        return 0;
    }
    for (; *p != '\0' && (quoted || !IsBlankOrTab(*p)); p++) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted && *p == '\\' && (p[1] == '"' || p[1] == '\\')) {
            p++;
        }
        AddChar(word, &len, *p);
    }
    *line = p;
    return 1;
}

// Skips the digits at *p; 0 when there are none.
static int16_t SkipNumber(LPCSTR* p) {
    if (!IsDigit(**p)) {
        return 0;
    }
    while (IsDigit(**p)) {
        (*p)++;
    }
    return 1;
}

// The numbers of option O: one to four, separated by commas, each with an
// optional minus sign.
static int16_t SkipPlacement(LPCSTR* p) {
    for (int16_t count = 0; count < 4; count++) {
        if (count > 0) {
            if (**p != ',') {
                return 1;
            }
            (*p)++;
        }
        if (**p == '-') {
            (*p)++;
        }
        if (!SkipNumber(p)) {
            return 0;
        }
    }
    return 1;
}

// What a letter takes after it: P, B and D a number (B and D with an
// optional sign, so that "/d-5" reads as a number to be refused for its
// range rather than as one missing), O the placement. 0 when it is missing.
static int16_t SkipLetterArgument(char letter, LPCSTR* p) {
    switch (letter) {
        case 'P':
            return SkipNumber(p);
        case 'B':
        case 'D':
            if (**p == '+' || **p == '-') {
                (*p)++;
            }
            return SkipNumber(p);
        case 'O':
            return SkipPlacement(p);
        default:
            return 1;
    }
}

// Whether the word reads whole as option groups: each a "/" or "-" and one
// or more known letters, each followed by what it takes.
static int16_t OptionGroups(LPCSTR word) {
    LPCSTR p = word;
    while (*p != '\0') {
        if (*p != '/' && *p != '-') {
            return 0;
        }
        p++;
        if (!IsOptionLetter(*p)) {
            return 0;
        }
        while (IsOptionLetter(*p)) {
            char letter = UpperCase(*p);
            p++;
            if (!SkipLetterArgument(letter, &p)) {
                return 0;
            }
        }
    }
    return 1;
}

// Whether a word that is no clean option text still looks like one.
static int16_t LooksLikeOptions(LPCSTR word) {
    if (word[0] == '/' && std::strchr(word + 1, '/') != nullptr) {
        return 0;
    }
    for (LPCSTR p = word; *p != '\0'; p++) {
        char c = UpperCase(*p);
        if (!(c >= 'A' && c <= 'Z') && !IsDigit(c) && std::strchr("?,+-/", c) == nullptr) {
            return 0;
        }
    }
    return 1;
}

static void Report(LPCSTR format, LPCSTR a, LPCSTR b) {
    char text[CMDLINE_TEXT_SIZE * 2 + 64];
    wsprintf(text, format, a, b);
    OutputDebugString(text);
}

// Names what is wrong with option text that is not quite right.
static void ReportOptionProblems(LPCSTR word) {
    LPCSTR p = word;
    while (*p != '\0') {
        char c = UpperCase(*p);
        char letter[2] = {*p, '\0'};
        p++;
        if (c == '/' || c == '-' || c == ',' || c == '+' || IsDigit(c)) {
            continue;
        }
        if (!IsOptionLetter(c)) {
            Report("unknown option letter \"%s\" in \"%s\"", letter, word);
            continue;
        }
        if (!SkipLetterArgument(c, &p)) {
            Report("option \"%s\" in \"%s\" lacks its number", letter, word);
        }
    }
}

// Whether the word names a file or directory that exists.
static int16_t NamesSomething(LPCSTR word) {
    OFSTRUCT ofs;
    return OpenFile(word, &ofs, OF_EXIST) >= 0;
}

static int16_t IsOptionWord(LPCSTR word) {
    if (word[0] != '/' && word[0] != '-') {
        return 0;
    }
    if (NamesSomething(word)) {
        return 0;
    }
    if (OptionGroups(word)) {
        return 1;
    }
    if (LooksLikeOptions(word)) {
        ReportOptionProblems(word);
        return 1;
    }
    return 0;
}

struct LongOption {
    const char* word;
    int16_t option;
};

static const LongOption LongOptions[] = {
    {"--help", LONG_OPTION_HELP},
    {"--version", LONG_OPTION_VERSION},
    {"--list-ports", LONG_OPTION_LIST_PORTS},
    {"--lf", LONG_OPTION_LF},
};

int16_t LongOptionOf(LPCSTR word) {
    if (word[0] != '-' || word[1] != '-' || word[2] == '\0') {
        return LONG_OPTION_NONE;
    }
    for (const LongOption& option : LongOptions) {
        if (std::strcmp(word, option.word) == 0) {
            return option.option;
        }
    }
    return LONG_OPTION_UNKNOWN;
}

// What a long option word does here: the bit of one the run acts on, 0 for
// the others (an unknown one is reported; the program itself never gets
// that far with one).
static WORD LongOptionBit(LPCSTR word) {
    switch (LongOptionOf(word)) {
        case LONG_OPTION_LF:
            return LONG_BIT_LF;
        case LONG_OPTION_UNKNOWN:
            Report("unknown option %s%s", word, "");
            return 0;
        default:
            return 0;
    }
}

WORD SplitCommandLine(LPCSTR cmdLine, LPSTR nameText, LPSTR optionText) {
    char word[CMDLINE_TEXT_SIZE];
    int16_t named = 0;
    int16_t optionsEnded = 0;
    WORD longBits = 0;

    nameText[0] = '\0';
    optionText[0] = '\0';
    while (NextWord(&cmdLine, word)) {
        if (!optionsEnded && std::strcmp(word, "--") == 0) {
            optionsEnded = 1;
            continue;
        }
        if (word[0] == '\0') {
            continue;
        }
        if (!optionsEnded && LongOptionOf(word) != LONG_OPTION_NONE) {
            longBits |= LongOptionBit(word);
            continue;
        }
        if (!optionsEnded && IsOptionWord(word)) {
            AddText(optionText, word, CMDLINE_TEXT_SIZE);
            continue;
        }
        if (named) {
            Report("more than one file name: \"%s\" is ignored%s", word, "");
            continue;
        }
        CopyText(nameText, word, CMDLINE_TEXT_SIZE);
        named = 1;
    }
    return longBits;
}

void SplitFileName(LPCSTR nameText, LPSTR title, int16_t titleSize) {
    // The name after its directory: after the last "/" or backslash.
    LPCSTR part = nameText;
    for (LPCSTR p = nameText; *p != '\0'; p++) {
        if (*p == '/' || *p == '\\') {
            part = p + 1;
        }
    }

    // The title is only a display name: a long one is cut to fit.
    CopyText(title, part, (size_t)titleSize);
    if (part[0] != '\0' && std::strchr(part, '.') == nullptr) {
        AddText(title, ".txt", (size_t)titleSize);
    }
}

struct StartRequest {
    RECT placement;
    int16_t showState;
    DWORD rateGiven;
    int16_t transmit;
    int16_t receive;
};

// Fills PresetPath and PresetTitle from a name text; 1 when it did. A name
// longer than any path the system takes is refused (0, no preset), so that
// a cut name never opens or replaces some other file.
static int16_t SetPreset(LPCSTR nameText) {
    if (std::strlen(nameText) >= sizeof App.PresetPath) {
        return 0;
    }
    SplitFileName(nameText, App.PresetTitle, sizeof App.PresetTitle);
    CopyText(App.PresetPath, nameText, sizeof App.PresetPath);
    return 1;
}

// The name on the command line is too long for the system: the run fails as
// for a file that cannot be opened, with the name (its first FILE_PATH_SIZE
// characters) and the reason, and no transfer starts.
static void RefuseLongName(LPCSTR nameText, StartRequest* req) {
    static_assert(sizeof App.Scratch >= CMDLINE_TEXT_SIZE + 64, "Scratch holds the name");
    wsprintf(App.Scratch, "cannot open %s...: File name too long", nameText);
    RunFailed(EXIT_FILE_FAILED, App.Scratch);
    req->transmit = 0;
    req->receive = 0;
}

struct FlagOption {
    char letter;
    WORD flag;
};

// The options that do no more than set a transfer flag.
static const FlagOption FlagOptions[] = {
    {'?', TF_HELP}, {'H', TF_HELP},      {'C', TF_CONNECT},
    {'E', TF_ECHO}, {'S', TF_LINECOUNT}, {'X', TF_EXITONDONE},
};

// The transfer flag option letter c sets; 0 when it is no such option.
static WORD FlagOf(char c) {
    for (const FlagOption& option : FlagOptions) {
        if (option.letter == c) {
            return option.flag;
        }
    }
    return 0;
}

// The ranges of the numbers options take. A rate is what the settings
// text can hold; the driver still refuses one the device does not take.
#define LEAST_RATE 1
#define MOST_RATE 99999999
#define MOST_TIMEOUT_SECS 86400

// The characters of an option's number text from `start`: a sign, digits
// and (for O) commas, at most 40 of them, for a message.
static void NumberText(LPCSTR start, LPSTR text) {
    int16_t len = 0;
    for (LPCSTR p = start; len < 40 && *p != '\0' && (IsDigit(*p) || std::strchr("+-,", *p)); p++) {
        text[len++] = *p;
    }
    text[len] = '\0';
}

// Says that option `letter` refuses the number at `start`, naming its range.
static void ReportOutOfRange(char letter, LPCSTR start, LPCSTR range) {
    char number[41];
    char text[128];
    NumberText(start, number);
    wsprintf(text, "option %c: \"%s\" is out of range (%s); it is ignored", letter, number, range);
    OutputDebugString(text);
}

// The number after option `letter` at `start`, when it lies within
// least..most (*value set, 1). A number outside is reported and refused
// (0), so that it never wraps into some other value; a missing one is
// refused without a word here (the splitter has said it lacks its number).
static int16_t OptionNumber(char letter, LPCSTR start, LONG least, LONG most, LPCSTR range,
                            LONG* value) {
    int16_t found = ReadDecimalNumber(start, least, most, value, nullptr);
    if (found == NUMBER_OUT_OF_RANGE) {
        ReportOutOfRange(letter, start, range);
    }
    return found == NUMBER_TAKEN;
}

// Acts on each character of the option text, up to len: ParseRect writes
// NULs into the text, so its length is measured once, before.
static void ApplyOptions(LPSTR options, int16_t len, StartRequest* req) {
    LONG number = 0;
    for (int16_t i = 0; i < len; i++) {
        App.TransferFlags |= FlagOf(options[i]);
        switch (options[i]) {
            case 'A':
                req->receive = 1;
                App.TransferFlags |= TF_APPEND;
                break;
            case 'B':
                if (OptionNumber('B', &options[i + 1], LEAST_RATE, MOST_RATE,
                                 "a rate of 1 to 99999999 bit/s", &number)) {
                    req->rateGiven = (DWORD)number;
                }
                break;
            case 'D':
                if (OptionNumber('D', &options[i + 1], 0, MOST_TIMEOUT_SECS,
                                 "a timeout of 0 to 86400 seconds", &number)) {
                    App.TimeoutSecs = (DWORD)number;
                    App.TransferFlags |= TF_TIMEOUT;
                }
                break;
            case 'M':
                req->showState = SW_SHOWMAXIMIZED;
                break;
            case 'N':
                req->showState = SW_SHOWMINIMIZED;
                break;
            case 'O': {
                char before[41];
                NumberText(&options[i + 1], before);
                if (ParseRect(&req->placement, &options[i + 1]) == PLACEMENT_OUT_OF_RANGE) {
                    ReportOutOfRange('O', before, "each number -32768 to 32767 pixels");
                }
                break;
            }
            case 'P':
                // The character after P is used up whatever it is (a NUL at
                // the end stays inside the buffer); the port is the number
                // it begins.
                if (OptionNumber('P', &options[i + 1], 1, 4, "a port of 1 to 4", &number)) {
                    App.CommId = (int16_t)(number - 1);
                }
                i++;
                break;
            case 'R':
                req->receive = 1;
                break;
            case 'T':
                req->transmit = 1;
                break;
            default:
                break;
        }
    }
}

// CommDcb from the stored Settings text. A text that cannot be read (or is
// longer than the SETTINGS_VALUE_SIZE - 1 characters read of it) leaves the
// default parameters (COM2 at 9600 bit/s, 8N1) rather than an empty record,
// says so, and is kept in the file as it stood (KeptSettings).
static void BuildPortParameters(LPCSTR settingsText, int16_t whole) {
    if (whole && BuildCommDCB(settingsText, &App.CommDcb) == 0) {
        return;
    }
    AppendText("\r\n --- Error building communication parameters. ---\r\n\r\n");
    BuildCommDCB(SETTINGS_DEFAULT, &App.CommDcb);
    CopyText(App.KeptSettings, settingsText, sizeof App.KeptSettings);
    char text[SETTINGS_VALUE_SIZE + 128];
    wsprintf(text, "the stored port settings \"%s%s\" cannot be read%s; using %s", settingsText,
             whole ? "" : "...", whole ? "" : " (longer than 30 characters)", SETTINGS_DEFAULT);
    OutputDebugString(text);
}

static void FillFileDialogRecord() {
    OPENFILENAME* ofn = &App.FileDialogRecord;
    std::memset(ofn, 0, sizeof *ofn);
    ofn->lStructSize = OPENFILENAME_SIZE;
    ofn->hwndOwner = App.hWndMain;
    ofn->hInstance = 0;
    ofn->lpstrFilter = App.FileFilter;
    ofn->lpstrCustomFilter = nullptr;
    ofn->nMaxCustFilter = 0;
    ofn->nFilterIndex = 1;
    ofn->lpstrFile = App.FilePath;
    ofn->nMaxFile = sizeof App.FilePath;
    ofn->lpstrFileTitle = App.FileTitle;
    ofn->nMaxFileTitle = sizeof App.FileTitle;
    ofn->lpstrInitialDir = nullptr;
    ofn->lpstrTitle = nullptr;
    ofn->Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    ofn->lpstrDefExt = "TXT";
    ofn->lCustData = 0;
    ofn->lpfnHook = nullptr;
    ofn->lpTemplateName = nullptr;
}

static void PostStartCommands(const StartRequest* req) {
    if (req->transmit) {
        PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 1);
        PostMessage(App.hWndMain, WM_COMMAND, IDM_SEND, 1);
        return;
    }
    if (req->receive) {
        PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 1);
        PostMessage(App.hWndMain, WM_COMMAND, IDM_RECEIVE, 1);
        return;
    }
    if (App.TransferFlags & TF_CONNECT) {
        PostMessage(App.hWndMain, WM_COMMAND, IDM_CONNECT, 1);
    }
}

int16_t StartRun(LPCSTR lpCmdLine, int16_t nCmdShow) {
    char settingsText[SETTINGS_VALUE_SIZE];
    char positionText[SETTINGS_VALUE_SIZE];
    char nameText[CMDLINE_TEXT_SIZE];
    StartRequest req = {{20, 20, 400, 300}, nCmdShow, NO_RATE_GIVEN, 0, 0};

    int16_t settingsWhole = ReadSettings(settingsText, positionText);
    ParseRect(&req.placement, positionText);

    App.PresetTitle[0] = '\0';
    // The option text goes to Scratch, which holds the longest there is.
    static_assert(sizeof App.Scratch >= CMDLINE_TEXT_SIZE, "Scratch holds the option text");
    WORD longBits = SplitCommandLine(lpCmdLine, nameText, App.Scratch);
    // --lf holds for this run only; the stored LineEnds stays as it was.
    if (longBits & LONG_BIT_LF) {
        App.fLineEndsLF = 1;
    }
    int16_t nameTooLong = nameText[0] != '\0' && !SetPreset(nameText);

    App.CommId = -1;
    for (char* p = App.Scratch; *p != '\0'; p++) {
        if (*p >= 'a' && *p <= 'z') {
            *p = (char)(*p - 'a' + 'A');
        }
    }
    ApplyOptions(App.Scratch, (int16_t)std::strlen(App.Scratch), &req);
    if (nameTooLong) {
        RefuseLongName(nameText, &req);
    }

    SetWindowPos(App.hWndMain, 0, req.placement.left, req.placement.top, req.placement.right,
                 req.placement.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(App.hWndMain, req.showState);
    ShowWindow(App.hWndEdit, req.showState);
    if (App.TransferFlags & TF_HELP) {
        SendMessage(App.hWndMain, WM_COMMAND, IDM_HELPCONTENTS, 0);
    }

    PaneFitToClient();
    SetFocus(App.hWndEdit);

    BuildPortParameters(settingsText, settingsWhole);
    PrepareCommDcb(req.rateGiven);
    FillFileDialogRecord();

    if (App.PresetTitle[0] != '\0' && !req.transmit && !req.receive) {
        req.transmit = 1;
    }
    PostStartCommands(&req);
    return 1;
}
