// A front-end that asks its questions in prompt boxes (prompt_controller.h):
// the file name box, yes/no, retry/cancel, the message box and the Font box,
// each run by the front-end's own RunPrompt. The terminal and the desktop
// front-ends both ask this way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/terminal_render.h"

namespace platform {

class PromptingFrontEnd : public FrontEnd {
public:
    bool AskText(const char* prompt, const char* initial, char* out, size_t outSize) override;
    bool AskYesNo(const char* question) override;
    bool AskRetryCancel(const char* text) override;
    bool AskFont(CHOOSEFONT* cf) override;
    int16_t ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    // Text is drawn on the cell grid: a text is as wide as the cells its
    // units take (NextShownUnit: a character of the locale one or two, a
    // control byte its caret form), so an edit control's caret and clicks
    // fall where the text is drawn.
    long TextWidth(HFONT /*font*/, std::string_view text) override {
        return static_cast<long>(ShownWidth(text)) * kCellWidth;
    }

protected:
    // Runs a prompt box until a button is chosen (its index) or it is
    // cancelled (-1); *view gets the final state (the text typed).
    virtual int RunPrompt(PromptView* view) = 0;

private:
    // Runs a box of `text`'s lines under `caption`, with the icon `type`
    // names, and `buttons`, the one at `selected` highlighted first; returns
    // the chosen button's index, -1 when cancelled.
    int RunMessage(const char* caption, UINT type, const char* text,
                   std::vector<std::string> buttons, int selected);
};

}  // namespace platform
