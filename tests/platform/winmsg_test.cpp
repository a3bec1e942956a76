// The window-message layer: procedure chains, handles that no longer exist, destroy messages, re-
// entrant sends, properties, atoms and the placement record.
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <vector>

namespace marlquin::winmsg {
namespace {

// Each procedure writes its name and the message into the log and answers with a mark of its own.
struct Call {
    char proc;
    Hwnd hwnd;
    std::uint32_t uMsg;
};
// Shared by the procedures below, which append on entry, so the order of the log is the order of
// the calls and an outer procedure stands before the one it calls.
std::vector<Call> calls;

LResult baseProc(Hwnd hwnd, std::uint32_t uMsg, WParam, LParam) {
    calls.push_back({'B', hwnd, uMsg});
    return 100;
}

// Must hold what setWindowProc returned before a message reaches filterProc, which passes every
// message on to it.
WndProc replacedByFilter = nullptr;
// Adding one to the answer of the next procedure shows in the result that both ran: 100 from
// baseProc comes back as 101.
LResult filterProc(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam) {
    calls.push_back({'F', hwnd, uMsg});
    return callWindowProc(replacedByFilter, hwnd, uMsg, wParam, lParam) + 1;
}

class WinmsgTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(WinmsgTest, ReplacingTheProcedureReturnsThePreviousOneForTheChain) {
    Hwnd hwnd = createWindow(baseProc);
    ASSERT_NE(hwnd, 0);
    replacedByFilter = setWindowProc(hwnd, filterProc);
    EXPECT_EQ(replacedByFilter, &baseProc);
    EXPECT_EQ(windowProc(hwnd), &filterProc);

    EXPECT_EQ(sendMessage(hwnd, WM_GETMINMAXINFO, 0, 0), 101);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].proc, 'F');
    EXPECT_EQ(calls[1].proc, 'B');

    // Putting the old procedure back takes the filter out of the chain, so the next send answers a
    // plain 100.
    EXPECT_EQ(setWindowProc(hwnd, replacedByFilter), &filterProc);
    EXPECT_EQ(sendMessage(hwnd, 5, 0, 0), 100);
    EXPECT_TRUE(destroyWindow(hwnd));
}

TEST_F(WinmsgTest, AHandleThatNoLongerExistsFailsClearly) {
    Hwnd hwnd = createWindow(baseProc);
    ASSERT_TRUE(destroyWindow(hwnd));
    // Destroying the window has logged a WM_DESTROY; emptied here, the log can show at the end
    // that no call on the dead handle reached the procedure.
    calls.clear();

    EXPECT_FALSE(isWindow(hwnd));
    EXPECT_EQ(sendMessage(hwnd, 5, 0, 0), 0);
    EXPECT_EQ(lastError(), Error::InvalidWindowHandle);
    EXPECT_EQ(setWindowProc(hwnd, filterProc), nullptr);
    EXPECT_FALSE(setProp(hwnd, 7, 1));
    EXPECT_EQ(getProp(hwnd, 7), 0);
    WindowPlacement placement;
    EXPECT_FALSE(getWindowPlacement(hwnd, &placement));
    EXPECT_FALSE(destroyWindow(hwnd));
    EXPECT_TRUE(calls.empty());

    Hwnd next = createWindow(baseProc);
    EXPECT_NE(next, hwnd) << "handles are not reused";
    destroyWindow(next);
}

TEST_F(WinmsgTest, DestroyingSendsTheDestroyMessageThroughTheChainOnce) {
    Hwnd hwnd = createWindow(baseProc);
    replacedByFilter = setWindowProc(hwnd, filterProc);
    ASSERT_TRUE(destroyWindow(hwnd));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].uMsg, WM_DESTROY);
    EXPECT_EQ(calls[0].proc, 'F');
    EXPECT_EQ(calls[1].uMsg, WM_DESTROY);
    EXPECT_EQ(calls[1].proc, 'B');
}

// Sends to the same window from inside its procedure, three deep, and destroys it at the bottom.
LResult nestingProc(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam) {
    // Logged before the nested send, so the entries run from the outermost call inward and
    // WM_DESTROY comes last.
    calls.push_back({'N', hwnd, uMsg});
    // The destroy message sent from below also arrives here and must not nest again.
    if (uMsg != 10) return 0;
    // wParam is the depth: 0, 1 and 2 send on, 3 destroys the window. Each level adds one on the
    // way back, so the outermost send answers 4 although its window is already gone.
    if (wParam < 3) return 1 + sendMessage(hwnd, 10, wParam + 1, 0);
    destroyWindow(hwnd);
    return 1;
}

TEST_F(WinmsgTest, ReentrantSendsNestAndMayDestroyTheWindow) {
    Hwnd hwnd = createWindow(nestingProc);
    EXPECT_EQ(sendMessage(hwnd, 10, 0, 0), 4);
    EXPECT_FALSE(isWindow(hwnd));
    EXPECT_EQ(calls.size(), 5u) << "four sends and the destroy message";
    EXPECT_EQ(calls.back().uMsg, WM_DESTROY);
}

TEST_F(WinmsgTest, PropertiesAreKeptPerWindowAndName) {
    Hwnd a = createWindow(baseProc);
    Hwnd b = createWindow(baseProc);
    EXPECT_TRUE(setProp(a, 0xC123, 11));
    // A second value under the same name replaces the first, and the same name on the other window
    // stays untouched.
    EXPECT_TRUE(setProp(a, 0xC123, 12));
    EXPECT_TRUE(setProp(b, 0xC123, 21));
    EXPECT_TRUE(setProp(a, 5, 13));
    // Zero is refused as a name.
    EXPECT_FALSE(setProp(a, 0, 1));
    EXPECT_EQ(getProp(a, 0xC123), 12);
    EXPECT_EQ(getProp(b, 0xC123), 21);
    EXPECT_EQ(removeProp(a, 0xC123), 12);
    EXPECT_EQ(getProp(a, 0xC123), 0);
    // Removing hands back the value once; after that the property reads as 0, like one never set.
    EXPECT_EQ(removeProp(a, 0xC123), 0);
    EXPECT_EQ(getProp(a, 5), 13);
    destroyWindow(a);
    destroyWindow(b);
}

TEST(Atoms, StringAtomsAreCountedAndCompareWithoutCase) {
    Atom atom = globalAddAtom("4194304Marlquin9437184");
    ASSERT_GE(atom, 0xC000);
    EXPECT_EQ(globalAddAtom("4194304MARLQUIN9437184"), atom);
    EXPECT_EQ(globalAtomCount(atom), 2);
    // Zero means the delete succeeded, including the one that takes the count from 1 to 0; a
    // failed delete answers with the atom itself.
    EXPECT_EQ(globalDeleteAtom(atom), 0);
    EXPECT_EQ(globalAtomCount(atom), 1);
    EXPECT_EQ(globalDeleteAtom(atom), 0);
    EXPECT_EQ(globalAtomCount(atom), 0);
    EXPECT_EQ(globalDeleteAtom(atom), atom) << "deleting an atom that is gone fails";
    EXPECT_NE(globalAddAtom("another"), 0);
}

TEST(Atoms, IntegerAtomsAndBadNames) {
    EXPECT_EQ(globalAddAtom("#36"), 36);
    EXPECT_EQ(globalDeleteAtom(36), 0);
    // 49152 is 0xC000, where the string atoms begin, so it is just past the integer atoms. A
    // leading # with no valid number after it is refused, not taken as a string.
    for (const char* bad : {"", "#0", "#49152", "#12x", "#"}) EXPECT_EQ(globalAddAtom(bad), 0) << bad;
    // 255 characters is the longest name accepted.
    EXPECT_EQ(globalAddAtom(std::string(256, 'a')), 0);
    EXPECT_NE(globalAddAtom(std::string(255, 'a')), 0);
}

// Refuses both ways, so a failure with a valid record can only have come from the host.
class FailingHost : public WindowHost {
public:
    bool readPlacement(WindowPlacement&) override { return false; }
    bool writePlacement(const WindowPlacement&) override { return false; }
};

TEST_F(WinmsgTest, PlacementNeedsTheRecordLengthAndReachesTheHost) {
    Hwnd hwnd = createWindow(baseProc);
    WindowPlacement placement;
    placement.rcNormalPosition = {10, 20, 510, 320};
    EXPECT_TRUE(setWindowPlacement(hwnd, &placement));
    WindowPlacement read;
    ASSERT_TRUE(getWindowPlacement(hwnd, &read));
    EXPECT_EQ(read.rcNormalPosition.right, 510);
    EXPECT_EQ(read.length, 44u);

    // The length is checked on reading as well as on writing: any record passed in must carry 44,
    // which a default-constructed one already does.
    read.length = 40;
    EXPECT_FALSE(getWindowPlacement(hwnd, &read));
    EXPECT_FALSE(setWindowPlacement(hwnd, &read));
    EXPECT_EQ(lastError(), Error::InvalidParameter);
    destroyWindow(hwnd);

    // The window is given only a pointer to the host, so the host is declared first and outlives
    // the window destroyed below.
    FailingHost host;
    Hwnd hosted = createWindow(baseProc, &host);
    EXPECT_EQ(windowHost(hosted), &host);
    EXPECT_FALSE(getWindowPlacement(hosted, &placement));
    EXPECT_FALSE(setWindowPlacement(hosted, &placement));
    destroyWindow(hosted);
}

}  // namespace
}  // namespace marlquin::winmsg
