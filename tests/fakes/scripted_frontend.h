// A front-end for tests: answers the questions from scripts and records what
// the window system showed.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/frontend/frontend.h"
#include "tests/fakes/installed_fake.h"

class ScriptedFrontEnd : public InstalledFake<platform::FrontEnd, platform::SetFrontEnd> {
public:
    // Answers for AskText, in order; an empty deque answers "cancel".
    std::deque<std::string> textAnswers;
    std::deque<bool> yesNoAnswers;
    std::deque<bool> retryAnswers;
    // Runs when a retry/cancel question has been asked, before it is
    // answered (the user fixing things in the meantime).
    std::function<void()> beforeRetryAnswer;

    std::vector<std::string> prompts;  // every question asked, in order
    std::vector<std::string> titles;   // every title set
    std::string appended;              // text appended at the end of an edit control
    std::vector<std::string> diagnostics;
    std::vector<std::string> helpTexts;                // what the help viewer handed over as text
    std::vector<platform::TransferProgress> progress;  // every progress report

    void TextInserted(HWND, size_t, const char* text, size_t len, bool atEnd) override {
        if (atEnd) {
            appended.append(text, len);
        }
    }
    void ProgressChanged(const platform::TransferProgress& p) override { progress.push_back(p); }
    void TitleChanged(HWND, const char* title) override { titles.push_back(title); }
    bool AskText(const char* prompt, const char* initial, char* out, size_t outSize) override {
        prompts.push_back(std::string("text: ") + prompt + " [" + initial + "]");
        if (textAnswers.empty()) {
            return false;
        }
        std::string answer = textAnswers.front();
        textAnswers.pop_front();
        std::strncpy(out, answer.c_str(), outSize - 1);
        out[outSize - 1] = '\0';
        return true;
    }
    bool AskYesNo(const char* question) override {
        prompts.push_back(std::string("yesno: ") + question);
        return NextAnswer(yesNoAnswers);
    }
    bool AskRetryCancel(const char* text) override {
        prompts.push_back(std::string("retry: ") + text);
        if (beforeRetryAnswer) {
            beforeRetryAnswer();
        }
        return NextAnswer(retryAnswers);
    }
    void Diagnostic(const char* text) override { diagnostics.push_back(text); }

    // Whether it stands for a front-end that draws on a screen (and shows
    // dialogs) or for the console's log.
    bool screen = false;
    bool CanShowDialogs() override { return screen; }
    void ShowHelpText(const char* text) override { helpTexts.push_back(text); }

private:
    // The next scripted answer to a yes/no kind of question; none left is
    // the cancel.
    static bool NextAnswer(std::deque<bool>& answers) {
        if (answers.empty()) {
            return false;
        }
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
