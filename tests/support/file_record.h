// The file dialog record as the program fills it, for the file dialog's
// tests: the two filters, the text filter chosen, the overwrite question,
// TXT as the default extension, starting in `folder`.
#pragma once

#include <cstddef>
#include <string>

#include "platform/api/win_types.h"

inline constexpr char kTestFileFilters[] = "Text Files (*.TXT)\0*.TXT\0All Files (*.*)\0*.*\0";

template <size_t PathSize, size_t TitleSize>
OPENFILENAME FileRecord(HWND owner, char (&path)[PathSize], char (&title)[TitleSize],
                        const std::string& folder) {
    OPENFILENAME ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kTestFileFilters;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = PathSize;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = TitleSize;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "TXT";
    return ofn;
}
