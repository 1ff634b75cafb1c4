// TAVRO_UI=desktop: the desktop front-end only on a real display, else the
// front-end the automatic rule picks, with one line saying why.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/api/startup_api.h"
#include "platform/frontend/frontend_choice.h"
#include "tests/platform/frontend/terminal/terminal_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"

namespace {

// Starts and stops the platform in a child with `env` set (an empty value
// unsets), standard input from /dev/null and standard output into it;
// returns what standard error got.
std::string StartPlatformWith(const std::map<std::string, std::string>& env) {
    TempDir dir;
    std::string errPath = (dir / "stderr.log").string();
    int code = RunInChild([&] {
        for (const auto& [name, value] : env) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        setenv("TAVRO_DIR", dir.path().c_str(), 1);
        int null = open("/dev/null", O_RDWR);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null < 0 || err < 0) {
            return 2;
        }
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        platform::StartPlatform(&terminal_test::kResources);
        platform::StopPlatform();
        return 0;
    });
    EXPECT_EQ(code, 0);
    return ReadWholeFile(errPath);
}

TEST(DesktopChoiceTest, DesktopIsChosenOnlyByName) {
    setenv("TAVRO_UI", "desktop", 1);
    EXPECT_EQ(platform::ChooseFrontEndKind(), platform::FrontEndKind::Desktop);
    setenv("TAVRO_UI", "DESKTOP", 1);
    EXPECT_EQ(platform::ChooseFrontEndKind(), platform::FrontEndKind::Desktop);
    // A display inherited by a script or a service opens no window.
    unsetenv("TAVRO_UI");
    setenv("DISPLAY", ":0", 1);
    EXPECT_NE(platform::ChooseFrontEndKind(), platform::FrontEndKind::Desktop);
}

TEST(DesktopChoiceTest, WithoutADesktopTheConsoleRunsAndSaysWhy) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* reason;
    } cases[] = {
        {"no display named",
         {{"TAVRO_UI", "desktop"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         "(no display: neither WAYLAND_DISPLAY nor DISPLAY is set)"},
        {"a display that is not there",
         {{"TAVRO_UI", "desktop"},
          {"DISPLAY", ":31999"},
          {"WAYLAND_DISPLAY", ""},
          {"SDL_VIDEODRIVER", ""}},
         "(the display cannot be opened: "},
        {"SDL's offscreen driver is no desktop",
         {{"TAVRO_UI", "desktop"}, {"DISPLAY", ":31999"}, {"SDL_VIDEODRIVER", "offscreen"}},
         "(SDL offers the video driver offscreen, not a desktop (x11,wayland))"},
    };
    for (const Case& c : cases) {
        std::string err = StartPlatformWith(c.env);
        EXPECT_NE(err.find(std::string("tavro: the desktop window cannot be used ") + c.reason),
                  std::string::npos)
            << c.name << ": " << err;
        EXPECT_NE(err.find("; using the console\n"), std::string::npos) << c.name << ": " << err;
        size_t lines = 0;
        for (char ch : err) {
            lines += ch == '\n';
        }
        EXPECT_EQ(lines, 1u) << c.name << ": " << err;
    }
}

}  // namespace
