#pragma once
// How the test stand-ins answer a question from a script of answers: a box with only OK gets OK
// and takes none; once the script is used up, every question is answered OK or Yes.
#include <deque>

#include "run/user_interface.h"

namespace marlquin::testing {

inline Answer takeAnswer(std::deque<Answer>& script, Buttons buttons) {
    if (buttons == Buttons::OK) return Answer::OK;
    if (!script.empty()) {
        Answer a = script.front();
        script.pop_front();
        return a;
    }
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::OK;
}

}  // namespace marlquin::testing
