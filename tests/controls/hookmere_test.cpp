// The Hookmere control: which messages its trap list hands to the container and which go on, its
// properties and their errors, and how it unhooks when the window or the control goes.
#include "controls/hookmere.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/controls/control_test_support.h"

namespace marlquin::controls {
namespace {

using testing::TestWindow;
using winmsg::sendMessage;
using winmsg::WM_GETMINMAXINFO;

// A form at run time with one Hookmere; reached by the event or by the form's WindowProc.
class HookmereTest : public ::testing::Test {
protected:
    ContainerForm form;
    std::unique_ptr<Hookmere> control;
    TestWindow window;
    std::vector<std::uint32_t> reached;  // messages that reached the container
    std::optional<std::int32_t> eventResult;  // what the event handler sets Result to

    void SetUp() override {
        control = std::make_unique<Hookmere>(form.siteFor("Hookmere1"));
        control->InitProperties();
        control->WindowProc = [this](winmsg::Hwnd, std::uint32_t uMsg, winmsg::WParam, winmsg::LParam,
                                     std::int32_t& Result) {
            // Result arrives as -1, which is not zero, so a handler that leaves it alone lets the
            // message through.
            EXPECT_EQ(Result, -1);
            reached.push_back(uMsg);
            if (eventResult) Result = *eventResult;
        };
    }
};

// An empty trap list means no filter at all. Once 36, the number of WM_GETMINMAXINFO, is listed,
// message 5 no longer reaches the container but still reaches the window, so its count there is 2,
// one from each half.
TEST_F(HookmereTest, AnEmptyTrapListHandsOverEveryMessageAndOneTrapOnlyItsOwn) {
    control->SubClass(window.hwnd);
    ASSERT_TRUE(control->subclassing());
    sendMessage(window.hwnd, 5, 0, 0);
    sendMessage(window.hwnd, WM_GETMINMAXINFO, 0, 0);
    EXPECT_EQ(reached, (std::vector<std::uint32_t>{5, WM_GETMINMAXINFO}));

    reached.clear();
    control->AddMsgTrap(36);
    sendMessage(window.hwnd, 5, 0, 0);
    sendMessage(window.hwnd, 36, 0, 0);
    EXPECT_EQ(reached, (std::vector<std::uint32_t>{36}));
    EXPECT_EQ(window.seenCount(5), 2) << "every message goes on to the previous procedure";
}

struct ResultCase {
    std::int32_t result;
    bool passedOn;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << "Result " << c.result; }

class HookmereResultTest : public HookmereTest, public ::testing::WithParamInterface<ResultCase> {};

// The container decides only whether a message goes on; it never chooses the return value.
TEST_P(HookmereResultTest, OnlyAResultOfZeroSwallowsTheMessage) {
    // Both rounds use one control and one window, so the second calls SubClass on a window this
    // control already holds.
    for (std::int16_t method : {kUseEvent, kDirectCall}) {
        SCOPED_TRACE(method);
        // Both ways of answering are ready in both rounds; the single entry in reached shows that
        // the method in force picks just one.
        form.addMember("WindowProc", [this](MemberArgs args) {
            EXPECT_EQ(args.size(), 4u);
            reached.push_back(static_cast<std::uint32_t>(args[1]));
            return std::intptr_t{GetParam().result};
        });
        eventResult = GetParam().result;
        control->setMessageMethod(method);
        control->SubClass(window.hwnd);
        // Drops the first round's message, which would otherwise spoil the count of message 5 in
        // the second.
        window.seen.clear();
        reached.clear();
        EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), GetParam().passedOn ? window.answer : 0);
        EXPECT_EQ(reached.size(), 1u);
        EXPECT_EQ(window.seenCount(5), GetParam().passedOn ? 1 : 0);
    }
}

// The names use the index because a test name may not hold a minus sign. With values on both sides
// of zero, a check for positive or for -1 alone would fail.
INSTANTIATE_TEST_SUITE_P(Results, HookmereResultTest,
                         ::testing::Values(ResultCase{-1, true}, ResultCase{0, false}, ResultCase{1, true},
                                           ResultCase{12345, true}, ResultCase{INT32_MIN, true}),
                         [](const auto& param) { return "Result" + std::to_string(param.index); });

TEST_F(HookmereTest, AnEventHandlerThatLeavesResultAloneLetsTheMessageGoOn) {
    control->WindowProc = [this](winmsg::Hwnd, std::uint32_t uMsg, winmsg::WParam, winmsg::LParam, std::int32_t&) {
        reached.push_back(uMsg);
    };
    control->SubClass(window.hwnd);
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer);
    EXPECT_EQ(window.seenCount(5), 1);
}

TEST_F(HookmereTest, DirectCallHandsTheFourValuesToTheContainersFunction) {
    std::vector<std::intptr_t> got;
    form.addMember("WindowProc", [&](MemberArgs args) {
        got.assign(args.begin(), args.end());
        return std::intptr_t{0};
    });
    control->setMessageMethod(kDirectCall);
    control->SubClass(window.hwnd);
    EXPECT_EQ(sendMessage(window.hwnd, 36, 11, 22), 0);
    EXPECT_EQ(got, (std::vector<std::intptr_t>{window.hwnd, 36, 11, 22}));
    EXPECT_TRUE(reached.empty()) << "no event in direct-call mode";
}

// A container that fails in any way is ignored: the message goes on as if it had not answered.
TEST_F(HookmereTest, ErrorsOfTheContainerAreIgnored) {
    control->setMessageMethod(kDirectCall);
    control->SubClass(window.hwnd);
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer) << "no WindowProc on the form";

    form.addMember("WindowProc", [](MemberArgs) -> std::intptr_t { raiseError(5, "Form1"); });
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer) << "a failing WindowProc";

    // This replaces the failing member. The low 32 bits of 1 << 40 are all zero, so an answer cut
    // down to 32 bits would read as 0 and swallow the message; it has to be rejected as a whole.
    form.addMember("WindowProc", [](MemberArgs) { return std::intptr_t{1} << 40; });
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer) << "an answer beyond 32 bits";

    control->setMessageMethod(kUseEvent);
    control->WindowProc = [](winmsg::Hwnd, std::uint32_t, winmsg::WParam, winmsg::LParam, std::int32_t&) {
        throw ControlError(13, "Form1", "Type mismatch");
    };
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer) << "a failing event handler";
    EXPECT_EQ(window.seenCount(5), 4);
}

TEST_F(HookmereTest, TrapListEditing) {
    for (std::int32_t m : {5, 6, 7}) control->AddMsgTrap(m);
    // Removal closes the gap: 5, 6, 7 becomes 6, 7 and the later indexes move down by one.
    control->RemoveMsgTrap(0);
    EXPECT_EQ(control->MsgTrapCount(), 2);
    EXPECT_EQ(control->MsgTrap(0), 6);
    EXPECT_EQ(control->MsgTrap(1), 7);
    control->setMsgTrap(1, 9);
    EXPECT_EQ(control->MsgTrap(1), 9);
    control->AddMsgTrap(6);
    EXPECT_EQ(control->MsgTrapCount(), 3) << "duplicates are allowed";
    control->ClearMsgTraps();
    EXPECT_EQ(control->MsgTrapCount(), 0);
}

void expectError(std::int32_t number, const std::function<void()>& call) {
    testing::expectControlError(number, "marlquin.Hookmere", "", call);
}

TEST_F(HookmereTest, PropertyErrorsCarryTheirNumbers) {
    expectError(381, [&] { control->MsgTrap(0); });
    expectError(381, [&] { control->RemoveMsgTrap(0); });
    control->AddMsgTrap(5);
    // With one trap the only valid index is 0, and these are its two neighbours.
    for (std::int32_t bad : {-1, 1}) {
        expectError(381, [&] { control->MsgTrap(bad); });
        expectError(381, [&] { control->setMsgTrap(bad, 1); });
        expectError(381, [&] { control->RemoveMsgTrap(bad); });
    }
    // The count can be read but not set: the error is 393 while the form runs and 382 once it is
    // in design mode.
    expectError(393, [&] { control->setMsgTrapCount(4); });
    EXPECT_EQ(control->MsgTrapCount(), 1);
    // 40000 does not fit a signed 16-bit value, which ends at 32767, so it overflows; 7 fits and
    // is kept although it names neither method.
    expectError(6, [&] { control->setMessageMethod(40000); });
    control->setMessageMethod(7);
    EXPECT_EQ(control->MessageMethod(), 7) << "any 16-bit value is taken";

    // Turns the same form into one being designed. Index 0 is valid here, so the 382 comes from
    // the mode and not from the range.
    form.userMode = false;
    expectError(382, [&] { control->setMsgTrapCount(4); });
    expectError(382, [&] { control->setMsgTrap(0, 6); });
    EXPECT_EQ(control->MsgTrap(0), 5);
}

TEST_F(HookmereTest, SubclassingASecondWindowEndsTheFirst) {
    TestWindow second;
    control->SubClass(window.hwnd);
    // No UnSubClass is needed first: a control holds one window at a time and lets go of the old
    // one itself.
    control->SubClass(second.hwnd);
    EXPECT_EQ(control->SubclassedWnd(), second.hwnd);
    sendMessage(window.hwnd, 5, 0, 0);
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_FALSE(window.seen[0].subclassed);
    EXPECT_FALSE(window.seen[0].hadProperty);
    sendMessage(second.hwnd, 6, 0, 0);
    EXPECT_EQ(reached, (std::vector<std::uint32_t>{6}));
}

TEST_F(HookmereTest, ASecondHookmereOnTheSameWindowStaysIdle) {
    control->SubClass(window.hwnd);
    Hookmere second(form.siteFor("Hookmere2"));
    second.InitProperties();
    int secondReached = 0;
    second.WindowProc = [&](winmsg::Hwnd, std::uint32_t, winmsg::WParam, winmsg::LParam, std::int32_t&) {
        ++secondReached;
    };
    // The window is already taken, which raises no error: the call returns and the second control
    // stays unhooked.
    second.SubClass(window.hwnd);
    EXPECT_FALSE(second.subclassing());
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer);
    EXPECT_EQ(reached.size(), 1u);
    EXPECT_EQ(secondReached, 0);
    control->UnSubClass();
    second.SubClass(window.hwnd);
    EXPECT_TRUE(second.subclassing()) << "free again once the first has gone";
}

TEST_F(HookmereTest, DestroyingTheWindowUnhooksBeforeTheDestroyMessageArrives) {
    control->SubClass(window.hwnd);
    // The control lets go first and WM_DESTROY arrives afterwards, so the window sees that message
    // with the hook and its property already gone.
    window.destroy();
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].uMsg, winmsg::WM_DESTROY);
    EXPECT_FALSE(window.seen[0].subclassed);
    EXPECT_FALSE(window.seen[0].hadProperty);
    EXPECT_TRUE(reached.empty()) << "the destroy message never reaches the container";
    EXPECT_FALSE(control->subclassing());
    control->UnSubClass();  // idle: nothing to do
}

TEST_F(HookmereTest, CallWndProcReachesThePreviousProcedureOnlyWhileSubclassing) {
    EXPECT_EQ(control->CallWndProc(window.hwnd, 5, 0, 0), -1);
    EXPECT_TRUE(window.seen.empty());
    control->SubClass(window.hwnd);
    EXPECT_EQ(control->CallWndProc(window.hwnd, 5, 0, 0), window.answer);
    EXPECT_EQ(window.seen.size(), 1u);
    // CallWndProc goes round the container, although the empty trap list would hand over this
    // message if it were sent. Without a subclass there is no previous procedure to call, hence
    // the -1 above.
    EXPECT_TRUE(reached.empty());
}

TEST_F(HookmereTest, ReleasingTheControlUnhooksTheWindow) {
    control->SubClass(window.hwnd);
    control.reset();
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer);
    EXPECT_FALSE(window.seen.back().subclassed);
    EXPECT_FALSE(window.seen.back().hadProperty);
}

TEST_F(HookmereTest, AWindowThatIsGoneLeavesTheControlIdle) {
    window.destroy();
    control->SubClass(window.hwnd);
    EXPECT_FALSE(control->subclassing());
    EXPECT_EQ(control->SubclassedWnd(), 0);
}

TEST_F(HookmereTest, ThePropertyNamedByTheAtomHoldsTheControl) {
    control->SubClass(window.hwnd);
    EXPECT_EQ(ControlFromWindow(window.hwnd), control.get());
    EXPECT_EQ(winmsg::windowProc(window.hwnd), &SubClassWndProc);
    // String atoms start at 0xC000, so the top bit of the 16-bit number is set and widening it
    // with its sign gives a negative value: 0xC001 becomes -16383, and cutting that back to 16
    // bits gives 0xC001 again.
    std::int32_t value = Atomizer::instance().Value();
    EXPECT_LT(value, 0) << "a string atom, sign-extended";
    EXPECT_EQ(static_cast<winmsg::Atom>(value), Atomizer::instance().atom());
    EXPECT_EQ(winmsg::globalAtomCount(Atomizer::instance().atom()), 1);
}

TEST_F(HookmereTest, StoredPropertiesDifferingFromTheirDefaults) {
    PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_TRUE(bag.values().empty());
    control->setMessageMethod(kDirectCall);
    // The bag receives the number of traps but not the message 36 itself. Adding a trap is also
    // not reported as a property change, unlike setting the method.
    control->AddMsgTrap(36);
    control->WriteProperties(bag);
    EXPECT_EQ(bag.values(), (std::map<std::string, std::int32_t, std::less<>>{{"MessageMethod", 0}, {"MsgTrapCount", 1}}));
    EXPECT_EQ(form.changedProperties, std::vector<std::string>{"Hookmere1.MessageMethod"});

    // A stored count without traps added at run time matches nothing: every message goes past.
    Hookmere read(form.siteFor("Hookmere2"));
    read.ReadProperties(bag);
    EXPECT_EQ(read.MessageMethod(), kDirectCall);
    EXPECT_EQ(read.MsgTrapCount(), 1);
    // Answers 0, so a message handed over by mistake would be swallowed and the sender would not
    // get the window's answer.
    form.addMember("WindowProc", [this](MemberArgs args) {
        reached.push_back(static_cast<std::uint32_t>(args[1]));
        return std::intptr_t{0};
    });
    read.SubClass(window.hwnd);
    EXPECT_EQ(sendMessage(window.hwnd, 5, 0, 0), window.answer);
    // Message 0 is tried too, because a trap slot filled with zero would match it.
    sendMessage(window.hwnd, 0, 0, 0);
    EXPECT_TRUE(reached.empty());
    EXPECT_EQ(window.seen.size(), 2u);
}

}  // namespace
}  // namespace marlquin::controls
