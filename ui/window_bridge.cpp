#include "ui/window_bridge.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <map>

namespace marlquin::ui {
namespace {

class WindowBridge;

// The live bridges by handle, for the base procedure.
std::map<winmsg::Hwnd, WindowBridge*>& bridges() {
    static std::map<winmsg::Hwnd, WindowBridge*> all;
    return all;
}

// Saturates instead of wrapping; callers add in 64 bits first, so the sum of a limit and a frame
// cannot overflow before it gets here.
std::int32_t clamp32(qint64 value) {
    return static_cast<std::int32_t>(
        std::clamp<qint64>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

class WindowBridge final : public QObject, public winmsg::WindowHost {
public:
    // The window's own limits are copied now because refreshLimits later overwrites them on the
    // widget. Reading them back from there would feed an earlier answer in as the starting value.
    // As a child of the window, the bridge is deleted with it.
    explicit WindowBridge(QWidget& window)
        : QObject(&window), window_(&window), ownMin_(window.minimumSize()), ownMax_(window.maximumSize()) {
        setObjectName(QStringLiteral("windowBridge"));
        window.installEventFilter(this);
    }
    // The window is being destroyed: nothing of it may be touched any more.
    ~WindowBridge() override {
        // Cleared before end(), because ending the handle sends a message: calls that come back
        // meanwhile find no window, so placements return false and refreshLimits does nothing.
        window_ = nullptr;
        end();
    }

    winmsg::Hwnd handle() {
        if (hwnd_ == 0) {
            hwnd_ = winmsg::createWindow(&baseProc, this);
            // The entry must exist before refreshLimits, whose message reaches baseProc, which
            // finds the bridge through this map.
            bridges()[hwnd_] = this;
            refreshLimits();
        }
        return hwnd_;
    }

    bool readPlacement(winmsg::WindowPlacement& placement) override {
        refreshLimits();
        if (!window_) return false;
        const QRect outer = normalOuterRect();
        // Right and bottom are one past the last pixel, unlike QRect::right(): left 100 and width
        // 400 give 500, so right minus left is the width.
        placement.rcNormalPosition = {outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
        placement.showCmd = window_->isMinimized()   ? winmsg::SW_SHOWMINIMIZED
                            : window_->isMaximized() ? winmsg::SW_SHOWMAXIMIZED
                                                     : winmsg::SW_SHOWNORMAL;
        return true;
    }

    // Moves and sizes the restored window. A maximised or minimised window keeps its state; the
    // window manager restores it within the limits it has been given.
    bool writePlacement(const winmsg::WindowPlacement& placement) override {
        refreshLimits();
        if (!window_) return false;
        if (window_->isMaximized() || window_->isMinimized() || window_->isFullScreen()) return true;
        const winmsg::Rect& r = placement.rcNormalPosition;
        const QSize frame = frameSize();
        window_->move(r.left, r.top);
        // The placement includes the frame but resize() takes the inner area. A width of 400 with
        // 8 pixels of frame becomes 392; a reversed rectangle becomes 0.
        window_->resize(std::max(0, r.right - r.left - frame.width()), std::max(0, r.bottom - r.top - frame.height()));
        return true;
    }

    void chainChanged() override { refreshLimits(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            closing_ = false;
            refreshLimits();
            break;
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::WindowStateChange:
            refreshLimits();
            break;
        case QEvent::Paint:
        case QEvent::WindowActivate:
            // A window manager may make its frame known only after the window is mapped, and
            // without moving or resizing the window's own area.
            if (frameSize() != lastFrame_) refreshLimits();
            break;
        case QEvent::Close:
            closing_ = true;
            break;
        case QEvent::Hide:
            if (closing_ && !window_->isVisible()) end();
            closing_ = false;
            break;
        default: break;
        }
        return false;
    }

private:
    static winmsg::LResult baseProc(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam, winmsg::LParam lParam) {
        // Other messages get 0. A result of 1 means there was no window to ask, and refreshLimits
        // then leaves the limits alone.
        if (uMsg != winmsg::WM_GETMINMAXINFO || lParam == 0) return 0;
        auto it = bridges().find(hwnd);
        if (it == bridges().end() || !it->second->window_) return 1;
        it->second->ownTrackingSizes(*reinterpret_cast<winmsg::MinMaxInfo*>(lParam));
        return 0;
    }

    QSize frameSize() const { return window_->frameGeometry().size() - window_->geometry().size(); }

    QRect normalOuterRect() const {
        if (window_->isMaximized() || window_->isMinimized() || window_->isFullScreen()) {
            const QSize frame = frameSize();
            const QRect normal = window_->normalGeometry();
            // normalGeometry() excludes the frame, so the frame's offset is taken off the corner
            // and its size added. With the inner area at (108, 130) and the frame at (100, 100),
            // the offset is (8, 30), and a normal corner of (208, 230) becomes (200, 200).
            return {normal.topLeft() - (window_->geometry().topLeft() - window_->frameGeometry().topLeft()),
                    normal.size() + frame};
        }
        return window_->frameGeometry();
    }

    void ownTrackingSizes(winmsg::MinMaxInfo& info) const {
        const QSize frame = frameSize();
        info.ptMinTrackSize = {clamp32(qint64{ownMin_.width()} + frame.width()),
                               clamp32(qint64{ownMin_.height()} + frame.height())};
        info.ptMaxTrackSize = {clamp32(qint64{ownMax_.width()} + frame.width()),
                               clamp32(qint64{ownMax_.height()} + frame.height())};
    }

    // Asks the chain and makes its answer the window's Qt limits.
    void refreshLimits() {
        if (hwnd_ == 0 || !window_ || refreshing_) return;
        refreshing_ = true;
        lastFrame_ = frameSize();
        winmsg::MinMaxInfo info{};
        ownTrackingSizes(info);
        if (winmsg::sendMessage(hwnd_, winmsg::WM_GETMINMAXINFO, 0, reinterpret_cast<winmsg::LParam>(&info)) == 0 &&
            window_) {
            const QSize frame = lastFrame_;
            const QSize min(std::clamp(info.ptMinTrackSize.x - frame.width(), 0, QWIDGETSIZE_MAX),
                            std::clamp(info.ptMinTrackSize.y - frame.height(), 0, QWIDGETSIZE_MAX));
            QSize max(std::clamp(info.ptMaxTrackSize.x - frame.width(), min.width(), QWIDGETSIZE_MAX),
                      std::clamp(info.ptMaxTrackSize.y - frame.height(), min.height(), QWIDGETSIZE_MAX));
            // Maximised, the window manager fits the window to the screen's work area, with a frame
            // thinner than the one the limits were measured with: the work area is the limit then.
            if (window_->isMaximized()) max = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (window_->minimumSize() != min) window_->setMinimumSize(min);
            if (window_->maximumSize() != max) window_->setMaximumSize(max);
        }
        refreshing_ = false;
    }

    // The window is gone for the layer: WM_DESTROY goes through the chain, the handle ends.
    void end() {
        // Both a close and the destructor may come here, so the second call has nothing to do.
        if (hwnd_ == 0) return;
        const winmsg::Hwnd hwnd = hwnd_;
        // The map entry is erased only afterwards, so baseProc can still find the bridge while the
        // handle is being destroyed.
        winmsg::destroyWindow(hwnd);
        bridges().erase(hwnd);
        hwnd_ = 0;
    }

    QPointer<QWidget> window_;
    const QSize ownMin_;
    const QSize ownMax_;
    winmsg::Hwnd hwnd_ = 0;
    QSize lastFrame_;  // the frame the limits were last made for
    bool refreshing_ = false;
    bool closing_ = false;
};

}  // namespace

winmsg::Hwnd windowHandle(QWidget& widget) {
    QWidget& window = *widget.window();
    // A widget anywhere in the window yields the same handle. The search covers direct children
    // only, because a dialog can be a child of this window and carry a bridge of its own.
    auto* bridge = window.findChild<WindowBridge*>(QStringLiteral("windowBridge"), Qt::FindDirectChildrenOnly);
    if (bridge == nullptr) bridge = new WindowBridge(window);
    return bridge->handle();
}

}  // namespace marlquin::ui
