// The process's start-up and shutdown, at the top of the platform: the
// signal handlers, the help search path, the chosen front-end and the
// program's resources; at the end, the window system torn down and the
// front-end given back.
#include "platform/api/startup_api.h"

#include <clocale>
#include <memory>

#include "platform/base/event_wait.h"
#include "platform/files/settings_directory.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/frontend_choice.h"
#include "platform/winsys/help_viewer.h"
#include "platform/winsys/winsys_for_platform.h"

namespace platform {
namespace {

std::unique_ptr<FrontEnd> g_frontEnd;

}  // namespace

HINSTANCE StartPlatform(const ResourceSet* resources) {
    // Signal handlers first: the terminal library leaves handlers it finds
    // installed alone.
    InstallSignalHandlers();
    // The user's character set (LC_CTYPE only: numbers and messages stay as
    // the program writes them): the front-ends show UTF-8 text as UTF-8 in a
    // UTF-8 locale, and the terminal library writes wide characters in it.
    std::setlocale(LC_CTYPE, "");
    SetHelpDirectories(DefaultHelpDirectories(ResolveSettingsDirectory()));
    g_frontEnd = MakeChosenFrontEnd();
    SetFrontEnd(g_frontEnd.get());
    return RegisterInstance(resources);
}

void StopPlatform() {
    ResetWindowSystem();
    SetFrontEnd(nullptr);
    g_frontEnd.reset();
}

}  // namespace platform
