#pragma once
// The bridge between Qt's top-level windows and the window-message layer. Each window gets a
// handle whose base procedure answers WM_GETMINMAXINFO with the window's own tracking sizes
// (outer sizes: the frame included). Whenever the window may be sized (at show, after every
// resize or move, when its procedure chain changes or a control reads or writes its placement),
// the bridge sends WM_GETMINMAXINFO through the chain and makes the answer the Qt window's
// minimum and maximum size, less the frame the window manager draws. The placement calls read
// and move the real window; closing it for good sends WM_DESTROY through the chain.
#include "platform/winmsg.h"

class QWidget;

namespace marlquin::ui {

// The window's handle (of its top-level window), made at first use and kept until the window is
// closed or destroyed. A window shown again after its close gets a new one.
winmsg::Hwnd windowHandle(QWidget& window);

}  // namespace marlquin::ui
