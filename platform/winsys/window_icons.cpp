// Icons and cursors: the program's icon resources and the built-in ones.
#include <cstdint>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {
namespace {

struct LoadedIcon {
    HINSTANCE instance;
    const IconTemplate* icon;
};

std::vector<LoadedIcon>& LoadedIcons() {
    static std::vector<LoadedIcon> icons;
    return icons;
}

// Built-in icons and cursors are named by small numbers (IDI_*, IDC_*); their
// handle is that number. Resource icons get handles from 1 up.
constexpr uintptr_t kFirstBuiltinId = 32512;
constexpr uintptr_t kLastBuiltinId = 32650;

// The handle of the built-in icon or cursor a name stands for; 0 when it is
// a string or a number no built-in one has.
uintptr_t BuiltinHandle(LPCSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    return !IsNamePointer(name) && id >= kFirstBuiltinId && id <= kLastBuiltinId ? id : 0;
}

}  // namespace

void ResetIcons() {
    LoadedIcons().clear();
}

}  // namespace platform::detail

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    using namespace platform::detail;
    if (!IsNamePointer(name)) {
        return static_cast<HICON>(BuiltinHandle(name));
    }
    const platform::IconTemplate* icon = platform::FindIcon(instance, name);
    if (!icon) {
        return 0;
    }
    auto& icons = LoadedIcons();
    for (size_t i = 0; i < icons.size(); ++i) {
        if (icons[i].icon == icon) {
            return static_cast<HICON>(i + 1);
        }
    }
    if (icons.size() + 1 >= kFirstBuiltinId) {
        return 0;
    }
    icons.push_back({instance, icon});
    return static_cast<HICON>(icons.size());
}

HCURSOR LoadCursor(HINSTANCE /*instance*/, LPCSTR name) {
    using namespace platform::detail;
    // The program has no cursor resources: only the standard cursors exist.
    return static_cast<HCURSOR>(BuiltinHandle(name));
}

namespace platform {

const IconTemplate* IconResource(HICON icon) {
    auto& icons = detail::LoadedIcons();
    if (icon == 0 || icon > icons.size()) {
        return nullptr;
    }
    return icons[icon - 1].icon;
}

}  // namespace platform
