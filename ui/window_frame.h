#pragma once
// The frame the window manager draws around a top-level window, as the window system reports it.
// A window manager may frame a window or change its frame long after the window is shown, and
// when the window's own area keeps its place on the screen Qt tells the window by no event (a
// widget's frameGeometry() keeps the frame it last read): a watched window is sent
// frameChangeEvent() whenever its frame has changed.
#include <QEvent>
#include <QSize>

class QWidget;

namespace marlquin::ui {

// The frame's size: the window's outer size less its own.
QSize frameSize(const QWidget& window);

// The event a watched window gets when its frame has changed.
QEvent::Type frameChangeEvent();

// Has frameChangeEvent() sent to the window (a top-level one) from now on, for as long as it lives.
void watchFrame(QWidget& window);

}  // namespace marlquin::ui
