// write_icons: writes the program's icon as DIR/SIZExSIZE/apps/tavro.png for
// each hicolor size, the layout an icon theme installs.
//   write_icons DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/frontend/desktop/program_icon.h"
#include "tools/png/png_write.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_icons DIR\n");
        return 2;
    }
    for (int size : {16, 32, 48, 64}) {
        std::string dir = std::string(argv[1]) + "/" + std::to_string(size) + "x" +
                          std::to_string(size) + "/apps";
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        std::string error;
        if (!tools::WritePng(dir + "/tavro.png", size, size, platform::ProgramIconPixels(size),
                             &error)) {
            std::fprintf(stderr, "write_icons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
