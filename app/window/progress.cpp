/*
 * Turns a count of work done into the caption's percentage and the rows of the progress picture,
 * and words the two warnings. Nothing is kept between calls.
 */
#include "app/window/progress.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numbers/to_text.h"

namespace marlquin::window {

namespace {

// Clamps before the cast, because converting a double outside int32_t's range is undefined.
int32_t roundedInt32(double value) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::nearbyint(value), lo, hi));
}

}  // namespace

ProgressRows progressRows(int32_t lngDone, int32_t lngOf, float formHeightPx, float pictureHeightPx) {
    ProgressRows rows;
    // 1 of 8 gives 12.5, so percent is 12; heights of 300 and 200 give rows 262 and 175. Without a
    // total the share is 0.
    const double share = lngOf > 0 ? lngDone * (100.0 / lngOf) : 0.0;
    rows.percent = roundedInt32(share);
    const double toDo = 100.0 - share;
    rows.row = roundedInt32(formHeightPx * toDo / 100.0);
    rows.pictureRow = roundedInt32(pictureHeightPx * toDo / 100.0);
    return rows;
}

std::string progressCaption(int32_t percent, std::string_view appTitle) {
    return signedNumber(percent).append("% ").append(appTitle);
}

std::string degenerateWarning(int32_t count) {
    return "WARNING: " + signedNumber(count) + " Degenerate Triangles found.";
}

std::string missingNormalsWarning(int32_t count) { return "WARNING: " + signedNumber(count) + " Missing Normals."; }

}  // namespace marlquin::window
