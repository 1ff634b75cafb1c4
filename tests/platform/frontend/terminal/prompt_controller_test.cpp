// The prompt boxes (the common dialogs, the message box, questions, the font
// dialog) on the grid: what keys and clicks do to them, and that each is
// drawn whole on screens of several sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/font_prompt.h"
#include "platform/frontend/terminal/key_decoder.h"
#include "platform/frontend/terminal/prompt_controller.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "tests/platform/frontend/terminal/decode_keys.h"
#include "tests/support/grid_layout_check.h"
#include "tests/support/scoped_locale.h"

namespace {

using platform::PromptController;
using platform::PromptView;

// Prompt views are built here and then either typed at through a PromptController or drawn on a
// CellGrid. Type sends decoded keys to the controller and reads back whether it is done, its
// result and the text in the field. Keys work with an empty ScreenLayout, but a click needs
// DrawPrompt first, which records where the buttons are. The layout test draws each prompt on
// several screen sizes and leaves the judging to CheckPrompt.
PromptView FileNamePrompt(const std::string& initial) {
    return platform::FileNamePrompt("File to Transmit", initial.c_str());
}

PromptView MessagePrompt() {
    return platform::MessagePrompt(
        "How to Use Windows Help", MB_ICONEXCLAMATION,
        "The Windows directory cannot be found when searching for Windows Help.", {"&Ok"}, 0);
}

// The ampersand marks the letter that picks a button. The last argument is the button selected at
// the start: 1 is No, so a bare Enter does not replace the file.
PromptView QuestionPrompt() {
    return platform::MessagePrompt(
        "Question", MB_ICONQUESTION,
        "/home/user/received/part1.txt already exists.\nDo you want to replace it?",
        {"&Yes", "&No"}, 1);
}

// Keys typed as a terminal sends them; the result and the text typed.
struct Outcome {
    bool done;
    // The index of the button taken, or -1 for Esc. It is also -1 while the prompt is still open,
    // so it means something only together with done.
    int result;
    std::string input;
};

// The layout stays empty because nothing is clicked.
Outcome Type(PromptView view, const std::string& keys) {
    PromptController prompt(view);
    platform::ScreenLayout layout;
    for (const platform::InputEvent& e : terminal_test::DecodeKeys(keys)) {
        // The loop does not stop once the prompt is done: Enter decodes to a key and a char, so
        // the controller still gets the char after the key has closed the prompt.
        prompt.Handle(e, layout);
    }
    return Outcome{prompt.Done(), prompt.Result(), prompt.View().input};
}

TEST(PromptController, FileNameBoxStartsSelectedSoTypingReplaces) {
    // The field starts with "part1.txt" selected. End drops the selection and moves the caret
    // behind the name, so ".bak" is added, whereas typing at once replaces everything. From the
    // field the first Tab reaches the first button and the second reaches Cancel, whose result is
    // its index 1, not the -1 of Esc.
    const struct {
        const char* name;
        std::string keys;
        Outcome expected;
    } cases[] = {
        {"typing replaces the offered name", "part2.txt\r", {true, 0, "part2.txt"}},
        {"Enter takes the offered name", "\r", {true, 0, "part1.txt"}},
        {"End keeps it for editing", "\x1b[F.bak\r", {true, 0, "part1.txt.bak"}},
        {"Home, then typing inserts in front", "\x1b[Hold-\r", {true, 0, "old-part1.txt"}},
        {"Left gives the selection up at the start", "\x1b[Dx\r", {true, 0, "xpart1.txt"}},
        {"Backspace removes the selection",
         "\x7f"
         "a\r",
         {true, 0, "a"}},
        {"after editing Backspace removes one", "\x1b[F\x7f\x7f\r", {true, 0, "part1.t"}},
        {"Esc cancels", "abc\x1b", {true, -1, "abc"}},
        {"Tab to Cancel, Enter", "\t\t\r", {true, 1, "part1.txt"}},
        {"Alt+C is Cancel from the field",
         "\x1b"
         "c",
         {true, 1, "part1.txt"}},
        {"a letter in the field is typed, not a mnemonic", "c", {false, -1, "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Type(FileNamePrompt("part1.txt"), c.keys);
        EXPECT_EQ(o.done, c.expected.done);
        EXPECT_EQ(o.result, c.expected.result);
        EXPECT_EQ(o.input, c.expected.input);
    }
}

// In a UTF-8 locale the caret and the deleting keys step over whole
// characters of a name, and the caret stands where the characters' cells
// end.
TEST(PromptController, EditingStepsOverWholeUtf8Characters) {
    // Where one character ends and the next begins depends on the locale's character type, so the
    // test sets UTF-8 itself and does not rely on the environment.
    ScopedCtypeLocale ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok());
    const std::string name =
        "Gr\xc3\xbc\xc3\x9f"
        "e.txt";  // Grüße.txt
    // In the first case End and five Lefts step back over "e.txt" to just behind the ß, and
    // Backspace then removes both its bytes. In the second, Home and two Rights stop in front of
    // the ü, and Delete removes it whole.
    const struct {
        const char* name;
        std::string keys;
        std::string input;
    } cases[] = {
        {"Backspace removes a two-byte character", "\x1b[F\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x7f",
         "Gr\xc3\xbc"
         "e.txt"},
        {"Delete removes one", "\x1b[H\x1b[C\x1b[C\x1b[3~",
         "Gr\xc3\x9f"
         "e.txt"},
        {"typing after a character keeps it whole", "\x1b[H\x1b[C\x1b[C\x1b[Cx",
         "Gr\xc3\xbcx\xc3\x9f"
         "e.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No Enter is sent; the text is read from the prompt while it is still open.
        EXPECT_EQ(Type(FileNamePrompt(name), c.keys).input, c.input);
    }
    // The caret after "Grü" is in the fourth cell of the field.
    PromptController prompt(FileNamePrompt(name));
    platform::ScreenLayout layout;
    // Home, then three steps over G, r and ü: three cells, but four bytes.
    for (const platform::InputEvent& e : terminal_test::DecodeKeys("\x1b[H\x1b[C\x1b[C\x1b[C")) {
        prompt.Handle(e, layout);
    }
    platform::CellGrid grid(24, 80);
    platform::DrawPrompt(grid, prompt.View(), &layout);
    ASSERT_TRUE(grid.CursorVisible());
    std::string row = grid.RowText(grid.CursorRow());
    size_t at = row.find(name);
    ASSERT_NE(at, std::string::npos) << row;
    // The bytes in front of the name are counted as cells, which holds only while the frame and
    // padding to its left are one-byte characters. The 3 is the three cells of "Grü"; a caret
    // counted in bytes would stand one further right.
    EXPECT_EQ(row.substr(0, at).size() + 3, static_cast<size_t>(grid.CursorCol()));
}

TEST(PromptController, ButtonsByKeysAndMouse) {
    // Yes is 0 and No is 1, and No is selected at first. With two buttons Tab wraps from No to
    // Yes, and Shift+Tab reaches the same button by going back.
    const struct {
        const char* name;
        std::string keys;
        int result;  // -2: still open
    } cases[] = {
        {"Enter on the selected (No)", "\r", 1},
        {"Left, Enter: Yes", "\x1b[D\r", 0},
        {"Tab wraps", "\t\r", 0},
        {"Shift+Tab", "\x1b[Z\r", 0},
        {"a mnemonic", "y", 0},
        {"Alt+mnemonic", "\x1bn", 1},
        {"Esc", "\x1b", -1},
        {"an unknown letter does nothing", "q", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Type(QuestionPrompt(), c.keys);
        // Result is -1 both after Esc and while the prompt is open, so -2 is put in for the open
        // prompt to tell the two apart.
        EXPECT_EQ(o.done ? o.result : -2, c.result);
    }
    // A click on a button, found where the drawing put it.
    platform::CellGrid grid(24, 80);
    platform::ScreenLayout layout;
    PromptController prompt(QuestionPrompt());
    platform::DrawPrompt(grid, prompt.View(), &layout);
    for (const platform::HitRegion& r : layout.regions) {
        // The button is looked up by kind and index in the recorded regions, so the test does not
        // depend on where the box is placed.
        if (r.kind == platform::HitKind::PromptButton && r.index == 0) {
            platform::InputEvent e;
            e.kind = platform::InputKind::Mouse;
            e.mouse = platform::MouseInput{r.rect.top, r.rect.left + 2};
            prompt.Handle(e, layout);
        }
    }
    // Fails as well when the drawing recorded no region for Yes, since no click is sent then.
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(prompt.Result(), 0);
}

TEST(FontPrompt, OffersTheStylesAndPreselectsFromThePaneFont) {
    LOGFONT none{};
    PromptView first = platform::FontPrompt(none);
    EXPECT_EQ(first.selected, -1);  // the first dialog of a run: nothing
    EXPECT_EQ(first.buttons,
              (std::vector<std::string>{"&Normal", "&Bold", "&Italic", "&Underline", "&Cancel"}));
    // Enter with nothing chosen does not choose.
    EXPECT_FALSE(Type(first, "\r").done);

    // Each key is followed all the way round: b takes button 1, ApplyFontChoice writes weight 700,
    // and a new prompt made from that font starts on button 1 again. The four styles exclude one
    // another, so bold is never combined with italic or underline here.
    const struct {
        const char* keys;
        int weight;
        bool italic, underline;
        int preselected;  // what the next dialog starts with
    } cases[] = {
        {"n", 400, false, false, 0},
        {"b", 700, false, false, 1},
        {"i", 400, true, false, 2},
        {"u", 400, false, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Outcome o = Type(first, c.keys);
        // Stops here if no button was taken, because the result would not be a choice to apply.
        ASSERT_TRUE(o.done);
        LOGFONT lf{};
        CHOOSEFONT cf{};
        // CHOOSEFONT only points to the caller's LOGFONT; the choice is written through that
        // pointer.
        cf.lpLogFont = &lf;
        ASSERT_TRUE(platform::ApplyFontChoice(o.result, &cf));
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic != 0, c.italic);
        EXPECT_EQ(lf.lfUnderline != 0, c.underline);
        EXPECT_EQ(lf.lfHeight, 16);
        EXPECT_STREQ(lf.lfFaceName, "Terminal");
        EXPECT_EQ(platform::FontPrompt(lf).selected, c.preselected);
    }
    // Cancel writes nothing.
    LOGFONT kept{};
    // A weight that stands out, so that a write made on cancelling would show.
    kept.lfWeight = 700;
    CHOOSEFONT cf{};
    cf.lpLogFont = &kept;
    // 4 is the place of Cancel behind the four styles, and -1 is the result of Esc; both must be
    // refused.
    EXPECT_FALSE(platform::ApplyFontChoice(4, &cf));
    EXPECT_FALSE(platform::ApplyFontChoice(-1, &cf));
    EXPECT_EQ(kept.lfWeight, 700);
}

// Every prompt the front-end shows, drawn over screens of several sizes:
// its lines whole above the buttons, the buttons apart and inside the box,
// the icon beside the text.
TEST(PromptLayout, EveryPromptOnSeveralScreens) {
    LOGFONT bold{};
    // Gives the font prompt a selected button, so it is drawn with its highlight.
    bold.lfWeight = 700;
    const struct {
        const char* name;
        PromptView view;
    } prompts[] = {
        {"file name", FileNamePrompt("/home/user/a-rather-long-directory-name/part1.txt")},
        {"question", QuestionPrompt()},
        {"message box", MessagePrompt()},
        {"font", platform::FontPrompt(bold)},
    };
    const struct { int rows, cols; } screens[] = {{24, 80}, {30, 100}, {25, 90}, {50, 132}};
    for (const auto& p : prompts) {
        for (const auto& s : screens) {
            // The size is named columns first, as in 80x24, although the table and CellGrid take
            // the rows first.
            SCOPED_TRACE(std::string(p.name) + " on " + std::to_string(s.cols) + "x" +
                         std::to_string(s.rows));
            // A new grid and layout for each pair, so nothing left from an earlier drawing can
            // hide or cause a problem.
            platform::CellGrid grid(s.rows, s.cols);
            platform::ScreenLayout layout;
            platform::DrawPrompt(grid, p.view, &layout);
            // Returns a list of what is wrong, empty when the box is in order, so one failure
            // reports all the problems found together with the drawn screen.
            std::vector<std::string> problems = layout_check::CheckPrompt(grid, layout, p.view);
            EXPECT_TRUE(problems.empty()) << layout_check::Join(problems) << grid.Text();
        }
    }
}

}  // namespace
