// Events to the state of a prompt box.
#include "platform/frontend/terminal/prompt_controller.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// Turns input events into changes of one prompt's view and, at the end, into a result. Two
// builders fill a PromptView, the controller takes it over, and Handle then sends presses to the
// hit test, key downs to Key, and characters to Type or the button mnemonics. These paths share
// one convention: a selected of -1 is the input field, 0 and up are the buttons. Choose and Cancel
// set done_, after which Handle drops whatever still arrives.
std::vector<std::string> SplitLines(const char* text) {
    std::vector<std::string> lines;
    std::string current;
    for (const char* p = text ? text : ""; *p != '\0'; ++p) {
        if (*p == '\r') {
            continue;
        }
        if (*p == '\n') {
            lines.push_back(current);
            current.clear();
            continue;
        }
        current += *p;
    }
    // The text after the last '\n' is pushed even when empty: "a\n" gives "a" and "", and null
    // gives one empty line.
    lines.push_back(current);
    return lines;
}

}  // namespace

PromptView FileNamePrompt(const char* caption, const char* initial) {
    PromptView view;
    view.caption = caption ? caption : "";
    view.lines = {"File name:"};
    view.hasInput = true;
    view.input = initial ? initial : "";
    view.inputCaret = view.input.size();
    view.inputSelected = !view.input.empty();
    view.buttons = {"&Ok", "&Cancel"};
    view.selected = -1;
    return view;
}

PromptView MessagePrompt(const char* caption, UINT type, const char* text,
                         std::vector<std::string> buttons, int selected) {
    PromptView view;
    view.caption = caption ? caption : "";
    view.icon = MessageBoxIcon(type);
    view.lines = SplitLines(text);
    view.buttons = std::move(buttons);
    view.selected = selected;
    return view;
}

PromptController::PromptController(PromptView view) : view_(std::move(view)) {
    // insert and erase throw when given a position past the end, so the caret must start within
    // the text.
    view_.inputCaret = std::min(view_.inputCaret, view_.input.size());
    if (!view_.hasInput) {
        view_.inputSelected = false;
    }
}

void PromptController::Cancel() {
    done_ = true;
    result_ = -1;
}

void PromptController::Choose(int index) {
    done_ = true;
    result_ = index;
}

void PromptController::Handle(const InputEvent& event, const ScreenLayout& layout) {
    if (done_) {
        return;
    }
    if (event.kind == InputKind::Mouse) {
        if (event.mouse.action != MouseAction::Press || event.mouse.button != 0) {
            return;
        }
        const HitRegion* hit = HitTest(layout, event.mouse.row, event.mouse.col);
        if (hit != nullptr && hit->kind == HitKind::PromptButton) {
            Choose(hit->index);
        }
        return;
    }
    if (event.kind == InputKind::KeyDown) {
        Key(event);
        return;
    }
    int letter = event.code;
    if (event.kind == InputKind::Char && InField()) {
        Type(letter);
        return;
    }
    // A button's mnemonic (with Alt while typing in the field).
    if (letter < 0x80) {
        letter = std::tolower(letter);
    }
    for (size_t i = 0; i < view_.buttons.size(); ++i) {
        // A code of 0 never chooses a button, whatever MnemonicOf returns for it.
        if (MnemonicOf(view_.buttons[i]) == letter && letter != 0) {
            Choose(static_cast<int>(i));
            return;
        }
    }
}

void PromptController::Type(int ch) {
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF) {
        return;  // Enter, Tab, Esc and Backspace come as key downs too
    }
    if (view_.inputSelected) {
        view_.input.clear();
        view_.inputCaret = 0;
        view_.inputSelected = false;
    }
    // At the limit the character is dropped. A selected text is cleared before this test, so even
    // a full field can be typed over.
    if (view_.input.size() < kMaxInput) {
        view_.input.insert(view_.inputCaret++, 1, static_cast<char>(ch));
    }
}

void PromptController::Key(const InputEvent& event) {
    int buttons = static_cast<int>(view_.buttons.size());
    int lowest = view_.hasInput ? -1 : 0;
    bool inField = InField();
    bool wasSelected = view_.inputSelected;
    switch (event.code) {
        case VK_ESCAPE:
            Cancel();
            return;
        case VK_RETURN:
            // With nothing selected (a font dialog with no style yet) Enter
            // waits for a choice.
            if (view_.selected >= 0 || view_.hasInput) {
                Choose(std::max(view_.selected, 0));
            }
            return;
        case VK_TAB: {
            int span = buttons - lowest;
            int step = (event.modifiers & kKeyShift) ? -1 : 1;
            if (span > 0) {
                view_.selected = lowest + ((view_.selected - lowest + step) % span + span) % span;
            }
            return;
        }
        default:
            break;
    }
    if (!inField) {
        if (event.code == VK_LEFT && view_.selected > 0) {
            --view_.selected;
        } else if (event.code == VK_RIGHT && view_.selected + 1 < buttons) {
            ++view_.selected;
        }
        return;
    }
    view_.inputSelected = false;
    switch (event.code) {
        case VK_LEFT:
            view_.inputCaret = wasSelected ? 0 : PreviousCharacter(view_.input, view_.inputCaret);
            break;
        case VK_RIGHT:
            view_.inputCaret = NextCharacter(view_.input, view_.inputCaret);
            break;
        case VK_HOME:
            view_.inputCaret = 0;
            break;
        case VK_END:
            view_.inputCaret = view_.input.size();
            break;
        case VK_BACK:
        case VK_DELETE:
            if (wasSelected) {
                view_.input.clear();
                view_.inputCaret = 0;
            } else if (event.code == VK_BACK && view_.inputCaret > 0) {
                // A whole character goes, never a part of one.
                size_t from = PreviousCharacter(view_.input, view_.inputCaret);
                view_.input.erase(from, view_.inputCaret - from);
                view_.inputCaret = from;
            } else if (event.code == VK_DELETE && view_.inputCaret < view_.input.size()) {
                size_t to = NextCharacter(view_.input, view_.inputCaret);
                view_.input.erase(view_.inputCaret, to - view_.inputCaret);
            }
            break;
        default:
            view_.inputSelected = wasSelected;
            break;
    }
}

}  // namespace platform
