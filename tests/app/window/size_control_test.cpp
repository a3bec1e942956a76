// The window size control on real Qt windows through the window bridge: the main window's
// Trelliq1, and a size control on a plain window of its own.
#include <QtTest>
#include <memory>

#include "ui/window_bridge.h"
#include "app/window/main_window.h"
#include "controls/trelliq.h"
#include "tests/support/scripted_messages.h"

using namespace marlquin;
using marlquin::testing::ScriptedMessages;
using window::frmMarlquinmain;

namespace {

// Checks the size control against real Qt windows, where a window handle and messages pass through
// the bridge to the control and its limits come back as Qt's minimum and maximum sizes. MainRig
// shows the main window with the control it hooks at load; PlainRig shows a bare window and a
// control that a test hooks itself. The limits apply to the outer size, while Qt's resize and
// limits leave the frame out, so the two helpers here convert between them. The later tests follow
// the handle through closing, destroying and showing a window again.
QSize frameOf(const QWidget& w) { return w.frameGeometry().size() - w.geometry().size(); }
QSize outerSize(const QWidget& w) { return w.frameGeometry().size(); }

// The store and the run state are declared before the window, which is built from them and so is
// destroyed before they are.
struct MainRig {
    ScriptedMessages messages;
    MeshStore store;
    RunState run;
    std::unique_ptr<frmMarlquinmain> window = std::make_unique<frmMarlquinmain>(store, run);

    MainRig() {
        window->show();
        // Waits until the window is on the screen, since the frame's size may not be known before
        // that and the outer sizes depend on it.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};

// A plain top-level window whose container form offers its handle.
struct PlainRig {
    // Members are destroyed in reverse order: the control first, then the window, then the form
    // whose site the control was given.
    controls::ContainerForm form;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::unique_ptr<controls::Trelliq> trelliq;

    PlainRig() {
        window->resize(500, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The control can ask its container for hwnd by name. The handle is looked up at each
        // call, not stored, so it belongs to the window as it is then.
        form.addMember("hwnd", [this](controls::MemberArgs) { return std::intptr_t{ui::windowHandle(*window)}; });
        controls::PropertyBag stored;
        // These limits work out as pixels, 300 by 200 up to 640 by 480, unlike the main window's
        // control, whose limits are in twips.
        stored.WriteProperty("WidthMin", 300, 0);
        stored.WriteProperty("HeightMin", 200, 0);
        stored.WriteProperty("WidthMax", 640, 0);
        stored.WriteProperty("HeightMax", 480, 0);
        trelliq = std::make_unique<controls::Trelliq>(form.siteFor("Trelliq1"));
        trelliq->ReadProperties(stored);
    }
};

}  // namespace

class SizeControlTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowIsHookedAtLoad() {
        MainRig rig;
        controls::Trelliq& t = rig.window->Trelliq1();
        QCOMPARE(t.HookedWnd(), ui::windowHandle(*rig.window));
        QVERIFY(t.hookmere().subclassing());
        QCOMPARE(t.WidthMin(), 4890);
        QCOMPARE(t.HeightMin(), 4290);
        // The limit is in twips, so the pixel height is multiplied by 15; a height of 1080 would
        // give 16200.
        QCOMPARE(t.HeightMax(), rig.window->screen()->availableGeometry().height() * 15);  // the screen's height
        QCOMPARE(outerSize(*rig.window), QSize(326, 286));
    }

    void resizingThroughQtEndsInsideTheLimits_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("outer");
        QTest::newRow("too small") << QSize(100, 100) << QSize(326, 286);
        QTest::newRow("too narrow") << QSize(200, 500) << QSize(326, 500);
        // The limit depends on the screen the test runs on, so the row asks for 500 pixels more
        // than is available and expects exactly the available height.
        const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
        QTest::newRow("too high") << QSize(500, available + 500) << QSize(500, available);
        QTest::newRow("inside") << QSize(700, 600) << QSize(700, 600);
    }
    void resizingThroughQtEndsInsideTheLimits() {
        QFETCH(QSize, asked);
        QFETCH(QSize, outer);
        MainRig rig;
        // The rows give outer sizes but resize takes the size without the frame, so the frame is
        // subtracted first.
        rig.window->resize(asked - frameOf(*rig.window));
        QTRY_COMPARE(outerSize(*rig.window), outer);
    }

    void writingALimitWhileHookedCorrectsTheWindowAtOnce() {
        MainRig rig;
        const int left = rig.window->frameGeometry().left();
        rig.window->Trelliq1().setWidthMin(6000);  // 400 pixels at 15 twips a pixel
        QCOMPARE(outerSize(*rig.window).width(), 400);
        // The window grows to the right: the correction changes its width and leaves its left edge
        // in place.
        QCOMPARE(rig.window->frameGeometry().left(), left);
        QCOMPARE(rig.window->minimumWidth() + frameOf(*rig.window).width(), 400);
        rig.window->Trelliq1().setHeightMin(4500);  // 300 pixels
        QCOMPARE(outerSize(*rig.window).height(), 300);
        // With the maximum equal to the minimum, both 4500 twips, the height is fixed at 300
        // pixels.
        rig.window->Trelliq1().setHeightMax(4500);
        QCOMPARE(rig.window->maximumHeight() + frameOf(*rig.window).height(), 300);
    }

    void closingTheMainWindowUnhooksIt() {
        MainRig rig;
        const winmsg::Hwnd hwnd = ui::windowHandle(*rig.window);
        rig.window->close();
        // Closing ends the handle although the window object still exists, which is why the
        // control can still be asked afterwards.
        QVERIFY(!winmsg::isWindow(hwnd));
        QVERIFY(!rig.window->Trelliq1().hookmere().subclassing());
        // A message to an ended handle reaches no window procedure and gives 0.
        QCOMPARE(winmsg::sendMessage(hwnd, winmsg::WM_GETMINMAXINFO, 0, 0), winmsg::LResult{0});
        rig.window.reset();
    }

    void theWindowsOwnAnswerComesBackWhenUnhooked() {
        PlainRig rig;
        rig.trelliq->Hook(ui::windowHandle(*rig.window));
        QCOMPARE(rig.window->minimumSize() + frameOf(*rig.window), QSize(300, 200));
        QCOMPARE(rig.window->maximumSize() + frameOf(*rig.window), QSize(640, 480));
        // 500 by 400 lies inside the limits, so hooking leaves the size alone.
        QCOMPARE(rig.window->size(), QSize(500, 400));
        rig.trelliq->UnHook();
        // Zero and QWIDGETSIZE_MAX are Qt's values for a widget without limits, so nothing of the
        // control's limits remains.
        QCOMPARE(rig.window->minimumSize(), QSize(0, 0));
        QCOMPARE(rig.window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void placementReadsAndMovesTheRealWindow() {
        PlainRig rig;
        const winmsg::Hwnd hwnd = ui::windowHandle(*rig.window);
        winmsg::WindowPlacement placement;
        QVERIFY(winmsg::getWindowPlacement(hwnd, &placement));
        const QRect outer = rig.window->frameGeometry();
        QCOMPARE(placement.rcNormalPosition.left, outer.left());
        // The placement's right edge is exclusive, so right minus left is the width.
        // QRect::right() is one less than that and would not match.
        QCOMPARE(placement.rcNormalPosition.right - placement.rcNormalPosition.left, outer.width());
        QCOMPARE(placement.showCmd, winmsg::SW_SHOWNORMAL);
        // Left 40 and right 460 make 420 wide, top 30 and bottom 340 make 310 high, all as outer
        // sizes.
        placement.rcNormalPosition = {40, 30, 40 + 420, 30 + 310};
        QVERIFY(winmsg::setWindowPlacement(hwnd, &placement));
        QCOMPARE(rig.window->frameGeometry(), QRect(40, 30, 420, 310));
    }

    void parentWindowMethodHooksTheContainersWindow() {
        PlainRig rig;
        // The window is taken out of the limits while nothing is hooked. Choosing the parent
        // window method then hooks the handle the container offers and corrects both directions:
        // 900 comes down to 640 and 100 goes up to 200.
        rig.window->resize(900, 100);
        rig.trelliq->setActivateMethod(controls::kParentWindow);
        QCOMPARE(outerSize(*rig.window), QSize(640, 200));
    }

    // Destroyed without a close: the bridge's handle ends with the window and the control is
    // unhooked before its window procedure could point at anything gone.
    void destroyingAHookedWindowLeavesNothingBehind() {
        PlainRig rig;
        const winmsg::Hwnd hwnd = ui::windowHandle(*rig.window);
        rig.trelliq->Hook(hwnd);
        // Only the window goes; the control lives on and has to have let go of the handle by
        // itself.
        rig.window.reset();
        QVERIFY(!winmsg::isWindow(hwnd));
        QVERIFY(!rig.trelliq->hookmere().subclassing());
        // Unhooking again after the window has gone must leave the control with no handle.
        rig.trelliq->UnHook();
        QCOMPARE(rig.trelliq->HookedWnd(), 0);
    }

    void aClosedWindowShownAgainGetsANewHandle() {
        PlainRig rig;
        const winmsg::Hwnd first = ui::windowHandle(*rig.window);
        rig.window->close();
        rig.window->show();
        const winmsg::Hwnd second = ui::windowHandle(*rig.window);
        QVERIFY(second != first);
        QVERIFY(winmsg::isWindow(second));
    }
};

QTEST_MAIN(SizeControlTest)
#include "size_control_test.moc"
