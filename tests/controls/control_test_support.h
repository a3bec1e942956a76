#pragma once
// For the control tests: a window of the message layer whose base procedure logs every message it
// sees, with what the window looked like then, and answers WM_GETMINMAXINFO with tracking sizes
// of the test's choosing (placement writes are counted); and the check of a control error.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/atomizer.h"
#include "controls/control_framework.h"
#include "platform/winmsg.h"

namespace marlquin::testing {

struct SeenMessage {
    winmsg::Hwnd hwnd;
    std::uint32_t uMsg;
    bool subclassed;  // the window's procedure was not its base one
    bool hadProperty; // it carried the controls' property
};

class TestWindow : public winmsg::WindowHost {
public:
    std::vector<SeenMessage> seen;
    winmsg::LResult answer = 7;  // to everything but WM_GETMINMAXINFO
    bool answersMinMax = true;
    winmsg::Point minTrack{0, 0};
    winmsg::Point maxTrack{100000, 100000};
    winmsg::WindowPlacement placement;
    int placementWrites = 0;
    bool failRead = false;
    bool failWrite = false;

    TestWindow() : hwnd(winmsg::createWindow(baseProc, this)) { windows()[hwnd] = this; }
    ~TestWindow() override {
        destroy();
        windows().erase(hwnd);
    }
    void destroy() {
        if (winmsg::isWindow(hwnd)) winmsg::destroyWindow(hwnd);
    }
    void setRestored(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
        placement.rcNormalPosition = {left, top, left + width, top + height};
    }
    std::int32_t width() const { return placement.rcNormalPosition.right - placement.rcNormalPosition.left; }
    std::int32_t height() const { return placement.rcNormalPosition.bottom - placement.rcNormalPosition.top; }
    int seenCount(std::uint32_t uMsg) const {
        int n = 0;
        for (const SeenMessage& m : seen) n += m.uMsg == uMsg;
        return n;
    }

    bool readPlacement(winmsg::WindowPlacement& out) override {
        if (failRead) return false;
        out = placement;
        return true;
    }
    bool writePlacement(const winmsg::WindowPlacement& in) override {
        if (failWrite) return false;
        ++placementWrites;
        placement = in;
        return true;
    }

    const winmsg::Hwnd hwnd;

private:
    static std::map<winmsg::Hwnd, TestWindow*>& windows() {
        static std::map<winmsg::Hwnd, TestWindow*> all;
        return all;
    }
    static winmsg::LResult baseProc(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam, winmsg::LParam lParam) {
        TestWindow* w = windows().at(hwnd);
        w->seen.push_back({hwnd, uMsg, winmsg::windowProc(hwnd) != &baseProc,
                           winmsg::getProp(hwnd, controls::Atomizer::instance().atom()) != 0});
        if (uMsg != winmsg::WM_GETMINMAXINFO) return w->answer;
        if (!w->answersMinMax || lParam == 0) return 1;
        auto* info = reinterpret_cast<winmsg::MinMaxInfo*>(lParam);
        info->ptMinTrackSize = w->minTrack;
        info->ptMaxTrackSize = w->maxTrack;
        return 0;
    }
};

// The call fails with the control error of that number and source (and description, unless "").
inline void expectControlError(std::int32_t number, const std::string& source, const std::string& description,
                               const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error " << number;
    } catch (const controls::ControlError& e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), source);
        if (!description.empty()) {
            EXPECT_EQ(e.description(), description);
        }
    }
}

}  // namespace marlquin::testing
