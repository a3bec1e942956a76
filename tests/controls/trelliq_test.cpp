// The Trelliq size control: each limit's rounding, its answer to WM_GETMINMAXINFO, the corrections
// it writes when hooked, its numbered errors, and the window given back its procedure when it
// unhooks.
#include "controls/trelliq.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/controls/control_test_support.h"

namespace marlquin::controls {
namespace {

using testing::TestWindow;
using winmsg::MinMaxInfo;
using winmsg::WM_GETMINMAXINFO;

// A run-time form with a Trelliq whose public hwnd is the test window.
class TrelliqTest : public ::testing::Test {
protected:
    ContainerForm form;
    TestWindow window;
    // Declared last and so destroyed first, which lets a control that is still hooked release the
    // window while it exists.
    std::unique_ptr<Trelliq> control;

    void SetUp() override {
        // Set before the control is initialised, because the default maximums come from the
        // screen: 1280 by 1024 pixels at 15 twips each.
        form.screen = {15.0f, 15.0f, 1280 * 15.0, 1024 * 15.0};
        form.addMember("hwnd", [this](MemberArgs) { return std::intptr_t{window.hwnd}; });
        window.setRestored(100, 50, 400, 300);
        control = std::make_unique<Trelliq>(form.siteFor("Trelliq1"));
        control->InitProperties();
    }

    MinMaxInfo ask() {
        MinMaxInfo info{};
        // Sample values that the control must leave alone. The tracking sizes start at zero, so
        // limits found there afterwards were filled in by whoever answered.
        info.ptMaxSize = {1290, 1034};
        info.ptMaxPosition = {-5, -5};
        winmsg::sendMessage(window.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<winmsg::LParam>(&info));
        return info;
    }
};

void expectError(std::int32_t number, const std::string& description, const std::function<void()>& call) {
    testing::expectControlError(number, "marlquin.Trelliq", description, call);
}

// Holds one limit's setter and its two getters as member pointers, so a single test body can write
// twips, check the pixels kept and check the twips read back.
struct ConversionCase {
    float twipsPerPixel;
    void (Trelliq::*write)(std::int32_t);
    std::int32_t (Trelliq::*pixels)() const;
    std::int32_t (Trelliq::*twips)() const;
    std::int32_t written;
    std::int32_t storedPixels;
    std::int32_t readTwips;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.written << " twips at " << c.twipsPerPixel; }

class TrelliqConversionTest : public TrelliqTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(TrelliqConversionTest, EachLimitKeepsItsOwnRounding) {
    const ConversionCase& c = GetParam();
    // Sets both axes, so that a case holds for width and height limits alike.
    form.screen.twipsPerPixelX = form.screen.twipsPerPixelY = c.twipsPerPixel;
    ((*control).*c.write)(c.written);
    EXPECT_EQ(((*control).*c.pixels)(), c.storedPixels);
    EXPECT_EQ(((*control).*c.twips)(), c.readTwips);
}

const float kAt110Dpi = 1440.0f / 110.0f;  // 13.0909..., rounded 13

// The numbers show three ways of rounding. WidthMin divides exactly, adds a half and rounds to
// even: 4905 / 15 + 0.5 = 327.5 gives 328, while 326.5 gives 326. HeightMin drops the fraction of
// the quotient before adding the half: 4305 / 12 = 358.75 becomes 358, and 358.5 rounds to 358.
// The maximums just drop the fraction: 11534 / 15 = 768.9 gives 768. Reading multiplies back, so
// 328 pixels read as 4920 twips and not as the 4905 written.
INSTANTIATE_TEST_SUITE_P(
    Conversions, TrelliqConversionTest,
    ::testing::Values(
        // at 15: WidthMin adds a half pixel before rounding, halves to even
        ConversionCase{15, &Trelliq::setWidthMin, &Trelliq::widthMinPixels, &Trelliq::WidthMin, 4905, 328, 4920},
        ConversionCase{15, &Trelliq::setWidthMin, &Trelliq::widthMinPixels, &Trelliq::WidthMin, 4890, 326, 4890},
        ConversionCase{15, &Trelliq::setHeightMin, &Trelliq::heightMinPixels, &Trelliq::HeightMin, 4305, 288, 4320},
        ConversionCase{15, &Trelliq::setWidthMax, &Trelliq::widthMaxPixels, &Trelliq::WidthMax, 4910, 327, 4905},
        ConversionCase{15, &Trelliq::setHeightMax, &Trelliq::heightMaxPixels, &Trelliq::HeightMax, 11534, 768, 11520},
        // at 12 (120 dpi)
        ConversionCase{12, &Trelliq::setWidthMin, &Trelliq::widthMinPixels, &Trelliq::WidthMin, 4905, 409, 4908},
        ConversionCase{12, &Trelliq::setHeightMin, &Trelliq::heightMinPixels, &Trelliq::HeightMin, 4305, 358, 4296},
        ConversionCase{12, &Trelliq::setWidthMax, &Trelliq::widthMaxPixels, &Trelliq::WidthMax, 4910, 409, 4908},
        // at a fraction: the minimum width divides by it, the others by its rounded value
        ConversionCase{kAt110Dpi, &Trelliq::setWidthMin, &Trelliq::widthMinPixels, &Trelliq::WidthMin, 4905, 375, 4909},
        ConversionCase{kAt110Dpi, &Trelliq::setWidthMax, &Trelliq::widthMaxPixels, &Trelliq::WidthMax, 4910, 377, 4935},
        ConversionCase{kAt110Dpi, &Trelliq::setHeightMin, &Trelliq::heightMinPixels, &Trelliq::HeightMin, 4305, 332, 4346},
        ConversionCase{kAt110Dpi, &Trelliq::setHeightMax, &Trelliq::heightMaxPixels, &Trelliq::HeightMax, 4305, 331, 4333}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(TrelliqTest, AConversionBeyond32BitsIsAnOverflowError) {
    // The minimum width divides by the 0.001 itself, and INT32_MAX / 0.001 is about 2.1 million
    // million, beyond 32 bits. The maximum width divides by the scale rounded to a whole number,
    // here 0, so the same setting gives a different error.
    form.screen.twipsPerPixelX = 0.001f;
    expectError(6, "Overflow", [&] { control->setWidthMin(INT32_MAX); });
    expectError(11, "Division by zero", [&] { control->setWidthMax(100); });
}

struct ApplyCase {
    const char* what;
    std::int32_t width, height;
    std::int32_t widthMin, widthMax, heightMin, heightMax;
    std::int32_t expectedWidth, expectedHeight;
    int writes;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.what; }

class TrelliqApplyTest : public TrelliqTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(TrelliqApplyTest, HookingCorrectsTheRestoredSizeInOneWriteWithTheTopLeftKept) {
    const ApplyCase& c = GetParam();
    window.setRestored(100, 50, c.width, c.height);
    PropertyBag bag;
    // The bag holds pixels, so this sets the limits without any twip conversion. The default of -1
    // occurs in no case, so a limit of 0 is stored as well.
    bag.WriteProperty("WidthMin", c.widthMin, -1);
    bag.WriteProperty("WidthMax", c.widthMax, -1);
    bag.WriteProperty("HeightMin", c.heightMin, -1);
    bag.WriteProperty("HeightMax", c.heightMax, -1);
    control->ReadProperties(bag);
    control->Hook(window.hwnd);
    // One write even when both sides are wrong: in the case named both, 300 by 900 becomes 326 by
    // 768 in a single step.
    EXPECT_EQ(window.placementWrites, c.writes);
    EXPECT_EQ(window.placement.rcNormalPosition.left, 100);
    EXPECT_EQ(window.placement.rcNormalPosition.top, 50);
    EXPECT_EQ(window.width(), c.expectedWidth);
    EXPECT_EQ(window.height(), c.expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TrelliqApplyTest,
    ::testing::Values(ApplyCase{"narrowed", 500, 300, 0, 400, 0, 1000, 400, 300, 1},
                      ApplyCase{"widened", 300, 300, 326, 1000, 0, 1000, 326, 300, 1},
                      ApplyCase{"both", 300, 900, 326, 1000, 286, 768, 326, 768, 1},
                      ApplyCase{"lowered", 400, 200, 0, 1000, 286, 768, 400, 286, 1},
                      ApplyCase{"inside", 400, 300, 326, 1000, 286, 768, 400, 300, 0},
                      // a maximum below the minimum wins: it is tested first
                      ApplyCase{"crossed", 500, 300, 450, 400, 0, 1000, 400, 300, 1}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(TrelliqTest, TheAnswerToWmGetMinMaxInfoIsTheLimitsAndStopsThere) {
    control->setWidthMin(4890);
    control->setHeightMin(4290);
    control->setHeightMax(11520);
    control->Hook(window.hwnd);
    // Hooking itself asks the window for its tracking sizes, so that message has to be cleared
    // before the next check can mean anything.
    window.seen.clear();
    MinMaxInfo info = ask();
    EXPECT_EQ(info.ptMinTrackSize.x, 326);
    EXPECT_EQ(info.ptMinTrackSize.y, 286);
    // No maximum width was set, so the screen's 1280 pixels apply.
    EXPECT_EQ(info.ptMaxTrackSize.x, 1280);
    EXPECT_EQ(info.ptMaxTrackSize.y, 768);
    EXPECT_EQ(info.ptMaxSize.x, 1290) << "the maximised size passes through";
    EXPECT_EQ(info.ptMaxPosition.y, -5);
    EXPECT_TRUE(window.seen.empty()) << "the window's own procedure never sees it";

    EXPECT_EQ(winmsg::sendMessage(window.hwnd, 5, 0, 0), window.answer);
    EXPECT_EQ(window.seenCount(5), 1) << "other messages go straight on";
    // The inner Hookmere calls back directly and traps a single message, which is why message 5
    // above went past the control.
    EXPECT_EQ(control->hookmere().MessageMethod(), kDirectCall);
    EXPECT_EQ(control->hookmere().MsgTrapCount(), 1);
}

TEST_F(TrelliqTest, TheWindowsOwnTrackingSizesNarrowTheLimitsWhenItAnswers) {
    window.minTrack = {350, 120};
    window.maxTrack = {900, 2000};
    control->setWidthMin(4890);
    // At each limit the stricter value wins: minimum width 350 over 326, minimum height 120 over
    // 0, maximum width 900 over 1280, but maximum height 1024 over the window's 2000.
    control->Hook(window.hwnd);
    EXPECT_EQ(control->widthMinPixels(), 350);
    EXPECT_EQ(control->heightMinPixels(), 120);
    EXPECT_EQ(control->widthMaxPixels(), 900);
    EXPECT_EQ(control->heightMaxPixels(), 1024);

    TestWindow silent;
    // Without an answer the window's 600 by 600 must not be taken over, so the defaults stay.
    silent.answersMinMax = false;
    silent.minTrack = {600, 600};
    Trelliq other(form.siteFor("Trelliq2"));
    other.InitProperties();
    other.Hook(silent.hwnd);
    EXPECT_EQ(other.widthMinPixels(), 0);
    EXPECT_EQ(other.widthMaxPixels(), 1280);
}

TEST_F(TrelliqTest, WritingALimitWhileHookedCorrectsTheWindowAtOnce) {
    window.setRestored(100, 50, 300, 300);
    control->Hook(window.hwnd);
    // 300 by 300 lies within the default limits, so hooking writes nothing. Each of the two
    // changes below then costs one write: 4905 twips raise the width to 328 pixels, and 3000 twips
    // cut the height to 200.
    EXPECT_EQ(window.placementWrites, 0);
    control->setWidthMin(4905);
    EXPECT_EQ(window.width(), 328);
    control->setHeightMax(3000);
    EXPECT_EQ(window.height(), 200);
    EXPECT_EQ(window.placementWrites, 2);
    EXPECT_EQ(form.changedProperties, (std::vector<std::string>{"Trelliq1.WidthMin", "Trelliq1.HeightMax"}));
}

TEST_F(TrelliqTest, PlacementFailuresAreTheNumberedErrors) {
    window.failRead = true;
    expectError(static_cast<std::int32_t>(0x800403EA), "GetWindowPlacement call FAILED in control Trelliq1 !",
                [&] { control->Hook(window.hwnd); });
    window.failRead = false;
    window.failWrite = true;
    window.setRestored(0, 0, 100, 100);
    // No new Hook call is made: after the failed one the control still corrects this window. The
    // 100 pixels of width are below the new 326, so a write is needed, and it fails.
    expectError(static_cast<std::int32_t>(0x800403E9), "SetWindowPlacement call FAILED in control Trelliq1 !",
                [&] { control->setWidthMin(4890); });
}

TEST_F(TrelliqTest, FixedToTheParentWindowItHooksThatAndRefusesHookAndUnHook) {
    control->setActivateMethod(kParentWindow);
    EXPECT_EQ(control->HookedWnd(), window.hwnd);
    // The property on the window holds the inner Hookmere and not the Trelliq itself.
    EXPECT_EQ(ControlFromWindow(window.hwnd), &control->hookmere());
    expectError(static_cast<std::int32_t>(0x800403EB),
                "Cannot Hook Trelliq control Trelliq1 to window '" + std::to_string(window.hwnd) +
                    "' because it is fixed to the Parent Window.",
                [&] { control->Hook(window.hwnd); });
    expectError(static_cast<std::int32_t>(0x800403EC),
                "Cannot UnHook Trelliq control Trelliq1 because it is fixed to the Parent Window.",
                [&] { control->UnHook(); });
    // Both refusals leave the existing hook in place; changing the activation method is what
    // releases it.
    EXPECT_EQ(control->HookedWnd(), window.hwnd);

    control->setActivateMethod(kHookMethod);
    EXPECT_EQ(control->HookedWnd(), 0);
    EXPECT_FALSE(control->hookmere().subclassing());
}

TEST_F(TrelliqTest, HookMethodAfterHookUnhooks) {
    winmsg::WndProc own = winmsg::windowProc(window.hwnd);
    control->Hook(window.hwnd);
    // This is already the current method, yet setting it again still drops the hook made by hand.
    control->setActivateMethod(kHookMethod);
    EXPECT_EQ(control->HookedWnd(), 0);
    EXPECT_EQ(winmsg::windowProc(window.hwnd), own);
    window.seen.clear();
    ask();
    EXPECT_EQ(window.seenCount(WM_GETMINMAXINFO), 1) << "the window answers for itself again";
}

TEST_F(TrelliqTest, AContainerWithoutAWindowHandleGivesItsErrorAndHooksNothing) {
    // The parent's window can no longer be looked up, so the container's own error comes through
    // to the caller instead of one of the control's numbered errors.
    form.removeMember("hwnd");
    try {
        control->setActivateMethod(kParentWindow);
        ADD_FAILURE() << "no error";
    } catch (const ControlError& e) {
        EXPECT_EQ(e.number(), kErrNoSuchMember);
    }
    EXPECT_EQ(control->HookedWnd(), 0);
}

TEST_F(TrelliqTest, StoredLimitsAreWrittenOnlyWhereTheyDifferFromTheDefaults) {
    PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_TRUE(bag.values().empty());

    control->setWidthMin(4890);
    control->setHeightMin(4290);
    control->setHeightMax(1024 * 15);  // the screen's height: the default
    control->WriteProperties(bag);
    // Stored in pixels: 4290 twips are 286 and 4890 are 326. The maximum height of 15360 twips
    // comes to 1024 pixels, equal to the default, and is left out; reading takes it from the
    // screen again.
    EXPECT_EQ(bag.values(), (std::map<std::string, std::int32_t, std::less<>>{{"HeightMin", 286}, {"WidthMin", 326}}));

    Trelliq read(form.siteFor("Trelliq2"));
    read.ReadProperties(bag);
    EXPECT_EQ(read.heightMaxPixels(), 1024);
    EXPECT_EQ(read.widthMaxPixels(), 1280);
    EXPECT_EQ(read.WidthMin(), 4890);
    EXPECT_EQ(read.HookedWnd(), 0);
}

TEST_F(TrelliqTest, StoredParentWindowHooksAtTheFirstReadingOnly) {
    PropertyBag bag;
    bag.WriteProperty("ActivateMethod", kParentWindow, kHookMethod);
    bag.WriteProperty("WidthMin", 450, 0);
    Trelliq read(form.siteFor("Trelliq2"));
    read.ReadProperties(bag);
    EXPECT_EQ(read.HookedWnd(), window.hwnd);
    // The stored 450 are pixels and exceed the window's 400, so hooking during the read widens it
    // at once.
    EXPECT_EQ(window.width(), 450);

    TestWindow other;
    form.addMember("hwnd", [&](MemberArgs) { return std::intptr_t{other.hwnd}; });
    // The form now names another window, but a second read must not move the hook; the control
    // keeps the one from the first.
    read.ReadProperties(bag);
    EXPECT_EQ(read.HookedWnd(), window.hwnd);
}

TEST_F(TrelliqTest, ADestroyedWindowIsUnhookedAndReleasingTheControlAfterwardsIsSafe) {
    control->Hook(window.hwnd);
    window.destroy();
    EXPECT_FALSE(control->hookmere().subclassing());
    // The inner Hookmere lets go as the window is destroyed, but the Trelliq keeps the old handle.
    // HookedWnd alone therefore does not tell whether a hook is active.
    EXPECT_EQ(control->HookedWnd(), window.hwnd) << "kept until the next unhook";
    control->UnHook();
    EXPECT_EQ(control->HookedWnd(), 0);
}

TEST_F(TrelliqTest, ReleasingAHookedControlGivesTheWindowBackItsProcedure) {
    winmsg::WndProc own = winmsg::windowProc(window.hwnd);
    control->Hook(window.hwnd);
    EXPECT_NE(winmsg::windowProc(window.hwnd), own);
    control.reset();
    EXPECT_EQ(winmsg::windowProc(window.hwnd), own);
    EXPECT_EQ(ControlFromWindow(window.hwnd), nullptr);
}

TEST_F(TrelliqTest, HookingAWindowThatIsGoneKeepsTheLimits) {
    control->setWidthMin(4890);
    // The handle is stale when Hook runs, so reading the placement fails. The limits must stay as
    // they were set, 326 and the default 1280, and no subclass may be left behind.
    window.destroy();
    expectError(static_cast<std::int32_t>(0x800403EA), "GetWindowPlacement call FAILED in control Trelliq1 !",
                [&] { control->Hook(window.hwnd); });
    EXPECT_EQ(control->widthMinPixels(), 326);
    EXPECT_EQ(control->widthMaxPixels(), 1280);
    EXPECT_FALSE(control->hookmere().subclassing());
}

}  // namespace
}  // namespace marlquin::controls
