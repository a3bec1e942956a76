/*
 * Thins out a stream of captions by holding at most two: the newest, and the last one of the phase
 * before it. offer files a caption and may hand one back at once; otherwise the caller has to wait
 * until due() and call takeDue, since there is no timer here. phaseEnd_ is set only while latest_
 * is, which is why due() looks at latest_ alone.
 */
#include "app/window/caption_pacer.h"

#include <cctype>

namespace marlquin::window {

std::string_view CaptionPacer::phaseOf(std::string_view caption) {
    std::size_t i = 0;
    while (i < caption.size() && caption[i] == ' ') ++i;
    if (i < caption.size() && caption[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < caption.size() && std::isdigit(static_cast<unsigned char>(caption[i]))) ++i;
    // Without a count the caption is its own phase, leading blanks included. The result is a view
    // into the argument and must not outlive it.
    if (i == digits) return caption;
    if (i < caption.size() && caption[i] == '%') ++i;
    if (i == caption.size() || caption[i] != ' ') return caption;  // digits that begin a word
    return caption.substr(i + 1);
}

std::optional<std::string> CaptionPacer::offer(std::string caption, Clock::time_point now) {
    const std::string_view waiting = latest_ ? std::string_view(*latest_) : std::string_view(sent_);
    if (caption == waiting) return std::nullopt;
    // With "90% Reading a" waiting, "0% Sizing a" moves it to phaseEnd_, while "95% Reading a"
    // would simply replace it.
    if (latest_ && phaseOf(*latest_) != phaseOf(caption)) phaseEnd_ = std::move(latest_);
    latest_ = std::move(caption);
    return takeDue(now);
}

std::optional<CaptionPacer::Clock::time_point> CaptionPacer::due() const {
    if (!latest_) return std::nullopt;
    if (!sentAt_) return Clock::time_point{};
    return *sentAt_ + interval_;
}

std::optional<std::string> CaptionPacer::takeDue(Clock::time_point now) {
    const std::optional<Clock::time_point> slot = due();
    if (!slot || now < *slot) return std::nullopt;
    return take(now);
}

void CaptionPacer::sentDirectly(std::string caption, Clock::time_point now) {
    phaseEnd_.reset();
    latest_.reset();
    sent_ = std::move(caption);
    sentAt_ = now;
}

std::string CaptionPacer::take(Clock::time_point now) {
    // The finished phase goes first to keep the order; latest_ then waits for another full
    // interval. One of the two must be set.
    std::optional<std::string>& next = phaseEnd_ ? phaseEnd_ : latest_;
    sent_ = std::move(*next);
    next.reset();
    sentAt_ = now;
    if (latest_ && *latest_ == sent_) latest_.reset();
    return sent_;
}

}  // namespace marlquin::window
