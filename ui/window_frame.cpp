#include "ui/window_frame.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstring>

namespace marlquin::ui {
namespace {

// Of the X protocol's events (32 bytes, the code in the first), those by which a window manager
// frames a window (ReparentNotify: the window at offset 8) or tells its frame (PropertyNotify,
// _NET_FRAME_EXTENTS among others: the window at offset 4).
constexpr std::uint8_t kReparentNotify = 21;
constexpr std::uint8_t kPropertyNotify = 28;

std::uint32_t windowOfXEvent(const unsigned char* event) {
    const std::uint8_t code = event[0] & 0x7f;  // the top bit marks an event another client sent
    std::uint32_t window = 0;
    if (code == kReparentNotify) std::memcpy(&window, event + 8, sizeof window);
    else if (code == kPropertyNotify) std::memcpy(&window, event + 4, sizeof window);
    return window;
}

// Sees the window system's events before Qt handles them; once Qt has (a posted event comes after),
// compares the frame with the one last told and tells the window of a change.
class FrameWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(&window), told_(frameSize(window)) {
        setObjectName(QStringLiteral("frameWatch"));
        QCoreApplication::instance()->installNativeEventFilter(this);  // removed again as it goes
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (checkPending_ || !window_ || type != "xcb_generic_event_t") return false;
        const WId id = window_->internalWinId();
        if (id != 0 && windowOfXEvent(static_cast<const unsigned char*>(message)) == id) {
            checkPending_ = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return false;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        checkPending_ = false;
        if (!window_) return true;
        const QSize frame = frameSize(*window_);
        if (frame == told_) return true;
        told_ = frame;
        QEvent change(frameChangeEvent());
        QCoreApplication::sendEvent(window_, &change);
        return true;
    }

private:
    QPointer<QWidget> window_;
    QSize told_;
    bool checkPending_ = false;
};

}  // namespace

QSize frameSize(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr) return window.frameGeometry().size() - window.geometry().size();
    const QMargins margins = handle->frameMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

QEvent::Type frameChangeEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void watchFrame(QWidget& window) {
    if (window.findChild<FrameWatch*>(QStringLiteral("frameWatch"), Qt::FindDirectChildrenOnly) == nullptr)
        new FrameWatch(window);
}

}  // namespace marlquin::ui
