// The communication error report: a context text and the name of the
// port's error, both from the string table, in the display pane.
#include "protocol/comm_error_report.h"

#include <cstring>

#include "app/app_state.h"
#include "app/bounded_text.h"
#include "platform/api/comm_api.h"
#include "platform/api/window_api.h"
#include "resources/resource_ids.h"
#include "ui/display_pane.h"

#define REPORT_TEXT_SIZE 64
// Room for the names of every bit of an error word joined by " | ": with a
// context text of at most 63 characters the report still fits Scratch.
#define ERROR_NAMES_SIZE 160
// The report: the context, then the names.
#define REPORT_FORMAT "%s : %s\r\n"
static_assert(sizeof REPORT_FORMAT - 4 + REPORT_TEXT_SIZE - 1 + ERROR_NAMES_SIZE - 1 <=
                  sizeof App.Scratch,
              "Scratch holds the longest report whole");

namespace {

// Appends text to names when it fits whole; names stays NUL-terminated.
void AppendName(LPSTR names, LPCSTR text) {
    if (std::strlen(names) + std::strlen(text) >= ERROR_NAMES_SIZE) {
        return;
    }
    AddText(names, text, ERROR_NAMES_SIZE);
}

// Names every error bit that errorId holds, joined by " | ": the string
// table's name of the bit, or its value in hexadecimal when it has none.
void NameErrorBits(UINT errorId, LPSTR names) {
    names[0] = '\0';
    WORD bits = (WORD)(errorId & ~IDS_COMMERRORBASE);
    for (WORD bit = 1; bit != 0 && bit < IDS_COMMERRORBASE; bit = (WORD)(bit << 1)) {
        if (!(bits & bit)) {
            continue;
        }
        char name[REPORT_TEXT_SIZE];
        if (LoadString(App.hInst, (UINT)(IDS_COMMERRORBASE | bit), name, REPORT_TEXT_SIZE) == 0) {
            wsprintf(name, "0x%x", bit);
        }
        if (names[0] != '\0') {
            AppendName(names, " | ");
        }
        AppendName(names, name);
    }
}

}  // namespace

int16_t ReportCommError(UINT contextId, UINT errorId) {
    char context[REPORT_TEXT_SIZE];
    char names[ERROR_NAMES_SIZE];
    if (LoadString(App.hInst, contextId, context, REPORT_TEXT_SIZE) == 0) {
        context[0] = '\0';
    }
    // A single bit (and CE_MODE, which an empty word names too) has its name
    // in the table; a word of several bits is named bit by bit.
    if (LoadString(App.hInst, errorId, names, REPORT_TEXT_SIZE) == 0) {
        NameErrorBits(errorId, names);
    }
    wsprintf(App.Scratch, REPORT_FORMAT, context, names);
    AppendText(App.Scratch);
    return 1;
}

WORD ReportReadError() {
    WORD error = (WORD)(GetCommError(App.CommId, nullptr));
    if (error != 0) {
        ReportCommError(IDS_COMMREADERROR, (UINT)(IDS_COMMERRORBASE | error));
    }
    return error;
}
