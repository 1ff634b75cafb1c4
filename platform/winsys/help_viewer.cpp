// WinHelp: the help viewer.
//
// Principles of operation:
// - A request names a help file; FindHelpFile turns the name into a path
//   (help_viewer.h) and LoadHelpFile reads it anew for every request, so an
//   edited file shows at once. A file that is missing, unreadable or damaged
//   gets the viewer's own message, naming the file and where it looked.
// - Front-ends that show windows (CanShowDialogs) get a window of the
//   viewer's own, kHelpWindowClass, owned by the requesting window and not
//   modal: the program goes on running while it is open. Its one child,
//   kHelpTextClass, fills the client area, takes the focus, and answers keys
//   and clicks; front-ends draw it from ViewHelpText. There is one viewer:
//   a later request shows its file in the same window.
// - Other front-ends get the text: the contents and every topic for
//   HELP_INDEX, the topic found (or the search list) for HELP_PARTIALKEY,
//   handed to FrontEnd::ShowHelpText; messages go to FrontEnd::Diagnostic.
// - The window's text control shows three modes, laid out in rows of the
//   system font's line height and wrapped to its width as the front-end
//   measures the font: a topic (title row, text rows, button row), the
//   search list (search field, entries, button row) and a message.
#include "platform/winsys/help_viewer.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/help_file.h"
#include "platform/winsys/text_layout.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

namespace platform {
namespace {

constexpr int kWheelLines = 1;

enum class Mode { Topic, Search, Message };

// What a click on a span does. Entry first makes the clicked entry the chosen one, while Show
// opens the one already chosen; the letter keys of a topic go through the same actions as the
// buttons.
enum class Action { None, Link, Entry, Contents, Search, Back, Close, Show };

// One topic as the reader left it, for Back.
struct Place {
    size_t topic = 0;
    size_t firstRow = 0;
    // Number of the picked link in the topic's links, or -1 while none is picked.
    int link = -1;
};

// The one viewer and what it shows. The drawing functions derive the screen from these fields each
// time, so a change of state needs no more than a Redraw. The file, index and history outlive the
// window; the next request that opens a file replaces them.
struct Viewer {
    HWND window = 0;
    HWND text = 0;
    // Had the focus when the window was made, and gets it back when the window is destroyed.
    HWND previousFocus = 0;
    std::string path;
    HelpFile file;
    std::vector<HelpIndexEntry> index;
    Mode mode = Mode::Message;
    // Refers to a topic of `file` only while hasTopic is true; after a new file is read it is
    // stale until ShowTopic sets it.
    Place place;
    bool hasTopic = false;  // a topic was shown (Esc in the search returns to it)
    std::vector<Place> history;
    std::string typed;
    // Positions in `index`, whereas `chosen` and `firstEntry` are positions in `matches`. Opening
    // the chosen entry therefore takes two steps: chosen to matches, matches to index.
    std::vector<size_t> matches;
    size_t chosen = 0;
    size_t firstEntry = 0;
    std::string message;
};

Viewer g_viewer;
std::vector<std::string> g_directories;

// ---- Finding and reading files ---------------------------------------------------

bool Exists(const std::string& path) {
    struct stat st;
    // Also true for a directory of that name; the search then stops there and LoadHelpFile gives
    // the reason it cannot be read.
    return stat(path.c_str(), &st) == 0;
}

std::string BaseName(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Reads the file a request names; the viewer's message in *error otherwise.
bool OpenHelpFile(const std::string& name, std::string* path, HelpFile* file, std::string* error) {
    // When the search fails, FindHelpFile has already written the full message, so it is passed on
    // as it is. Only a failure to read is wrapped here with the path.
    if (!FindHelpFile(name, path, error)) {
        return false;
    }
    std::string reason;
    if (!LoadHelpFile(*path, file, &reason)) {
        *error = "Cannot read the help file \"" + *path + "\": " + reason + ".";
        return false;
    }
    return true;
}

// ---- Layout ------------------------------------------------------------------------

struct Span {
    size_t column = 0;
    size_t length = 0;
    Action action = Action::None;
    size_t index = 0;
    bool selected = false;
};

struct Row {
    std::string text;
    HelpRowStyle style = HelpRowStyle::Text;
    std::vector<Span> spans;
};

struct Screen {
    std::vector<Row> rows;
    // Stays -1 when the screen has no text cursor; the search field is what sets it.
    int cursorRow = -1;
    int cursorColumn = 0;
};

// The viewer's text is in the system font.
constexpr HFONT kHelpFont = 0;

long HelpTextWidth(std::string_view text) {
    return detail::AdvanceX(kHelpFont, text, 0, text.size(), 0);
}

// The control's size: rows of the font's line height; the width in pixels.
void ControlSize(size_t* rows, long* width) {
    RECT r{};
    GetClientRect(g_viewer.text, &r);
    FontMetrics m = detail::MetricsOf(kHelpFont);
    *rows = static_cast<size_t>(std::max(1, (r.bottom - r.top) / m.height));
    *width = std::max<long>(0, r.right - r.left);
}

// Rows between the heading and the buttons.
size_t BodyRows() {
    size_t rows;
    long width;
    ControlSize(&rows, &width);
    return rows > 2 ? rows - 2 : 1;
}

// The width text is wrapped to: the control less an average character on
// either side (a row starts with a blank).
long BodyWidth() {
    size_t rows;
    long width;
    ControlSize(&rows, &width);
    long margin = detail::MetricsOf(kHelpFont).aveCharWidth;
    return width > 3 * margin ? width - 2 * margin : margin;
}

std::vector<HelpRow> LayoutForViewer(const HelpTopic& topic) {
    return LayoutHelpTopic(topic, BodyWidth(), &HelpTextWidth);
}

// Ends a screen: blank rows down to the row below the body, and the
// buttons in it.
void AddButtonRow(Screen* screen, const std::vector<std::pair<const char*, Action>>& buttons) {
    // The heading is row 0 and the body rows 1 to BodyRows(), so in a control of 20 rows the
    // buttons land in row 19, the last. The heading and body must be in place before this is
    // called.
    size_t buttonRow = BodyRows() + 1;
    while (screen->rows.size() < buttonRow) {
        screen->rows.push_back(Row{});
    }
    Row row;
    row.style = HelpRowStyle::Buttons;
    for (const auto& [label, action] : buttons) {
        row.text += ' ';
        Span span;
        // Measured after the separating blank, so that a click between two buttons hits neither.
        // "Contents" followed by "Search" gives spans at column 1, length 10, and at column 12,
        // length 8.
        span.column = row.text.size();
        row.text += std::string("[") + label + "]";
        span.length = row.text.size() - span.column;
        span.action = action;
        row.spans.push_back(span);
    }
    screen->rows.push_back(std::move(row));
}

const HelpTopic& CurrentTopic() {
    // Needs a place that belongs to the loaded file; the index is not checked. Callers use it in
    // topic mode, which is entered with such a place.
    return g_viewer.file.topics[g_viewer.place.topic];
}

std::vector<HelpRow> TopicRows() {
    return LayoutForViewer(CurrentTopic());
}

// The layout row a link starts on.
size_t RowOfLink(const std::vector<HelpRow>& rows, const HelpLink& link) {
    for (size_t r = 0; r < rows.size(); ++r) {
        const HelpRow& row = rows[r];
        // An empty row counts as one character long, so that a position at its start can still be
        // found on it.
        if (row.line == link.line && link.column >= row.column &&
            link.column < row.column + std::max<size_t>(row.length, 1)) {
            return r;
        }
    }
    return 0;
}

void LayOutTopic(Screen* screen) {
    const HelpTopic& topic = CurrentTopic();
    Row heading;
    heading.style = HelpRowStyle::Heading;
    heading.text = " " + topic.title;
    screen->rows.push_back(heading);

    std::vector<HelpRow> rows = TopicRows();
    size_t body = BodyRows();
    // firstRow may be anything up to the last row here; keeping the last page full is the work of
    // ClampTopicScroll.
    for (size_t r = g_viewer.place.firstRow; r < rows.size() && r < g_viewer.place.firstRow + body;
         ++r) {
        const HelpRow& hr = rows[r];
        const std::string& line = topic.lines[hr.line];
        Row row;
        row.text = std::string(1 + hr.indent, ' ') + line.substr(hr.column, hr.length);
        // Columns of the line become columns of the screen by taking off where the row starts in
        // the line and adding this margin and indent.
        size_t shift = 1 + hr.indent;
        for (size_t i = 0; i < topic.links.size(); ++i) {
            const HelpLink& link = topic.links[i];
            // A link broken across rows gets one span on each. Say it covers columns 10 to 21 and
            // the rows hold 0 to 15 and 17 onwards, without indent: the first span is at screen
            // column 11 with length 6, the second at column 1 with length 5. Both carry the same
            // index, so either part follows the link and both show as selected.
            size_t start = std::max(link.column, hr.column);
            size_t end = std::min(link.column + link.length, hr.column + hr.length);
            if (link.line != hr.line || start >= end) {
                continue;
            }
            Span span;
            span.column = start - hr.column + shift;
            span.length = end - start;
            span.action = Action::Link;
            span.index = i;
            span.selected = static_cast<int>(i) == g_viewer.place.link;
            row.spans.push_back(span);
        }
        screen->rows.push_back(std::move(row));
    }
    AddButtonRow(screen, {{"Contents", Action::Contents},
                          {"Search", Action::Search},
                          {"Back", Action::Back},
                          {"Close", Action::Close}});
}

// A search-list entry as listed: its text, followed by the title of the
// topic it opens when that is another text.
std::string EntryLabel(const HelpIndexEntry& entry) {
    const std::string& title = g_viewer.file.topics[entry.topic].title;
    // The comparison ignores case, so a keyword that differs from the title only in capitals is
    // listed without repeating it.
    if (strcasecmp(entry.text.c_str(), title.c_str()) == 0) {
        return entry.text;
    }
    return entry.text + " - " + title;
}

void LayOutSearch(Screen* screen) {
    Row field;
    field.style = HelpRowStyle::Heading;
    field.text = " Search for: " + g_viewer.typed;
    screen->cursorRow = 0;
    // The cursor stands just behind the typed text, where the next character will be appended.
    screen->cursorColumn = static_cast<int>(field.text.size());
    screen->rows.push_back(field);

    size_t body = BodyRows();
    // An empty field matches each entry and a parsed file has at least one title, so this row
    // appears only after something was typed.
    if (g_viewer.matches.empty()) {
        Row none;
        none.text = " No entry contains \"" + g_viewer.typed + "\".";
        screen->rows.push_back(none);
    }
    for (size_t m = g_viewer.firstEntry;
         m < g_viewer.matches.size() && m < g_viewer.firstEntry + body; ++m) {
        Row row;
        row.text = "   " + EntryLabel(g_viewer.index[g_viewer.matches[m]]);
        Span span;
        // The span covers the row from column 1 to the end of its text, so the two blanks before
        // the label can be clicked too.
        span.column = 1;
        span.length = row.text.size() - 1;
        span.action = Action::Entry;
        // The position in the matches, not in the index, because Do stores it in `chosen`.
        span.index = m;
        span.selected = m == g_viewer.chosen;
        row.spans.push_back(span);
        screen->rows.push_back(std::move(row));
    }
    AddButtonRow(
        screen, {{"Show", Action::Show}, {"Contents", Action::Contents}, {"Close", Action::Close}});
}

void LayOutMessage(Screen* screen) {
    Row heading;
    heading.style = HelpRowStyle::Heading;
    heading.text = " Help";
    screen->rows.push_back(heading);
    HelpTopic topic;
    topic.lines.push_back(g_viewer.message);
    size_t body = BodyRows();
    for (const HelpRow& hr : LayoutForViewer(topic)) {
        if (screen->rows.size() > body) {
            break;
        }
        Row row;
        row.text = std::string(1 + hr.indent, ' ') + g_viewer.message.substr(hr.column, hr.length);
        screen->rows.push_back(row);
    }
    AddButtonRow(screen, {{"Close", Action::Close}});
}

Screen LayOut() {
    Screen screen;
    switch (g_viewer.mode) {
        case Mode::Topic:
            LayOutTopic(&screen);
            break;
        case Mode::Search:
            LayOutSearch(&screen);
            break;
        case Mode::Message:
            LayOutMessage(&screen);
            break;
    }
    size_t rows;
    long width;
    ControlSize(&rows, &width);
    // The button row is the control's last row however little room there is.
    if (screen.rows.size() > rows) {
        Row buttons = screen.rows.back();
        screen.rows.resize(rows);
        screen.rows.back() = buttons;
    }
    return screen;
}

// ---- Moving about --------------------------------------------------------------------

void Redraw() {
    // There may be no control: the action just carried out can have destroyed the window.
    if (g_viewer.text != 0) {
        InvalidateRect(g_viewer.text, nullptr, 1);
    }
}

void ClampTopicScroll() {
    size_t rows = TopicRows().size();
    size_t body = BodyRows();
    // The last page stays full: 30 rows in a body of 18 scroll to row 12 at most, and a topic that
    // fits does not scroll at all.
    size_t last = rows > body ? rows - body : 0;
    g_viewer.place.firstRow = std::min(g_viewer.place.firstRow, last);
}

void ScrollTopic(long delta) {
    // Worked out with a sign, since scrolling up past the start would wrap around as a size_t.
    long first = static_cast<long>(g_viewer.place.firstRow) + delta;
    g_viewer.place.firstRow = static_cast<size_t>(std::max(0L, first));
    ClampTopicScroll();
}

// Shows a topic from its top with no link picked, leaving the history alone. Requests use it for
// the first topic of a file; moves within the file go through GoTo, which remembers where the
// reader was.
void ShowTopic(size_t topic) {
    g_viewer.mode = Mode::Topic;
    g_viewer.place = Place{topic, 0, -1};
    g_viewer.hasTopic = true;
}

void GoTo(size_t topic) {
    // After a request that opened the search list there is no place worth returning to, so the
    // first topic chosen from it leaves the history empty.
    if (g_viewer.hasTopic) {
        g_viewer.history.push_back(g_viewer.place);
    }
    ShowTopic(topic);
}

void Back() {
    if (g_viewer.history.empty()) {
        return;
    }
    // The place comes back with its scroll position and picked link. It must be set before the
    // clamp, which lays out the topic it names.
    g_viewer.place = g_viewer.history.back();
    g_viewer.history.pop_back();
    g_viewer.mode = Mode::Topic;
    // The window may have changed size since the place was saved, and the saved row may now lie
    // past the last page.
    ClampTopicScroll();
}

// Tab: the next link (Shift+Tab the previous one), scrolled into view.
void PickLink(int step) {
    const HelpTopic& topic = CurrentTopic();
    int count = static_cast<int>(topic.links.size());
    if (count == 0) {
        return;
    }
    std::vector<HelpRow> rows = TopicRows();
    int link = g_viewer.place.link;
    if (link < 0) {
        // From the first link on screen (or the last one, going back).
        size_t first = g_viewer.place.firstRow;
        // Used when no link qualifies below: picking wraps around to the first link, or to the
        // last one going back.
        link = step > 0 ? 0 : count - 1;
        for (int i = 0; i < count; ++i) {
            int candidate = step > 0 ? i : count - 1 - i;
            size_t row = RowOfLink(rows, topic.links[static_cast<size_t>(candidate)]);
            // Forwards, the first link at or below the top row is taken; backwards, the last one
            // above the bottom edge. That link may lie off the screen, and the scrolling at the
            // end brings it in.
            if (step > 0 ? row >= first : row < first + BodyRows()) {
                link = candidate;
                break;
            }
        }
    } else {
        // Adding count keeps the value from going negative: with 3 links, stepping back from link
        // 0 gives (0 - 1 + 3) % 3 = 2.
        link = (link + step + count) % count;
    }
    g_viewer.place.link = link;
    size_t row = RowOfLink(rows, topic.links[static_cast<size_t>(link)]);
    size_t body = BodyRows();
    if (row < g_viewer.place.firstRow) {
        g_viewer.place.firstRow = row;
    } else if (row >= g_viewer.place.firstRow + body) {
        // Puts the link's row at the bottom of the body: row 25 in a body of 18 makes row 8 the
        // first, and rows 8 to 25 are shown.
        g_viewer.place.firstRow = row - body + 1;
    }
}

void FollowLink(size_t index) {
    const HelpTopic& topic = CurrentTopic();
    if (index < topic.links.size()) {
        GoTo(topic.links[index].target);
    }
}

void Narrow() {
    g_viewer.matches = MatchHelpIndex(g_viewer.index, g_viewer.typed);
    // The old choice was a position in the old list of matches and means nothing in the new one,
    // so both start over at the top.
    g_viewer.chosen = 0;
    g_viewer.firstEntry = 0;
}

void OpenSearch(const std::string& typed) {
    // The place is left as it is, which is what lets Escape return to the topic at the same scroll
    // position.
    g_viewer.mode = Mode::Search;
    g_viewer.typed = typed;
    Narrow();
}

void MoveChoice(long delta) {
    // Without matches the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (g_viewer.matches.empty()) {
        return;
    }
    long chosen = static_cast<long>(g_viewer.chosen) + delta;
    chosen = std::clamp(chosen, 0L, static_cast<long>(g_viewer.matches.size()) - 1);
    g_viewer.chosen = static_cast<size_t>(chosen);
    size_t body = BodyRows();
    if (g_viewer.chosen < g_viewer.firstEntry) {
        g_viewer.firstEntry = g_viewer.chosen;
    } else if (g_viewer.chosen >= g_viewer.firstEntry + body) {
        // Scrolls just far enough to make the choice the last entry shown: choice 20 in a body of
        // 18 gives first entry 3.
        g_viewer.firstEntry = g_viewer.chosen - body + 1;
    }
}

void ShowChosen() {
    // Catches Enter or Show on a list without matches, where chosen is 0 and there is nothing to
    // open.
    if (g_viewer.chosen >= g_viewer.matches.size()) {
        return;
    }
    GoTo(g_viewer.index[g_viewer.matches[g_viewer.chosen]].topic);
}

void LeaveSearch() {
    // The request began with the search list, so there is no topic behind it and leaving the list
    // closes the viewer.
    if (!g_viewer.hasTopic) {
        DestroyWindow(g_viewer.window);
        return;
    }
    g_viewer.mode = Mode::Topic;
}

// Carries out an action for a click or a letter key and draws the result. `index` matters for Link
// and Entry, with the meaning it has in Span.
void Do(Action action, size_t index) {
    switch (action) {
        case Action::Link:
            FollowLink(index);
            break;
        case Action::Entry:
            g_viewer.chosen = index;
            ShowChosen();
            break;
        case Action::Show:
            ShowChosen();
            break;
        case Action::Contents:
            // A message can be the first thing the viewer shows, with no file loaded and so no
            // topic 0 to go to.
            if (g_viewer.mode != Mode::Message) {
                GoTo(0);
            }
            break;
        case Action::Search:
            if (g_viewer.mode != Mode::Message) {
                OpenSearch("");
            }
            break;
        case Action::Back:
            Back();
            break;
        case Action::Close:
            DestroyWindow(g_viewer.window);
            // The window is gone at this point, so there is nothing to draw.
            return;
        case Action::None:
            break;
    }
    Redraw();
}

// ---- Keys and the mouse ------------------------------------------------------------

// The arrow and page keys: `move` (the topic's scroll or the search list's
// choice) by a line or a page, and the text drawn again. False, with nothing
// done, for any other key.
bool LineOrPageKey(WPARAM key, void (*move)(long delta)) {
    // A page is a full body: the line that was last on the screen is not repeated at the top of
    // the next page.
    long page = static_cast<long>(BodyRows());
    switch (key) {
        case VK_UP:
            move(-1);
            break;
        case VK_DOWN:
            move(1);
            break;
        case VK_PRIOR:
            move(-page);
            break;
        case VK_NEXT:
            move(page);
            break;
        default:
            return false;
    }
    Redraw();
    return true;
}

void TopicKey(WPARAM key, LPARAM modifiers) {
    if (LineOrPageKey(key, &ScrollTopic)) {
        return;
    }
    switch (key) {
        case VK_HOME:
            g_viewer.place.firstRow = 0;
            break;
        case VK_END:
            // Scrolls by more than can be needed and leaves it to the clamp to stop at the last
            // page.
            ScrollTopic(static_cast<long>(TopicRows().size()));
            break;
        case VK_TAB:
            PickLink((modifiers & kKeyShift) ? -1 : 1);
            break;
        case VK_RETURN:
            if (g_viewer.place.link >= 0) {
                FollowLink(static_cast<size_t>(g_viewer.place.link));
            }
            break;
        // Backspace goes back one topic here, while in the search list it deletes a character.
        case VK_BACK:
            Back();
            break;
        case VK_ESCAPE:
            DestroyWindow(g_viewer.window);
            return;
        default:
            return;
    }
    Redraw();
}

void SearchKey(WPARAM key) {
    if (LineOrPageKey(key, &MoveChoice)) {
        return;
    }
    switch (key) {
        case VK_HOME:
            // A step as long as the list reaches the first entry from anywhere, as MoveChoice
            // stops at the ends; End does the same downwards.
            MoveChoice(-static_cast<long>(g_viewer.matches.size()));
            break;
        case VK_END:
            MoveChoice(static_cast<long>(g_viewer.matches.size()));
            break;
        case VK_RETURN:
            ShowChosen();
            break;
        case VK_BACK:
            if (!g_viewer.typed.empty()) {
                g_viewer.typed.pop_back();
                // The shorter text may match more entries, so the list is searched again from the
                // whole index rather than from the current matches.
                Narrow();
            }
            break;
        case VK_ESCAPE:
            LeaveSearch();
            // LeaveSearch may have destroyed the window; WM_DESTROY has then set this to 0 before
            // DestroyWindow returns.
            if (g_viewer.window == 0) {
                return;
            }
            break;
        default:
            return;
    }
    Redraw();
}

void KeyDown(WPARAM key, LPARAM modifiers) {
    switch (g_viewer.mode) {
        case Mode::Topic:
            TopicKey(key, modifiers);
            break;
        case Mode::Search:
            SearchKey(key);
            break;
        case Mode::Message:
            if (key == VK_ESCAPE || key == VK_RETURN) {
                DestroyWindow(g_viewer.window);
            }
            break;
    }
}

// Characters: the typing of the search field, and the letter keys of a
// topic. Enter, Tab, Backspace and Escape arrive as key downs too and are
// handled there.
void Char(WPARAM code) {
    unsigned char c = static_cast<unsigned char>(code);
    // Letting these through would append a Backspace or Tab to the search text after its key down
    // had already been acted on.
    if (c < 0x20 || c == 0x7F) {
        return;
    }
    if (g_viewer.mode == Mode::Search) {
        // Bytes from 0x80 up are accepted as well, so accented letters of an 8-bit character set
        // can be typed.
        g_viewer.typed += static_cast<char>(c);
        Narrow();
        Redraw();
        return;
    }
    if (g_viewer.mode != Mode::Topic) {
        return;
    }
    switch (c) {
        case 'c':
        case 'C':
            Do(Action::Contents, 0);
            break;
        case 's':
        case 'S':
            Do(Action::Search, 0);
            break;
        case 'b':
        case 'B':
            Do(Action::Back, 0);
            break;
        default:
            break;
    }
}

void Click(int x, int y) {
    if (x < 0 || y < 0) {
        return;
    }
    size_t row = static_cast<size_t>(y / detail::MetricsOf(kHelpFont).height);
    Screen screen = LayOut();
    if (row >= screen.rows.size()) {
        return;
    }
    size_t col = detail::CharAtX(kHelpFont, screen.rows[row].text, x);
    for (const Span& span : screen.rows[row].spans) {
        if (col >= span.column && col < span.column + span.length) {
            Do(span.action, span.index);
            return;
        }
    }
}

void Wheel(WPARAM direction) {
    long lines = direction == SB_LINEUP ? -kWheelLines : kWheelLines;
    if (direction == SB_PAGEUP || direction == SB_PAGEDOWN) {
        lines = (direction == SB_PAGEUP ? -1 : 1) * static_cast<long>(BodyRows());
    }
    if (g_viewer.mode == Mode::Topic) {
        ScrollTopic(lines);
    } else if (g_viewer.mode == Mode::Search) {
        // The search list has no scrolling apart from the choice: the wheel moves the choice and
        // the list follows it.
        MoveChoice(lines);
    }
    Redraw();
}

// ---- The windows -----------------------------------------------------------------

bool IsOurs(HWND hwnd, const char* className) {
    WindowView v;
    // The class is checked because a stored handle can outlive its window and then name another
    // one.
    return hwnd != 0 && ViewWindow(hwnd, &v) && strcasecmp(v.className.c_str(), className) == 0;
}

LRESULT HelpTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages sent while the control is being created arrive before its handle is stored, and
    // they get the default handling.
    if (hwnd != g_viewer.text) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_KEYDOWN:
            KeyDown(wParam, lParam);
            return 0;
        case WM_CHAR:
            Char(wParam);
            return 0;
        case WM_LBUTTONDOWN:
            // The cast to a signed type keeps a position left of or above the control negative,
            // and Click ignores it.
            Click(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            return 0;
        case WM_VSCROLL:
            Wheel(wParam);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT HelpWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            // The size messages sent during creation find no stored handles and are passed over;
            // EnsureWindow gives the text control its first size.
            if (hwnd == g_viewer.window && g_viewer.text != 0) {
                RECT r{};
                GetClientRect(hwnd, &r);
                MoveWindow(g_viewer.text, 0, 0, r.right, r.bottom, 1);
                if (g_viewer.mode == Mode::Topic) {
                    // Done after the move, since the clamp reads the control's new size. A
                    // narrower window makes more rows and a taller one moves the last page up.
                    ClampTopicScroll();
                }
            }
            return 0;
        case WM_DESTROY:
            if (hwnd == g_viewer.window) {
                HWND back = g_viewer.previousFocus;
                // The handles are cleared before the focus moves, so code that runs during
                // SetFocus finds the viewer closed. All ways of closing end here, whether by key,
                // button or HELP_QUIT.
                g_viewer.window = 0;
                g_viewer.text = 0;
                // The program went on running while the viewer was open and may have destroyed
                // that window.
                if (back != 0 && IsWindow(back)) {
                    SetFocus(back);
                }
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void RegisterViewerClasses() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &HelpWindowProc;
    wc.lpszClassName = kHelpWindowClass;
    RegisterClass(&wc);  // fails harmlessly when the class is there already
    wc.lpfnWndProc = &HelpTextProc;
    wc.lpszClassName = kHelpTextClass;
    RegisterClass(&wc);
}

// The viewer's window, made when it is not open: most of the screen,
// centred, so the owner's window shows around it.
bool EnsureWindow(HWND owner) {
    if (IsOurs(g_viewer.window, kHelpWindowClass) && IsOurs(g_viewer.text, kHelpTextClass)) {
        return true;
    }
    g_viewer.window = 0;
    g_viewer.text = 0;
    RegisterViewerClasses();
    // Sized in average characters and lines of the viewer's font.
    RECT screen = ScreenRect();
    FontMetrics m = detail::MetricsOf(kHelpFont);
    int cols = (screen.right - screen.left) / m.aveCharWidth;
    int rows = (screen.bottom - screen.top) / m.height;
    int width = std::clamp(cols - 6, std::min(cols, 24), 80);
    int height = std::clamp(rows - 4, std::min(rows, 8), 40);
    int left = screen.left / m.aveCharWidth + (cols - width) / 2;
    int top = screen.top / m.height + (rows - height) / 2;
    HWND previous = GetFocus();
    HWND window = CreateWindow(
        kHelpWindowClass, "Help", WS_OVERLAPPEDWINDOW, static_cast<int16_t>(left * m.aveCharWidth),
        static_cast<int16_t>(top * m.height), static_cast<int16_t>(width * m.aveCharWidth),
        static_cast<int16_t>(height * m.height), owner, 0, 0, nullptr);
    if (window == 0) {
        return false;
    }
    RECT client{};
    GetClientRect(window, &client);
    HWND text = CreateWindow(kHelpTextClass, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                             client.bottom, window, 0, 0, nullptr);
    if (text == 0) {
        DestroyWindow(window);
        return false;
    }
    g_viewer.window = window;
    g_viewer.text = text;
    g_viewer.previousFocus = previous;
    ShowWindow(window, SW_SHOWNORMAL);
    return true;
}

// Brings up whatever the viewer's state describes. The mode and its data must be set first,
// because the window can be drawn as soon as it is shown.
void ShowInWindow(HWND owner, const std::string& title) {
    if (!EnsureWindow(owner)) {
        return;
    }
    SetWindowText(g_viewer.window, title.c_str());
    SetFocus(g_viewer.text);
    Redraw();
}

void ShowMessageInWindow(HWND owner, const std::string& message) {
    g_viewer.mode = Mode::Message;
    g_viewer.message = message;
    // The message takes the place of the topic that was open, and there is no way back to it from
    // here.
    g_viewer.hasTopic = false;
    g_viewer.history.clear();
    ShowInWindow(owner, "Help");
}

// ---- Text for front-ends without windows -------------------------------------------

std::string IndexText() {
    std::string text = "Search list of " + g_viewer.path + ":\n\n";
    for (const HelpIndexEntry& entry : g_viewer.index) {
        text += "  " + EntryLabel(entry) + "\n";
    }
    return text;
}

std::string AllTopicsText() {
    std::string text = g_viewer.path + "\n\n";
    for (size_t t = 0; t < g_viewer.file.topics.size(); ++t) {
        text += HelpTopicPlainText(g_viewer.file, t);
        text += '\n';
    }
    return text;
}

// The topics the entries matching `typed` open, each once, in list order.
std::vector<size_t> TopicsMatching(const std::string& typed) {
    std::vector<size_t> topics;
    for (size_t m : MatchHelpIndex(g_viewer.index, typed)) {
        size_t topic = g_viewer.index[m].topic;
        // A topic can match by its title and by several keywords. Counting it once is what lets
        // Open tell that a keyword leads to a single topic.
        if (std::find(topics.begin(), topics.end(), topic) == topics.end()) {
            topics.push_back(topic);
        }
    }
    return topics;
}

void SearchAsText(std::string keyword) {
    FrontEnd& fe = CurrentFrontEnd();
    // Without a keyword the user is asked for one; if that gives no answer, the whole search list
    // is shown. An empty answer is still an answer: it matches each entry, and all topics are
    // shown.
    if (keyword.empty()) {
        char answer[128];
        if (!fe.AskText("Search for Help on", "", answer, sizeof answer)) {
            fe.ShowHelpText(IndexText().c_str());
            return;
        }
        keyword = answer;
    }
    std::vector<size_t> topics = TopicsMatching(keyword);
    if (topics.empty()) {
        std::string text = "No entry of " + g_viewer.path + " contains \"" + keyword + "\".\n\n";
        fe.ShowHelpText((text + IndexText()).c_str());
        return;
    }
    std::string text = g_viewer.path + "\n\n";
    for (size_t topic : topics) {
        text += HelpTopicPlainText(g_viewer.file, topic) + "\n";
    }
    fe.ShowHelpText(text.c_str());
}

// ---- Requests ----------------------------------------------------------------------

void CloseViewer() {
    // A stale handle may belong to another window by now, which must not be destroyed.
    if (IsOurs(g_viewer.window, kHelpWindowClass)) {
        DestroyWindow(g_viewer.window);
    }
    g_viewer.window = 0;
    g_viewer.text = 0;
}

// Serves a request that needs a file: reads it, replaces the viewer's content, then shows it in
// the window or as text. Returns 0 when the file cannot be opened, even though a message was shown
// for it.
BOOL Open(HWND owner, const std::string& name, UINT command, const std::string& keyword) {
    bool windows = CurrentFrontEnd().CanShowDialogs();
    std::string path, error;
    // Read into a local first, so a failure leaves the file and index of the last good request
    // whole.
    HelpFile file;
    if (!OpenHelpFile(name, &path, &file, &error)) {
        if (windows) {
            ShowMessageInWindow(owner, error);
        } else {
            ReportDiagnostic(error.c_str());
        }
        return 0;
    }
    g_viewer.path = path;
    g_viewer.file = std::move(file);
    g_viewer.index = BuildHelpIndex(g_viewer.file);
    // The saved places are topic numbers of the previous file and could lie outside the new one.
    g_viewer.history.clear();
    g_viewer.hasTopic = false;

    if (!windows) {
        if (command == HELP_PARTIALKEY) {
            SearchAsText(keyword);
        } else {
            CurrentFrontEnd().ShowHelpText(AllTopicsText().c_str());
        }
        return 1;
    }
    if (command == HELP_PARTIALKEY) {
        // A keyword that leads to one topic opens it; otherwise the list,
        // narrowed by what was given.
        std::vector<size_t> topics =
            keyword.empty() ? std::vector<size_t>{} : TopicsMatching(keyword);
        // A keyword found in the title and two keywords of one topic still opens that topic
        // directly. With no topic or several, the reader gets the list to choose from or to
        // correct the typing.
        if (topics.size() == 1) {
            ShowTopic(topics[0]);
        } else {
            OpenSearch(keyword);
        }
    } else {
        ShowTopic(0);
    }
    ShowInWindow(owner, "Help: " + BaseName(path));
    return 1;
}

}  // namespace

void SetHelpDirectories(std::vector<std::string> directories) {
    g_directories = std::move(directories);
}

bool FindHelpFile(const std::string& name, std::string* path, std::string* error) {
    std::vector<std::string> looked;
    std::string base = BaseName(name);
    // A name with a directory is tried as given first; after that just its last part is looked for
    // in the help directories. "docs/app.hlp" is tried as such and then as "app.hlp" in each of
    // them.
    if (name.find('/') != std::string::npos) {
        if (Exists(name)) {
            *path = name;
            return true;
        }
        // Keeps the slash, "docs/" in that example, which is why the check for repeats below
        // compares with and without one.
        looked.push_back(name.substr(0, name.size() - base.size()));
    }
    for (const std::string& dir : g_directories) {
        // An empty directory gives the bare name, which is looked up in the current directory.
        std::string candidate = dir.empty() || dir.back() == '/' ? dir + base : dir + "/" + base;
        if (Exists(candidate)) {
            *path = candidate;
            return true;
        }
        if (std::find(looked.begin(), looked.end(), dir) == looked.end() &&
            std::find(looked.begin(), looked.end(), dir + "/") == looked.end()) {
            looked.push_back(dir);
        }
    }
    *error = "Cannot find the help file \"" + base + "\"";
    if (looked.empty()) {
        *error += ": no directory to look in.";
        return false;
    }
    *error += ". Looked in: ";
    for (size_t i = 0; i < looked.size(); ++i) {
        *error += (i > 0 ? ", " : "") + looked[i];
    }
    *error += ".";
    return false;
}

bool ViewHelpText(HWND control, HelpTextView* view) {
    // Tells a front-end whether this is the viewer's live text control; for any other window the
    // view is left as it was.
    if (control == 0 || control != g_viewer.text || !IsOurs(control, kHelpTextClass)) {
        return false;
    }
    Screen screen = LayOut();
    HelpTextView out;
    for (const Row& row : screen.rows) {
        HelpRowView r;
        r.text = row.text;
        r.style = row.style;
        for (const Span& span : row.spans) {
            HelpSpanView s;
            s.column = span.column;
            s.length = span.length;
            s.selected = span.selected;
            // Lets a front-end draw links differently from buttons and list entries, which are
            // spans too.
            s.link = span.action == Action::Link;
            r.spans.push_back(s);
        }
        out.rows.push_back(std::move(r));
    }
    out.cursorRow = screen.cursorRow;
    out.cursorColumn = screen.cursorColumn;
    *view = std::move(out);
    return true;
}

}  // namespace platform

platform::HelpRequest platform::detail::lastHelpRequest;

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, LPARAM data) {
    using namespace platform;
    HelpRequest request;
    request.serial = detail::lastHelpRequest.serial + 1;
    request.hwnd = hwnd;
    request.file = helpFile ? helpFile : "";
    request.command = command;
    request.data = data;
    if (command == HELP_PARTIALKEY && data != 0) {
        request.keyword = reinterpret_cast<LPCSTR>(data);
    }
    detail::lastHelpRequest = request;

    switch (command) {
        case HELP_QUIT:
            CloseViewer();
            return 1;
        case HELP_INDEX:
        case HELP_CONTEXT:  // no context numbers in our files: the contents
        case HELP_PARTIALKEY:
            if (request.file.empty()) {
                return 0;
            }
            return Open(hwnd, request.file, command, request.keyword);
        default:
            return 0;
    }
}

// The viewer and the last request go with the window system: the windows
// they name are gone once it is reset.
void platform::detail::ResetHelpViewer() {
    lastHelpRequest = HelpRequest{};
    g_viewer = Viewer{};
}
