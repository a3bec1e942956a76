// A caption set at once (a run's end: the program's own title) is the caption shown from then on:
// whatever the pacer held back before it, the last caption of a phase included, is never sent
// after it.
#include "app/window/caption_pacer.h"

#include <gtest/gtest.h>

namespace marlquin::window {
namespace {

using namespace std::chrono_literals;

struct HeldBack {
    const char* what;
    std::vector<std::string> offered;  // 1 ms apart, after a first caption sent at once
};

void PrintTo(const HeldBack& c, std::ostream* out) { *out << c.what; }

class CaptionSetDirectly : public ::testing::TestWithParam<HeldBack> {};

TEST_P(CaptionSetDirectly, DropsAllThatWaits) {
    CaptionPacer pacer(34ms);
    const CaptionPacer::Clock::time_point t0{};
    ASSERT_EQ(pacer.offer("1 Sizing a.obj - Marlquin", t0), "1 Sizing a.obj - Marlquin");
    auto now = t0;
    for (const std::string& caption : GetParam().offered) EXPECT_EQ(pacer.offer(caption, now += 1ms), std::nullopt) << caption;
    ASSERT_NE(pacer.due(), std::nullopt);
    pacer.sentDirectly("Marlquin", now += 1ms);
    EXPECT_EQ(pacer.due(), std::nullopt);
    EXPECT_EQ(pacer.takeDue(now + 1s), std::nullopt);
    // The next run's first caption comes at once, alone, and nothing stale after it.
    EXPECT_EQ(pacer.offer(" 0% Reading b.obj - Marlquin", now + 2s), " 0% Reading b.obj - Marlquin");
    EXPECT_EQ(pacer.due(), std::nullopt);
    EXPECT_EQ(pacer.takeDue(now + 3s), std::nullopt);
    // Within the interval after it, the newest waits for its slot, and only it comes then.
    EXPECT_EQ(pacer.offer(" 1% Reading b.obj - Marlquin", now + 2s + 1ms), std::nullopt);
    EXPECT_EQ(pacer.takeDue(now + 2s + 34ms), " 1% Reading b.obj - Marlquin");
    EXPECT_EQ(pacer.takeDue(now + 4s), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Waiting, CaptionSetDirectly,
    ::testing::Values(HeldBack{"the newest caption of the phase", {"755 Sizing a.obj - Marlquin"}},
                      HeldBack{"the last caption of a phase and the newest of the next",
                               {"755 Sizing a.obj - Marlquin", " 0% Reading a.obj - Marlquin", " 99% Reading a.obj - Marlquin"}},
                      HeldBack{"the last caption of two phases", {"755 Sizing a.obj - Marlquin", " 0% Reading a.obj - Marlquin",
                                                                  " 1% Writing a.inc - Marlquin"}}));

}  // namespace
}  // namespace marlquin::window
