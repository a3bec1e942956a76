#pragma once
// Puts a widget at its design place in twips, converted through its screen's logical dpi.
#include <QWidget>

#include "ui/twips.h"

namespace marlquin::ui {

inline int pixelsAcross(const QWidget& widget, double twips) { return twipsToPixels(twips, widget.logicalDpiX()); }
inline int pixelsDown(const QWidget& widget, double twips) { return twipsToPixels(twips, widget.logicalDpiY()); }

inline void placeInTwips(QWidget& widget, const TwipRect& r) {
    widget.setGeometry(pixelsAcross(widget, r.left), pixelsDown(widget, r.top), pixelsAcross(widget, r.width),
                       pixelsDown(widget, r.height));
}

}  // namespace marlquin::ui
