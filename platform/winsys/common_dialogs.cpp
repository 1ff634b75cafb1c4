// The common dialogs: Open and Save As run the file dialog of the window
// tree where the front-end shows dialogs, and ask it for a file name where
// it does not (the console); ChooseFont hands the record to the
// front-end's font dialog.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/file_dialog.h"

namespace {

// The longest answer taken from the front-end: one character more than
// the longest path, so that a longer answer is refused as too long instead
// of being cut into another name.
constexpr size_t kAnswerSize = PATH_MAX + 1;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

BOOL AskFileName(OPENFILENAME* ofn, bool save) {
    if (!ofn || ofn->lStructSize != OPENFILENAME_SIZE) {
        return 0;
    }
    if (platform::CurrentFrontEnd().CanShowDialogs()) {
        return platform::detail::RunFileDialog(ofn, save);
    }
    const char* prompt = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    std::string initial = ofn->lpstrFile ? std::string(ofn->lpstrFile) : std::string();
    std::vector<char> answer(kAnswerSize);
    for (;;) {
        answer[0] = '\0';
        if (!platform::CurrentFrontEnd().AskText(prompt, initial.c_str(), answer.data(),
                                                 answer.size())) {
            return 0;
        }
        answer.back() = '\0';
        if (answer[0] == '\0') {
            return 0;  // an empty name chooses nothing
        }
        std::string path = platform::detail::WithDefaultExtension(answer.data(), ofn->lpstrDefExt);
        if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
            std::string question = path + " already exists.\nDo you want to replace it?";
            if (!platform::CurrentFrontEnd().AskYesNo(question.c_str())) {
                initial = path;
                continue;
            }
        }
        if (!platform::detail::StoreChoice(ofn, path)) {
            std::string text = "The file name is too long: " + path;
            platform::ReportDiagnostic(text.c_str());
            return 0;
        }
        return 1;
    }
}

}  // namespace

namespace platform::detail {
namespace {

size_t NameOffset(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// File names on this system are case-sensitive and extensions mostly lower
// case: the default extension takes the case of the name typed ("notes"
// gives notes.txt, "NOTES" gives NOTES.TXT), so a name typed without one finds
// the file the user meant.
std::string WithDefaultExtension(const std::string& path, LPCSTR defExt) {
    if (!defExt || defExt[0] == '\0') {
        return path;
    }
    size_t offset = NameOffset(path);
    if (path.find('.', offset) != std::string::npos) {
        return path;
    }
    bool upper = false;
    bool lower = false;
    for (size_t i = offset; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        upper = upper || std::isupper(c);
        lower = lower || std::islower(c);
    }
    std::string ext = defExt;
    for (char& c : ext) {
        unsigned char u = static_cast<unsigned char>(c);
        c = static_cast<char>(upper && !lower ? std::toupper(u) : std::tolower(u));
    }
    return path + "." + ext;
}

bool StoreChoice(OPENFILENAME* ofn, const std::string& path) {
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 || path.size() > ofn->nMaxFile - 1) {
        return false;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t offset = NameOffset(path);
    std::string title = path.substr(offset);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    size_t dot = title.rfind('.');
    ofn->nFileOffset = static_cast<UINT>(offset);
    ofn->nFileExtension =
        static_cast<UINT>(dot == std::string::npos ? path.size() : offset + dot + 1);
    return true;
}

}  // namespace platform::detail

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return AskFileName(ofn, false);
}

BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return AskFileName(ofn, true);
}

BOOL ChooseFont(CHOOSEFONT* cf) {
    if (!cf || cf->lStructSize != CHOOSEFONT_SIZE || !cf->lpLogFont) {
        return 0;
    }
    return platform::CurrentFrontEnd().AskFont(cf) ? 1 : 0;
}
