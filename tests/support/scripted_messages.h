#pragma once
// A message seam for window tests: records every box and beep, and answers questions from a
// script, so that no test waits for a person. Installed for its lifetime.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/message_seam.h"
#include "tests/support/answer_script.h"

namespace marlquin::testing {

struct ShownBox {
    std::string text;
    Buttons buttons;
    Icon icon;
    std::string title;
    bool owned;           // shown with a parent window
    std::string details;  // the longer text shown on request
};

class ScriptedMessages : public ui::MessageSeam {
public:
    std::vector<ShownBox> boxes;
    int beeps = 0;
    std::deque<Answer> answers;  // consumed by questions; an empty script answers OK or Yes
    std::function<void(const ShownBox&)> onShow;  // runs while the box would be up

    ScriptedMessages() { ui::installMessages(this); }
    ~ScriptedMessages() override { ui::installMessages(nullptr); }
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    Answer show(QWidget* parent, std::string_view text, Buttons buttons, Icon icon,
                std::string_view title) override {
        return showWithDetails(parent, text, {}, buttons, icon, title);
    }
    Answer showWithDetails(QWidget* parent, std::string_view text, std::string_view details, Buttons buttons, Icon icon,
                           std::string_view title) override {
        boxes.push_back({std::string(text), buttons, icon, std::string(title), parent != nullptr, std::string(details)});
        if (onShow) onShow(boxes.back());
        return takeAnswer(answers, buttons);
    }
    void beep() override { ++beeps; }

    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const ShownBox& b : boxes) all.push_back(b.text);
        return all;
    }
};

}  // namespace marlquin::testing
