/*
 * Computes control rectangles in twips for a given client size, without touching any widget. Each
 * layout starts from the design rectangles, so what is not assigned keeps its design value.
 * Shortening the lists for visible warnings is a separate step on a finished layout.
 */
#include "app/window/main_layout.h"

#include <algorithm>
#include <cmath>

namespace marlquin::window {

ControlRects loadedRects() {
    ControlRects r;
    for (std::size_t i = 0; i < kControlCount; ++i) r[i] = kControls[i].design;
    r[cmdCancel].left = r[cmdConvertOBJtoUVPOVmesh].left;
    r[cmdCancel].top = r[cmdConvertOBJtoUVPOVmesh].top;
    return r;
}

ControlRects layOut(double clientWidth, double clientHeight) {
    ControlRects r = loadedRects();
    // Whole twips of extra size (halves to even); the extra width is shared in halves, unrounded.
    const double a = std::nearbyint(clientWidth - kDesignClientWidth);
    const double b = std::nearbyint(clientHeight - kDesignClientHeight);
    // With 300 twips more, h is 150: File1 moves right by 150 and widens by 150, so its right edge
    // moves by the full 300.
    const double h = a / 2;

    r[cmdCancel].top = r[cmdConvertOBJtoUVPOVmesh].top;
    r[cmdConvertOBJtoUVPOVmesh].left = clientWidth - 1170;
    r[Dir1].height = clientHeight - 585;
    r[File1].height = clientHeight - 1560;
    r[Dir1].width = h + 2175;
    r[File1].left = h + 2400;
    r[File1].width = h + 2295;
    r[lblPriority].left = h + 3000;
    r[lblPriority].width = h + 1695;
    r[hscrlPriority].left = h + 3000;
    r[hscrlPriority].width = h + 1695;
    r[lblPriorityGUI].left = r[lblPriority].left;
    // Aligns the label's right edge with the scroll bar's, whose rectangle must be set by now.
    r[lblPriorityConvert].left = r[hscrlPriority].width + r[hscrlPriority].left - r[lblPriorityConvert].width;
    r[lblDegenerate].top = b + 3240;
    // Stacked directly on lblDegenerate, so that one's top comes first.
    r[lblMissingNormals].top = r[lblDegenerate].top - r[lblMissingNormals].height;
    r[Drive1].width = h + 2175;
    r[cmdCancel].left = r[cmdConvertOBJtoUVPOVmesh].left;
    // Beside the Convert button, from the file list's left edge.
    r[lblDialect].left = r[File1].left;
    r[lblDialect].width = r[cmdConvertOBJtoUVPOVmesh].left - 60 - r[lblDialect].left;
    return r;
}

void keepListsAboveWarnings(ControlRects& rects, bool missingNormalsShown, bool degenerateShown) {
    if (!missingNormalsShown && !degenerateShown) return;
    constexpr double kGap = 30;
    const double top = missingNormalsShown ? rects[lblMissingNormals].top : rects[lblDegenerate].top;
    for (Control list : {Dir1, File1}) {
        ui::TwipRect& r = rects[list];
        // Only ever shrinks a list: with its top at 500 and the warning at 3240, at most 2710
        // remain.
        r.height = std::max(0.0, std::min(r.height, top - kGap - r.top));
    }
}

}  // namespace marlquin::window
