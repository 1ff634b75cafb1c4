// The front-end's questions as prompt boxes.
#include "platform/frontend/terminal/prompting_frontend.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/frontend/terminal/font_prompt.h"
#include "platform/frontend/terminal/prompt_controller.h"

namespace platform {

// Fills `out` only when button 0, Ok, was chosen; Cancel and Esc (-1) return false and leave it
// untouched.
bool PromptingFrontEnd::AskText(const char* prompt, const char* initial, char* out,
                                size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return false;
    }
    PromptView view = FileNamePrompt(prompt, initial);
    if (RunPrompt(&view) != 0) {
        return false;
    }
    // RunPrompt has written the final state back into `view`, so its input is the text as typed,
    // not `initial`.
    CopyAnswer(view.input, out, outSize);
    return true;
}

int PromptingFrontEnd::RunMessage(const char* caption, UINT type, const char* text,
                                  std::vector<std::string> buttons, int selected) {
    PromptView view = MessagePrompt(caption, type, text, std::move(buttons), selected);
    return RunPrompt(&view);
}

bool PromptingFrontEnd::AskYesNo(const char* question) {
    // No is highlighted first, so Enter pressed at once answers no. Esc gives -1, which is not 0
    // and so means no as well.
    return RunMessage("Question", MB_ICONQUESTION, question, {"&Yes", "&No"}, 1) == 0;
}

bool PromptingFrontEnd::AskRetryCancel(const char* text) {
    // Retry is button 0 and starts highlighted; Cancel (1) and Esc (-1) both return false.
    return RunMessage("File not found", MB_ICONEXCLAMATION, text, {"&Retry", "&Cancel"}, 0) == 0;
}

int16_t PromptingFrontEnd::ShowMessageBox(HWND /*owner*/, const char* text, const char* caption,
                                          UINT type) {
    // A box without Retry has one answer: IDOK is returned even when it was cancelled with Esc.
    if (!OffersRetry(type)) {
        RunMessage(caption, type, text, {"&Ok"}, 0);
        return IDOK;
    }
    return RunMessage(caption, type, text, {"&Retry", "&Cancel"}, 0) == 0 ? IDRETRY : IDCANCEL;
}

bool PromptingFrontEnd::AskFont(CHOOSEFONT* cf) {
    if (cf == nullptr || cf->lpLogFont == nullptr) {
        return false;
    }
    PromptView view = FontPrompt(*cf->lpLogFont);
    return ApplyFontChoice(RunPrompt(&view), cf);
}

}  // namespace platform
