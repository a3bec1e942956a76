#pragma once
// A run changes the window's caption far more often than anyone can read it, and every change
// costs the window manager work of its own: at a low priority it falls minutes behind. The pacer
// passes on at most one caption per interval. What it holds back is sent at the next slot, so the
// caption never stays behind the work; and the last caption of a phase (a caption that differs
// from the next one in more than its leading count, as "1200 Sizing a.obj" from " 0% Reading
// a.obj") has a slot of its own before the phase after it, unless a later phase ends first.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace marlquin::window {

class CaptionPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit CaptionPacer(Clock::duration interval) : interval_(interval) {}

    // A new caption at now: the caption to send now, if the interval since the last one has
    // passed; otherwise it waits for the slot that due() tells.
    std::optional<std::string> offer(std::string caption, Clock::time_point now);
    // When the caption that waits is to be sent (take it with takeDue), if one waits.
    std::optional<Clock::time_point> due() const;
    // The caption to send now, if one waits and its slot has come.
    std::optional<std::string> takeDue(Clock::time_point now);
    // A caption sent at once from elsewhere: what waits is dropped.
    void sentDirectly(std::string caption, Clock::time_point now);

    // The caption less its leading count (" 42% ", "1200 "), which names the phase.
    static std::string_view phaseOf(std::string_view caption);

private:
    std::string take(Clock::time_point now);

    Clock::duration interval_;
    std::string sent_;                          // the caption the window shows
    std::optional<Clock::time_point> sentAt_;   // when it was sent; never: the first one goes at once
    std::optional<std::string> phaseEnd_;       // the last caption of a finished phase, not yet sent
    std::optional<std::string> latest_;         // the newest caption, not yet sent
};

}  // namespace marlquin::window
