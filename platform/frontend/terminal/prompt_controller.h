// A modal prompt box (file name, yes/no, retry/cancel, message box, font)
// driven by key and mouse events, without a terminal: the front-end draws
// View() with DrawPrompt and feeds the events; tests do the same on a grid.
//
// Keys: Tab and Shift+Tab move between the input field and the buttons,
// Left/Right move between buttons (in the field: the caret), Enter chooses
// the selected button (the first one from the field), Esc cancels, a
// button's mnemonic chooses it (with Alt while in the field). The field
// starts with its whole text selected: typing replaces it, an arrow, Home or
// End gives the selection up, Backspace or Delete removes it.
// Mouse: a press on a button chooses it.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "platform/frontend/terminal/key_decoder.h"
#include "platform/frontend/terminal/terminal_render.h"

namespace platform {

// The file name prompt (Open, Save As) under `caption`, offering `initial`
// selected, with Ok and Cancel; the field is where typing goes.
PromptView FileNamePrompt(const char* caption, const char* initial);
// A message box or question under `caption`: the icon `type` asks for,
// `text` a line per '\n' (CRs dropped), `buttons` with the one at `selected`
// highlighted first.
PromptView MessagePrompt(const char* caption, UINT type, const char* text,
                         std::vector<std::string> buttons, int selected);

class PromptController {
public:
    explicit PromptController(PromptView view);

    const PromptView& View() const { return view_; }
    // Applies one event; `layout` is where the last drawing put the buttons.
    void Handle(const InputEvent& event, const ScreenLayout& layout);
    // Ends the prompt as cancelled (a signal, the terminal gone).
    void Cancel();
    bool Done() const { return done_; }
    // The chosen button's index, -1 when cancelled.
    int Result() const { return result_; }

    // The longest text the field takes.
    static constexpr size_t kMaxInput = 4095;

private:
    void Key(const InputEvent& event);
    void Type(int ch);
    void Choose(int index);
    bool InField() const { return view_.hasInput && view_.selected < 0; }

    PromptView view_;
    bool done_ = false;
    int result_ = -1;
};

}  // namespace platform
