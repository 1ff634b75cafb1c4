// Checks of a drawn dialog or prompt box on the terminal's cell grid: every
// control shows its whole text, no control's text overwrites another
// control or a group's frame, and everything lies inside its box. Each
// returns the problems found, one line each (empty when the layout is
// sound), so a failing test prints what overlaps what.
#pragma once

#include <string>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace layout_check {

// Both ends are inclusive: "rows 2-4" means three rows.
inline std::string Describe(const platform::CellRect& r) {
    return "rows " + std::to_string(r.top) + "-" + std::to_string(r.bottom) + " cols " +
           std::to_string(r.left) + "-" + std::to_string(r.right);
}

inline bool Overlap(const platform::CellRect& a, const platform::CellRect& b) {
    return !a.Intersect(b).Empty();
}

// Whether `inner` lies wholly within `outer`.
inline bool Within(const platform::CellRect& inner, const platform::CellRect& outer) {
    // Clipping `inner` to `outer` must take nothing away, so all four edges have to come back
    // unchanged.
    platform::CellRect both = inner.Intersect(outer);
    return both.top == inner.top && both.left == inner.left && both.bottom == inner.bottom &&
           both.right == inner.right;
}

// Columns serve directly as offsets into the row's text, and the right one is included: 3 to 7
// gives five characters. Columns outside the row, or an empty span, give "" instead of an
// exception from substr, so a misplaced control shows up as a text mismatch.
inline std::string TextAt(const platform::CellGrid& grid, const platform::CellRect& r) {
    std::string row = grid.RowText(r.top);
    if (r.left < 0 || r.right >= static_cast<int>(row.size()) || r.right < r.left) {
        return "";
    }
    return row.substr(static_cast<size_t>(r.left), static_cast<size_t>(r.right - r.left + 1));
}

// A range test: it holds as long as the line glyphs' codes lie together between these two
// constants.
inline bool IsLine(char32_t glyph) {
    return glyph >= platform::kGlyphHLine && glyph <= platform::kGlyphTeeRight;
}

// A drawn item kept for the overlap checks; the name goes into the messages.
struct Drawn {
    std::string name;
    platform::CellRect rect;
};

// A dialog drawn by RenderScreen into `grid` with `layout`.
inline std::vector<std::string> CheckDialog(const platform::CellGrid& grid,
                                            const platform::ScreenLayout& layout, HWND dialog) {
    // The first pass checks each child by itself and collects its rectangle. The overlap checks
    // come afterwards, because they need every rectangle collected, whatever order the children
    // come in.
    std::vector<std::string> problems;
    platform::WindowView d;
    if (!platform::ViewWindow(dialog, &d)) {
        return {"no dialog"};
    }
    platform::CellRect client = platform::PixelsToCells(d.clientRect);
    std::vector<Drawn> texts;
    std::vector<Drawn> frames;
    for (HWND h : platform::ChildWindows(dialog)) {
        platform::WindowView v;
        platform::ViewWindow(h, &v);
        std::string label = platform::StripMnemonic(v.text);
        platform::CellRect cells = platform::PixelsToCells(v.windowRect);
        // The low four bits of the style hold the control's kind; the mask drops the flags above
        // them. The same value means different things for a BUTTON and a STATIC, so it is read
        // together with the class name.
        UINT type = static_cast<UINT>(v.style & 0x0F);
        bool button = v.className == "BUTTON";
        if (button && type == BS_GROUPBOX) {
            // Group boxes are kept apart from the texts: other controls rightly lie inside them,
            // so only their edges may not be touched.
            frames.push_back({label, cells});
            // The frame is whole but for its title.
            for (int r = cells.top; r <= cells.bottom; ++r) {
                for (int c = cells.left; c <= cells.right; ++c) {
                    bool border =
                        r == cells.top || r == cells.bottom || c == cells.left || c == cells.right;
                    // The title starts one column after the corner: "Port" in a group at column 10
                    // takes columns 11 to 14, and the corner itself must still be a line glyph.
                    bool title = r == cells.top && c > cells.left &&
                                 c <= cells.left + static_cast<int>(label.size());
                    if (border && !title && !IsLine(grid.At(r, c).glyph)) {
                        problems.push_back("frame of " + label + " broken at row " +
                                           std::to_string(r) + " col " + std::to_string(c));
                    }
                }
            }
            platform::CellRect title{cells.top, cells.left + 1, cells.top,
                                     cells.left + static_cast<int>(label.size())};
            // An untitled group gives a span whose right end lies before its left; TextAt returns
            // "" for it, which equals the empty label.
            if (TextAt(grid, title) != label) {
                problems.push_back("group title " + label + " reads '" + TextAt(grid, title) + "'");
            }
            if (!Within(cells, client)) {
                problems.push_back("group " + label + " leaves the dialog (" + Describe(cells) +
                                   ")");
            }
            continue;
        }
        // From here on the rectangle comes from the layout the renderer recorded, not from the
        // window's pixels, so the checks follow what was really drawn. If several regions match,
        // the last one counts.
        const platform::HitRegion* region = nullptr;
        for (const platform::HitRegion& r : layout.regions) {
            if (r.hwnd == h && r.kind == platform::HitKind::Control) {
                region = &r;
            }
        }
        if (region == nullptr) {
            problems.push_back(label + " is not drawn");
            // Without a region there is no rectangle for the remaining checks.
            continue;
        }
        platform::CellRect rect = region->rect;
        if (v.className == "STATIC" && type == SS_ICON) {
            // The picture is looked up by the icon of the dialog's owner window, not by anything
            // in the static control.
            const platform::IconTemplate* icon = platform::IconResource([&] {
                platform::WindowView owner;
                platform::ViewWindow(d.owner, &owner);
                return owner.icon;
            }());
            if (icon == nullptr) {
                problems.push_back("the icon has no picture");
                continue;
            }
            for (int16_t i = 0; i < icon->rowCount; ++i) {
                std::string want = icon->rows[i];
                // The end column is inclusive, hence the -1: a row of five characters at column 2
                // ends at column 6.
                platform::CellRect line{rect.top + i, rect.left, rect.top + i,
                                        rect.left + static_cast<int>(want.size()) - 1};
                // Matching text is not enough: a row that reads right on the grid but runs past
                // the control's own rectangle is also reported as cut.
                if (line.top > rect.bottom || line.right > rect.right ||
                    TextAt(grid, line) != want) {
                    problems.push_back("icon row " + std::to_string(i) + " cut: '" +
                                       TextAt(grid, line) + "'");
                }
            }
            // The picture joins the texts, so a label running into it is found below.
            texts.push_back({"icon", rect});
            continue;
        }
        std::string want = label;
        if (button && type == BS_AUTORADIOBUTTON) {
            want = (v.checkState ? "(*) " : "( ) ") + label;
        } else if (button) {
            // Push buttons may be drawn wide, "[ OK ]", or tight, "[OK]". The drawn start picks
            // the form, and the whole text must then match it.
            want = TextAt(grid, rect).rfind("[ ", 0) == 0 ? "[ " + label + " ]" : "[" + label + "]";
        }
        // The comparison is exact, so the rectangle must be as wide as the text: a cut label and a
        // stray neighbouring character both fail.
        if (TextAt(grid, rect) != want) {
            problems.push_back(label + " reads '" + TextAt(grid, rect) + "', not '" + want + "'");
        }
        if (!Within(rect, client)) {
            problems.push_back(label + " leaves the dialog (" + Describe(rect) + ")");
        }
        texts.push_back({label, rect});
    }
    // Starting at i + 1 takes each pair once and never compares a text with itself.
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            if (Overlap(texts[i].rect, texts[j].rect)) {
                problems.push_back(texts[i].name + " overlaps " + texts[j].name);
            }
        }
        for (const Drawn& f : frames) {
            const platform::CellRect& r = f.rect;
            // Four strips one cell thick stand for the border. A control inside the group touches
            // none of them, while one reaching into the top row is caught even where the title
            // stands.
            platform::CellRect edges[] = {{r.top, r.left, r.top, r.right},
                                          {r.bottom, r.left, r.bottom, r.right},
                                          {r.top, r.left, r.bottom, r.left},
                                          {r.top, r.right, r.bottom, r.right}};
            for (const platform::CellRect& e : edges) {
                if (Overlap(texts[i].rect, e)) {
                    problems.push_back(texts[i].name + " overwrites the frame of " + f.name);
                    // A text over a corner touches two strips; one report for each frame is
                    // enough.
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        for (size_t j = i + 1; j < frames.size(); ++j) {
            // Whole rectangles are compared here, so a group lying inside another is reported as
            // well.
            if (Overlap(frames[i].rect, frames[j].rect)) {
                problems.push_back("frames of " + frames[i].name + " and " + frames[j].name +
                                   " overlap");
            }
        }
    }
    return problems;
}

// A prompt box drawn by DrawPrompt over `grid` with `layout`.
inline std::vector<std::string> CheckPrompt(const platform::CellGrid& grid,
                                            const platform::ScreenLayout& layout,
                                            const platform::PromptView& prompt) {
    std::vector<std::string> problems;
    const platform::HitRegion* box = nullptr;
    std::vector<Drawn> buttons;
    for (const platform::HitRegion& r : layout.regions) {
        // The prompt is no real window, so its box is the window region with handle 0.
        if (r.kind == platform::HitKind::Window && r.hwnd == 0) {
            box = &r;
        }
        if (r.kind == platform::HitKind::PromptButton) {
            // The region's index selects the button's label in the prompt, so a region paired with
            // the wrong button shows as a text mismatch. Only the wide form is accepted here.
            std::string want =
                "[ " + platform::StripMnemonic(prompt.buttons[static_cast<size_t>(r.index)]) + " ]";
            if (TextAt(grid, r.rect) != want) {
                problems.push_back("button reads '" + TextAt(grid, r.rect) + "', not '" + want +
                                   "'");
            }
            buttons.push_back({want, r.rect});
        }
    }
    if (box == nullptr) {
        // Every later check measures against the box, so without it this is the only problem
        // returned, and button mismatches found so far are dropped.
        return {"no prompt box"};
    }
    // One cell is taken off each side for the border: a box on rows 5 to 12 leaves rows 6 to 11.
    platform::CellRect inside{box->rect.top + 1, box->rect.left + 1, box->rect.bottom - 1,
                              box->rect.right - 1};
    // The loop above walks the drawn regions, so a button that got no region is noticed only by
    // this count.
    if (buttons.size() != prompt.buttons.size()) {
        problems.push_back(std::to_string(buttons.size()) + " of " +
                           std::to_string(prompt.buttons.size()) + " buttons drawn");
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (!Within(buttons[i].rect, inside)) {
            problems.push_back(buttons[i].name + " leaves the box");
        }
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            if (Overlap(buttons[i].rect, buttons[j].rect)) {
                problems.push_back(buttons[i].name + " overlaps " + buttons[j].name);
            }
        }
    }
    // Every line of text stands whole, on a row of its own above the buttons.
    int buttonRow = buttons.empty() ? inside.bottom + 1 : buttons.front().rect.top;
    // With no buttons the search runs through the last inside row. A line may stand at any column,
    // which allows for indentation and the icon, but a line split over two rows is not found. An
    // empty line matches any row.
    for (const std::string& line : prompt.lines) {
        bool whole = false;
        for (int r = inside.top; r < buttonRow; ++r) {
            std::string row = TextAt(grid, platform::CellRect{r, inside.left, r, inside.right});
            if (row.find(line) != std::string::npos) {
                whole = true;
            }
        }
        if (!whole) {
            problems.push_back("line '" + line + "' is not shown whole above the buttons");
        }
    }
    if (!prompt.icon.empty()) {
        // The icon is looked for only in the top inside row, in parentheses: "!" must appear as
        // "(!)".
        std::string first =
            TextAt(grid, platform::CellRect{inside.top, inside.left, inside.top, inside.right});
        if (first.find("(" + prompt.icon + ")") == std::string::npos) {
            // The other branch wants the icon left of the first line's text. If that text is not
            // in this row, find gives npos, larger than any offset, and nothing more is reported.
            // An empty first line is left out because it would be found at offset 0, ahead of
            // nearly any icon.
            problems.push_back("the icon is not drawn");
        } else if (!prompt.lines.empty() && !prompt.lines[0].empty() &&
                   first.find("(" + prompt.icon + ")") > first.find(prompt.lines[0])) {
            problems.push_back("the icon overwrites the first line");
        }
    }
    return problems;
}

// No problems give an empty string, so a test can compare the result with "" and have the whole
// list printed on failure.
inline std::string Join(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& p : problems) {
        out += p + "\n";
    }
    return out;
}

}  // namespace layout_check
