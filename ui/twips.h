#pragma once
// Window positions and sizes are designed in twips, 1/1440 inch. These turn them into pixels of a
// screen with a given logical dots-per-inch (96 gives 15 twips a pixel) and back; halves round to
// the even neighbour. The windows pass their screen's logicalDpiX() or logicalDpiY().
#include <cmath>

namespace marlquin::ui {

inline constexpr double kTwipsPerInch = 1440.0;

inline int twipsToPixels(double twips, double logicalDpi) {
    return static_cast<int>(std::nearbyint(twips * logicalDpi / kTwipsPerInch));
}

inline double pixelsToTwips(double pixels, double logicalDpi) { return pixels * kTwipsPerInch / logicalDpi; }

// A rectangle in twips, as the design tables give it. Layouts that share extra width in halves
// give fractions of a twip, which only the conversion to pixels rounds.
struct TwipRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

}  // namespace marlquin::ui
