// WinHelp. There is no help viewer yet: closing it always succeeds, any
// other request says that help is not available and fails.
#include <string>

#include "platform/frontend.h"
#include "platform/window_api.h"

BOOL WinHelp(HWND /*hwnd*/, LPCSTR helpFile, UINT command, LPARAM /*data*/) {
    if (command == HELP_QUIT) {
        return 1;
    }
    std::string text = "Help is not available: ";
    text += helpFile ? helpFile : "";
    platform::ReportDiagnostic(text.c_str());
    return 0;
}
