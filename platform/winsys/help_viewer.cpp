// WinHelp. There is no help viewer yet: closing it always succeeds, any
// other request says that help is not available and fails. The last request
// is kept for LastHelpRequest.
#include <string>

#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace {
platform::HelpRequest g_lastRequest;
}

platform::HelpRequest platform::LastHelpRequest() {
    return g_lastRequest;
}

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, LPARAM data) {
    platform::HelpRequest request;
    request.serial = g_lastRequest.serial + 1;
    request.hwnd = hwnd;
    request.file = helpFile ? helpFile : "";
    request.command = command;
    request.data = data;
    if (command == HELP_PARTIALKEY && data != 0) {
        request.keyword = reinterpret_cast<LPCSTR>(data);
    }
    g_lastRequest = request;

    if (command == HELP_QUIT) {
        return 1;
    }
    std::string text = "Help is not available: ";
    text += helpFile ? helpFile : "";
    platform::ReportDiagnostic(text.c_str());
    return 0;
}

void platform::ResetHelpRequest() {
    g_lastRequest = HelpRequest{};
}
