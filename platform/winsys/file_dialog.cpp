// The Open and Save dialog: a dialog of the window tree, so every front-end
// that shows dialogs has it.
//
// Principles of operation:
// - The dialog shows one folder at a time: its files that the chosen filter
//   matches (without regard to case, hidden files left out) and its
//   folders, with "..", the home folder and the top folder to move to. It
//   starts in the folder of the name the record holds (the last choice),
//   else the record's initial folder, else the working folder, with the
//   record's filter.
// - A folder is opened before the dialog moves there: one that cannot be
//   read leaves the dialog where it was, with the system's reason in the
//   status line. Its names are then read a chunk at a time, one posted
//   message per chunk, so the dialog's own loop takes the keys and the
//   mouse between chunks and a folder of many thousand files never holds
//   the program up; the lists are filled when the reading ends.
// - The name typed is taken relative to the folder shown ("~" is the home
//   folder): a folder moves there, a pattern ("*.c") lists by it, a name in
//   a folder that does not exist is refused with a message. A name without
//   an extension gets the record's default one; Save asks before it
//   replaces a file. The record gets the path (just the name when the file
//   is in the working folder) and the filter, where the next dialog starts.
// - Names are bytes: whatever a folder holds (UTF-8, blanks, a leading
//   dash) is listed and chosen as it is; the front-end shows it safely.
#include "platform/winsys/file_dialog.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/list_controls.h"
#include "platform/winsys/text_layout.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {
namespace {

// Names read from the folder per posted message.
constexpr int kNamesPerChunk = 512;
// The dialog's own message: wParam is the listing's generation.
constexpr UINT kMsgReadMore = WM_USER + 0x120;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Laid out for one cell per character at 3 x 8 dialog units: 66 columns by
// 17 rows, the two lists side by side, the filter below the files. The
// filter comes last so that, dropped, it is drawn over what lies below it;
// its label comes just before it, so that its mnemonic reaches it.
const DialogItemTemplate kItems[] = {
    {"STATIC", "File &Name:", -1, 3, 0, 90, 8, kChild},
    {"EDIT", "", kFileNameId, 3, 8, 90, 8, kChild | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL},
    {"LISTBOX", "", kFileListId, 3, 16, 90, 80,
     kChild | WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY},
    {"STATIC", "&Folders:", -1, 99, 0, 60, 8, kChild},
    {"STATIC", "", kFolderTextId, 99, 8, 96, 8, kChild | SS_NOPREFIX},
    {"LISTBOX", "", kFolderListId, 99, 16, 60, 80,
     kChild | WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY},
    {"STATIC", "", kFileStatusId, 3, 120, 192, 8, kChild | SS_NOPREFIX},
    {"BUTTON", "OK", IDOK, 165, 16, 30, 12, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
    {"BUTTON", "Cancel", IDCANCEL, 165, 32, 30, 12, kChild | WS_TABSTOP | WS_GROUP},
    {"STATIC", "List Files of &Type:", -1, 3, 96, 90, 8, kChild},
    {"COMBOBOX", "", kFilterId, 3, 104, 90, 8,
     kChild | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST},
};

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Filter {
    std::string description;
    std::string patterns;
};

// The dialog that runs (one at a time: it is modal).
struct FileDialog {
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    HWND dialog = 0;
    std::string folder;  // absolute
    std::vector<Filter> filters;
    size_t filter = 0;
    std::string typedPattern;  // a pattern typed as the name; empty for the filter's
    // The listing under way.
    DirHandle dir;
    WPARAM generation = 0;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    size_t namesRead = 0;
    bool readFailed = false;
    // Where each entry of the folder list leads.
    std::vector<std::string> folderTargets;
};

FileDialog g_dialog;

// ---- Paths ---------------------------------------------------------------------------

std::string HomeFolder() {
    const char* home = getenv("HOME");
    return home && home[0] == '/' ? home : "/";
}

std::string WorkingFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (name.empty()) {
        return folder;
    }
    if (name[0] == '/') {
        return name;
    }
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// "~" and "~/..." from the home folder.
std::string ExpandHome(const std::string& typed) {
    if (typed == "~" || typed.rfind("~/", 0) == 0) {
        return HomeFolder() + typed.substr(1);
    }
    return typed;
}

// The folder a path names, with "." and ".." and links resolved; the path
// itself when that fails.
std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string Parent(const std::string& folder) {
    size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// ---- Filters -----------------------------------------------------------------------------

// The record's filter list: pairs of NUL-ended texts, ended by an empty one.
std::vector<Filter> ParseFilters(LPCSTR list) {
    std::vector<Filter> filters;
    while (list && list[0] != '\0') {
        Filter f;
        f.description = list;
        list += f.description.size() + 1;
        if (list[0] == '\0') {
            break;
        }
        f.patterns = list;
        list += f.patterns.size() + 1;
        filters.push_back(std::move(f));
    }
    if (filters.empty()) {
        filters.push_back(Filter{"All Files (*.*)", "*.*"});
    }
    return filters;
}

std::string CurrentPatterns() {
    const FileDialog& d = g_dialog;
    return d.typedPattern.empty() ? d.filters[d.filter].patterns : d.typedPattern;
}

// ---- The controls ---------------------------------------------------------------------------

HWND Item(int16_t id) {
    return GetDlgItem(g_dialog.dialog, id);
}

void SetStatus(const std::string& text) {
    SetWindowText(Item(kFileStatusId), text.c_str());
}

// The folder as it fits its line: its end, after "...", when it is wider.
void ShowFolderText() {
    HWND control = Item(kFolderTextId);
    RECT r{};
    GetClientRect(control, &r);
    long room = r.right - r.left;
    const std::string& folder = g_dialog.folder;
    std::string_view text = folder;
    long width = AdvanceX(0, text, 0, text.size(), 0);
    if (width <= room) {
        SetWindowText(control, folder.c_str());
        return;
    }
    long dots = AdvanceX(0, "...", 0, 3, 0);
    size_t pos = 0;
    while (pos < text.size() && width + dots > room) {
        size_t end = CharEnd(text, pos);
        width -= CurrentFrontEnd().TextWidth(0, text.substr(pos, end - pos));
        pos = end;
    }
    std::string shown = "..." + folder.substr(pos);
    SetWindowText(control, shown.c_str());
}

bool NameOrder(const std::string& a, const std::string& b) {
    int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

// The lists from what the reading found.
void FillLists() {
    FileDialog& d = g_dialog;
    std::sort(d.files.begin(), d.files.end(), NameOrder);
    std::sort(d.folders.begin(), d.folders.end(), NameOrder);
    std::vector<std::string> shown;
    d.folderTargets.clear();
    auto add = [&](std::string label, std::string target) {
        shown.push_back(std::move(label));
        d.folderTargets.push_back(std::move(target));
    };
    if (d.folder != "/") {
        add("..", Parent(d.folder));
    }
    std::string home = Resolved(HomeFolder());
    if (d.folder != home) {
        add("~ (home folder)", home);
    }
    if (d.folder != "/") {
        add("/ (top folder)", "/");
    }
    for (const std::string& name : d.folders) {
        add(name, Joined(d.folder, name));
    }
    SetListItems(Item(kFolderListId), std::move(shown));
    SetListItems(Item(kFileListId), std::move(d.files));
    d.files.clear();
    d.folders.clear();
}

// ---- Reading a folder -----------------------------------------------------------------------

// What an entry is: a folder, a file to list, or neither (hidden, a device,
// a dangling link). Links count as what they lead to.
enum class Kind { Folder, File, Skip };

Kind KindOf(DIR* dir, const dirent& entry) {
    if (entry.d_name[0] == '.') {
        return Kind::Skip;  // hidden, and "." and ".."
    }
    unsigned char type = entry.d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirfd(dir), entry.d_name, &st, 0) != 0) {
            return Kind::Skip;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
        return Kind::Folder;
    }
    return type == DT_REG ? Kind::File : Kind::Skip;
}

// Reads the next chunk of names; true while there are more.
bool ReadChunk() {
    FileDialog& d = g_dialog;
    if (!d.dir) {
        return false;
    }
    std::string patterns = CurrentPatterns();
    for (int i = 0; i < kNamesPerChunk; ++i) {
        errno = 0;
        dirent* entry = readdir(d.dir.get());
        if (!entry) {
            if (errno != 0) {
                d.readFailed = true;
                SetStatus("Cannot read all of " + d.folder + ": " + std::strerror(errno) + ".");
            }
            d.dir.reset();
            return false;
        }
        ++d.namesRead;
        Kind kind = KindOf(d.dir.get(), *entry);
        if (kind == Kind::Folder) {
            d.folders.emplace_back(entry->d_name);
        } else if (kind == Kind::File && MatchesFilter(entry->d_name, patterns)) {
            d.files.emplace_back(entry->d_name);
        }
    }
    return true;
}

void ContinueReading(WPARAM generation) {
    FileDialog& d = g_dialog;
    if (generation != d.generation || !d.dir) {
        return;  // a listing since given up for another
    }
    if (ReadChunk()) {
        SetStatus("Reading the folder: " + std::to_string(d.namesRead) + " names...");
        PostMessage(d.dialog, kMsgReadMore, d.generation, 0);
        return;
    }
    if (!d.readFailed) {
        SetStatus("");
    }
    FillLists();
}

// Moves to a folder and starts listing it; a folder that cannot be opened
// leaves everything as it was and says why. Returns true when it moved.
bool MoveTo(const std::string& path) {
    FileDialog& d = g_dialog;
    std::string folder = Resolved(path);
    DirHandle dir(opendir(folder.c_str()));
    if (!dir) {
        SetStatus("Cannot open the folder " + folder + ": " + std::strerror(errno) + ".");
        return false;
    }
    d.folder = folder;
    d.dir = std::move(dir);
    ++d.generation;
    d.files.clear();
    d.folders.clear();
    d.namesRead = 0;
    d.readFailed = false;
    SetListItems(Item(kFileListId), {});
    SetListItems(Item(kFolderListId), {});
    d.folderTargets.clear();
    SetStatus("Reading the folder...");
    ShowFolderText();
    PostMessage(d.dialog, kMsgReadMore, d.generation, 0);
    return true;
}

// The same folder again (another filter).
void Relist() {
    std::string folder = g_dialog.folder;
    MoveTo(folder);
}

// ---- Choosing -------------------------------------------------------------------------------

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// Ends the dialog with `path` when the rules allow it.
void Choose(const std::string& dirPart, const std::string& name) {
    FileDialog& d = g_dialog;
    OPENFILENAME* ofn = d.ofn;
    std::string folder = Resolved(dirPart);
    std::string named = WithDefaultExtension(name, ofn->lpstrDefExt);
    std::string full = Joined(folder, named);
    if (d.save && (ofn->Flags & OFN_OVERWRITEPROMPT) && access(full.c_str(), F_OK) == 0) {
        std::string question = full + " already exists.\nDo you want to replace it?";
        if (!CurrentFrontEnd().AskYesNo(question.c_str())) {
            return;
        }
    }
    // A file of the working folder is named as the user knows it.
    std::string stored = folder == Resolved(WorkingFolder()) ? named : full;
    if (!StoreChoice(ofn, stored)) {
        SetStatus("The path is too long (at most " + std::to_string(ofn->nMaxFile - 1) +
                  " bytes): " + stored);
        return;
    }
    ofn->nFilterIndex = static_cast<DWORD>(d.filter + 1);
    EndDialog(d.dialog, IDOK);
}

// The folder the folder list's selection leads to; empty for none.
std::string SelectedFolder() {
    int sel = static_cast<int>(SendMessage(Item(kFolderListId), LB_GETCURSEL, 0, 0));
    if (sel < 0 || static_cast<size_t>(sel) >= g_dialog.folderTargets.size()) {
        return "";
    }
    return g_dialog.folderTargets[static_cast<size_t>(sel)];
}

void OpenSelectedFolder() {
    std::string target = SelectedFolder();
    if (!target.empty()) {
        MoveTo(target);
    }
}

// OK, Enter or a double-clicked file: takes the name typed.
void Accept() {
    FileDialog& d = g_dialog;
    if (GetFocus() == Item(kFolderListId)) {
        OpenSelectedFolder();
        return;
    }
    HWND edit = Item(kFileNameId);
    std::vector<char> buffer(static_cast<size_t>(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0)) + 1);
    SendMessage(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    std::string typed = ExpandHome(buffer.data());
    if (typed.empty()) {
        return;
    }
    std::string path = Joined(d.folder, typed);
    if (IsFolder(path)) {
        if (MoveTo(path)) {
            SetWindowText(edit, "");
        }
        return;
    }
    size_t slash = path.rfind('/');
    std::string dirPart = slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    if (name.empty()) {
        SetStatus("No folder " + dirPart + ".");
        return;
    }
    if (HasWildcard(name)) {
        // A pattern, after a folder or alone: the list shows what it
        // matches there.
        if (!IsFolder(dirPart)) {
            SetStatus("No folder " + dirPart + ".");
            return;
        }
        d.typedPattern = name;
        if (MoveTo(dirPart)) {
            SetWindowText(edit, name.c_str());
        }
        return;
    }
    struct stat st;
    if (stat(dirPart.c_str(), &st) != 0) {
        SetStatus("Cannot use " + dirPart + ": " + std::strerror(errno) + ".");
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetStatus("Cannot use " + dirPart + ": it is not a folder.");
        return;
    }
    Choose(dirPart, name);
}

void FileSelected() {
    int sel = static_cast<int>(SendMessage(Item(kFileListId), LB_GETCURSEL, 0, 0));
    if (const std::string* name = ListItem(Item(kFileListId), sel)) {
        SetWindowText(Item(kFileNameId), name->c_str());
    }
}

void FilterChosen() {
    FileDialog& d = g_dialog;
    int sel = static_cast<int>(SendMessage(Item(kFilterId), CB_GETCURSEL, 0, 0));
    if (sel < 0 || static_cast<size_t>(sel) >= d.filters.size()) {
        return;
    }
    d.filter = static_cast<size_t>(sel);
    d.typedPattern.clear();
    Relist();
}

// ---- Start ----------------------------------------------------------------------------------

// Where the dialog starts, and the name it offers.
void StartPlace(std::string* folder, std::string* name) {
    OPENFILENAME* ofn = g_dialog.ofn;
    std::string held = ofn->lpstrFile ? ofn->lpstrFile : "";
    std::string working = WorkingFolder();
    size_t slash = held.rfind('/');
    *name = slash == std::string::npos ? held : held.substr(slash + 1);
    if (slash != std::string::npos) {
        std::string dirPart = Joined(working, slash == 0 ? "/" : held.substr(0, slash));
        if (IsFolder(dirPart)) {
            *folder = dirPart;
            return;
        }
    }
    if (ofn->lpstrInitialDir && ofn->lpstrInitialDir[0] != '\0') {
        std::string initial = Joined(working, ExpandHome(ofn->lpstrInitialDir));
        if (IsFolder(initial)) {
            *folder = initial;
            return;
        }
    }
    *folder = working;
}

void InitDialog(HWND dlg) {
    FileDialog& d = g_dialog;
    d.dialog = dlg;
    HWND combo = Item(kFilterId);
    for (const Filter& f : d.filters) {
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    }
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(d.filter), 0);
    std::string folder, name;
    StartPlace(&folder, &name);
    HWND edit = Item(kFileNameId);
    SetWindowText(edit, name.c_str());
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    if (!MoveTo(folder) && !MoveTo(HomeFolder())) {
        MoveTo("/");
    }
}

BOOL FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            InitDialog(dlg);
            return 1;
        case kMsgReadMore:
            ContinueReading(wParam);
            return 1;
        case WM_COMMAND: {
            WORD code = HIWORD(lParam);
            switch (static_cast<int16_t>(wParam)) {
                case IDOK:
                    Accept();
                    return 1;
                case IDCANCEL:
                    EndDialog(dlg, IDCANCEL);
                    return 1;
                case kFileListId:
                    if (code == LBN_SELCHANGE) {
                        FileSelected();
                    } else if (code == LBN_DBLCLK) {
                        FileSelected();
                        SetFocus(Item(kFileNameId));
                        Accept();
                    }
                    return 1;
                case kFolderListId:
                    if (code == LBN_DBLCLK) {
                        OpenSelectedFolder();
                    }
                    return 1;
                case kFilterId:
                    if (code == CBN_SELCHANGE) {
                        FilterChosen();
                    }
                    return 1;
                default:
                    return 0;
            }
        }
        default:
            return 0;
    }
}

}  // namespace

bool MatchesFilter(const std::string& name, const std::string& patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) {
            end = patterns.size();
        }
        std::string pattern = patterns.substr(start, end - start);
        pattern.erase(0, pattern.find_first_not_of(' '));
        pattern.erase(pattern.find_last_not_of(' ') + 1);
        // "*.*" is every file, as users of the filter mean it, dot or not.
        if (pattern == "*.*" || pattern == "*") {
            return true;
        }
        if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
    const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    DialogTemplate t{
        "",     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,    6, 8, 198, 136, title,
        kItems, static_cast<int16_t>(sizeof kItems / sizeof kItems[0])};
    g_dialog = FileDialog{};
    g_dialog.ofn = ofn;
    g_dialog.save = save;
    g_dialog.filters = ParseFilters(ofn->lpstrFilter);
    size_t index = ofn->nFilterIndex > 0 ? ofn->nFilterIndex - 1 : 0;
    g_dialog.filter = std::min(index, g_dialog.filters.size() - 1);
    int16_t result = RunDialog(t, 0, ofn->hwndOwner, &FileDialogProc);
    g_dialog = FileDialog{};
    return result == IDOK ? 1 : 0;
}

}  // namespace platform::detail
