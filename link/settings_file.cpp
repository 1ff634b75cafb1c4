// The settings file: "Settings" (the port parameters as a device-control
// string) and "Position" (the main window's placement), read once at
// start-up and written once when the main window is destroyed.
//
// A placement text needs four numbers, each within the 16 bits the
// placement holds. A text with fewer, or with a number outside that range,
// is rejected whole: ParseRect then leaves the placement exactly as it was,
// so the window keeps the stored or default placement (never a wrapped
// number).
#include "link/settings_file.h"

#include <cstring>

#include "app/app_state.h"
#include "app/bounded_text.h"
#include "link/decimal_number.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"

#define SETTINGS_KEY "Settings"
#define RETRIES_KEY "Retries"
#define MOST_TX_ATTEMPTS 100
#define LINE_ENDS_KEY "LineEnds"
#define POSITION_KEY "Position"
#define POSITION_DEFAULT "20 20 400 300"
// Enough to tell a Settings text longer than SETTINGS_VALUE_SIZE - 1.
#define SETTINGS_PROBE_SIZE 64

static const char* const PortPieces[4] = {"com1:", "com2:", "com3:", "com4:"};

struct RateCode {
    DWORD rate;
    const char* text;
};

static const RateCode RateCodes[] = {
    {300, "30,"},  {600, "60,"},  {1200, "12,"},  {2400, "24,"},
    {4800, "48,"}, {9600, "96,"}, {19200, "19,"}, {38400, "38,"},
};

static const char* const ParityPieces[3] = {"N,", "O,", "E,"};

// "Retries": the attempts the sender makes for a refused frame, 1 to
// MOST_TX_ATTEMPTS. A value that is no such number keeps the default.
static void ReadRetries() {
    char text[SETTINGS_VALUE_SIZE];
    GetPrivateProfileString(SETTINGS_SECTION, RETRIES_KEY, "", text, SETTINGS_VALUE_SIZE,
                            SETTINGS_FILE);
    LONG attempts = 0;
    if (ReadDecimalNumber(text, 1, MOST_TX_ATTEMPTS, &attempts, nullptr) == NUMBER_TAKEN) {
        App.TxAttempts = (int16_t)attempts;
    }
}

// Whether two texts are the same but for the case of ASCII letters.
static int16_t SameWord(LPCSTR a, LPCSTR b) {
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        char ca = (*a >= 'a' && *a <= 'z') ? (char)(*a - 'a' + 'A') : *a;
        char cb = (*b >= 'a' && *b <= 'z') ? (char)(*b - 'a' + 'A') : *b;
        if (ca != cb) {
            return 0;
        }
    }
    return *a == *b;
}

// "LineEnds": "CRLF" (the default, what peers and stored files expect) or
// "LF", in any case. Any other text keeps CR LF and is said once.
static void ReadLineEnds() {
    char text[SETTINGS_VALUE_SIZE];
    GetPrivateProfileString(SETTINGS_SECTION, LINE_ENDS_KEY, "CRLF", text, SETTINGS_VALUE_SIZE,
                            SETTINGS_FILE);
    if (SameWord(text, "CRLF")) {
        App.StoredLineEnds = LINE_ENDS_CRLF;
    } else if (SameWord(text, "LF")) {
        App.StoredLineEnds = LINE_ENDS_LF;
    } else {
        App.StoredLineEnds = LINE_ENDS_UNREADABLE;
        char message[SETTINGS_VALUE_SIZE + 80];
        wsprintf(message, "the stored line ends \"%s\" are neither CRLF nor LF; using CRLF", text);
        OutputDebugString(message);
    }
    App.fLineEndsLF = App.StoredLineEnds == LINE_ENDS_LF;
}

int16_t ReadSettings(LPSTR settingsText, LPSTR positionText) {
    // Read with room to spare, to know whether the text fits.
    char whole[SETTINGS_PROBE_SIZE];
    int16_t len = GetPrivateProfileString(SETTINGS_SECTION, SETTINGS_KEY, SETTINGS_DEFAULT, whole,
                                          SETTINGS_PROBE_SIZE, SETTINGS_FILE);
    CopyText(settingsText, whole, SETTINGS_VALUE_SIZE);
    GetPrivateProfileString(SETTINGS_SECTION, POSITION_KEY, POSITION_DEFAULT, positionText,
                            SETTINGS_VALUE_SIZE, SETTINGS_FILE);
    ReadRetries();
    ReadLineEnds();
    return len < SETTINGS_VALUE_SIZE;
}

static int16_t IsDelimiter(char c) {
    return c == ',' || c == ' ';
}

// The next token of *text: delimiters before it are skipped, the delimiter
// after it becomes a NUL and *text moves past it. nullptr when none is left.
static LPSTR NextToken(LPSTR* text) {
    LPSTR p = *text;
    while (*p != '\0' && IsDelimiter(*p)) {
        p++;
    }
    if (*p == '\0') {
        *text = p;
        return nullptr;
    }
    LPSTR token = p;
    while (*p != '\0' && !IsDelimiter(*p)) {
        p++;
    }
    if (*p != '\0') {
        *p = '\0';
        p++;
    }
    *text = p;
    return token;
}

int16_t ParseRect(RECT* placement, LPSTR text) {
    int16_t values[4];
    int16_t count = 0;
    int16_t outOfRange = 0;
    LPSTR rest = text;
    while (count < 4) {
        LPSTR token = NextToken(&rest);
        if (token == nullptr) {
            return PLACEMENT_TOO_FEW;
        }
        // A token without digits is 0, as the C library reads it.
        LONG value = 0;
        if (ReadDecimalNumber(token, POSITION_LEAST, POSITION_MOST, &value, nullptr) ==
            NUMBER_OUT_OF_RANGE) {
            outOfRange = 1;
        }
        values[count] = (int16_t)value;
        count++;
    }
    if (outOfRange) {
        return PLACEMENT_OUT_OF_RANGE;
    }
    placement->left = values[0];
    placement->top = values[1];
    placement->right = values[2];
    placement->bottom = values[3];
    return PLACEMENT_TAKEN;
}

void SavePosition() {
    RECT rect;
    if (IsIconic(App.hWndMain)) {
        return;
    }
    GetWindowRect(App.hWndMain, &rect);
    wsprintf(App.Scratch, "%d %d %d %d", rect.left, rect.top, rect.right - rect.left,
             rect.bottom - rect.top);
    WritePrivateProfileString(SETTINGS_SECTION, POSITION_KEY, App.Scratch, SETTINGS_FILE);
}

// Whether a rate written as its number would read back as a rate code
// ("12" is 1200).
static int16_t ReadsAsCode(DWORD rate) {
    for (const RateCode& code : RateCodes) {
        LONG number = 0;
        ReadDecimalNumber(code.text, 0, 99, &number, nullptr);
        if ((DWORD)number == rate) {
            return 1;
        }
    }
    return 0;
}

// The rate piece: the two-digit code of a rate that has one, else the rate
// itself in bits per second, so every rate the port takes comes back as it
// was ("115200,", "57600,", "110,"). A rate of 0, or one whose number is a
// code (12 bit/s), is stored as "96,".
static void AddRatePiece(LPSTR text, size_t size, DWORD rate) {
    for (const RateCode& code : RateCodes) {
        if (code.rate == rate) {
            AddText(text, code.text, size);
            return;
        }
    }
    if (rate == 0 || ReadsAsCode(rate)) {
        AddText(text, "96,", size);
        return;
    }
    char rateText[16];
    wsprintf(rateText, "%lu,", (LONG)rate);
    AddText(text, rateText, size);
}

// The settings text is built in Scratch and read back into texts of
// SETTINGS_VALUE_SIZE; the window's position is written from it too.
static_assert(sizeof App.Scratch >= SETTINGS_VALUE_SIZE, "Scratch holds the settings text");
static_assert(sizeof App.Scratch >= sizeof "-32768 -32768 -32768 -32768",
              "Scratch holds the position text");

void SaveCommSettings() {
    const DCB* dcb = &App.CommDcb;
    if (App.KeptSettings[0] != '\0') {
        // Not written at all: the file keeps the text whole, however long.
        return;
    }
    CopyText(App.Scratch, dcb->Id <= 3 ? PortPieces[dcb->Id] : PortPieces[0], sizeof App.Scratch);
    AddRatePiece(App.Scratch, sizeof App.Scratch, dcb->BaudRate);
    AddText(App.Scratch, dcb->Parity <= 2 ? ParityPieces[dcb->Parity] : ParityPieces[0],
            sizeof App.Scratch);
    AddText(App.Scratch, dcb->ByteSize == 7 ? "7," : "8,", sizeof App.Scratch);
    AddText(App.Scratch, dcb->StopBits == TWOSTOPBITS ? "2," : "1", sizeof App.Scratch);
    WritePrivateProfileString(SETTINGS_SECTION, SETTINGS_KEY, App.Scratch, SETTINGS_FILE);
}

void SaveLineEnds() {
    if (App.StoredLineEnds == LINE_ENDS_UNREADABLE) {
        return;
    }
    WritePrivateProfileString(SETTINGS_SECTION, LINE_ENDS_KEY,
                              App.StoredLineEnds == LINE_ENDS_LF ? "LF" : "CRLF", SETTINGS_FILE);
}
