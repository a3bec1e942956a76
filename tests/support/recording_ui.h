#pragma once
// A user-interface stand-in for tests: records every call, answers questions from a script, and
// can run an action at a given progress call (to cancel, or to change files under a reader).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "mesh/job.h"
#include "tests/support/answer_script.h"

namespace marlquin::testing {

struct Message {
    std::string text;
    Buttons buttons;
    Icon icon;
    std::string title;
    std::string file;  // of a warning: where it comes from
    int32_t line = 0;
};

class RecordingUI : public UserInterface {
public:
    std::vector<Message> messages;
    std::vector<std::string> captions;
    std::vector<std::pair<int32_t, int32_t>> progress;  // lngDone, lngOf
    std::vector<std::string> summaries;  // "file: summary" of each file read
    int beeps = 0;
    int clears = 0;
    int eventServings = 0;  // serveEvents calls and progressFile calls
    // serveEventsWhileWorking calls, kept apart: they come as the threads' timing has them
    int servingsWhileWorking = 0;
    // The calls that shape a window, in order: "busy", "idle pointer", "idle controls",
    // "idle window", "caption TEXT", "beep", "box TEXT", "clear".
    std::vector<std::string> windowSteps;
    std::deque<Answer> answers;  // consumed by questions; an empty script answers OK or Yes
    std::function<void()> onServeEvents;  // runs at every yield, e.g. to set Cancelled
    std::function<void()> onServeWhileWorking;

    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override {
        messages.push_back({std::string(text), buttons, icon, std::string(title), {}, 0});
        windowSteps.push_back("box " + std::string(text));
        return takeAnswer(answers, buttons);
    }
    void warning(std::string_view text, Place place) override {
        message(text, Buttons::OK, Icon::None, kProgramTitle);
        messages.back().file = place.file;
        messages.back().line = place.line;
    }
    void readingSummary(std::string_view summary, std::string_view file) override {
        summaries.push_back(std::string(file) + ": " + std::string(summary));
    }
    void beep() override {
        ++beeps;
        windowSteps.emplace_back("beep");
    }
    void setCaption(std::string_view caption) override {
        captions.emplace_back(caption);
        windowSteps.push_back("caption " + std::string(caption));
    }
    void clearDrawing() override {
        ++clears;
        windowSteps.emplace_back("clear");
    }
    void busyChanged(BusyStep step) override {
        constexpr const char* kNames[] = {"busy", "idle pointer", "idle controls", "idle window"};
        windowSteps.emplace_back(kNames[static_cast<int>(step)]);
    }
    void progressFile(int32_t lngDone, int32_t lngOf) override {
        progress.emplace_back(lngDone, lngOf);
        serveEvents();
    }
    void serveEvents() override {
        ++eventServings;
        if (onServeEvents) onServeEvents();
    }
    void serveEventsWhileWorking() override {
        ++servingsWhileWorking;
        if (onServeWhileWorking) onServeWhileWorking();
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const Message& m : messages) all.push_back(m.text);
        return all;
    }
};

// A store, a run state and a recording user interface, wired into a Job.
struct JobFixture {
    MeshStore store;
    RunState run;
    RecordingUI ui;
    Job job{store, run, ui};
};

}  // namespace marlquin::testing
