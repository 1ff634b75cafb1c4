// The settings directory as the profile functions need it: resolved from
// the environment on every call, created only when a file is written there.
#pragma once

#include <string>

namespace platform {

// TAVRO_DIR when set and not empty, else $XDG_CONFIG_HOME/tavro when that is
// an absolute path, else $HOME/.config/tavro (the password entry's home when
// HOME is unset or empty). Trailing slashes are dropped.
std::string ResolveSettingsDirectory();

// Creates the settings directory and any missing parents, like mkdir -p;
// directories made here get mode 0700. Returns true when the directory
// exists afterwards. Nothing is changed on a directory that already exists.
bool EnsureSettingsDirectory();

}  // namespace platform
