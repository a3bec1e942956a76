#pragma once
// The main window's controls as designed: names, kinds, captions, twip rectangles and start
// states, and the layout that moves them when the window's client area changes size. The window
// walks the table once to make its widgets and asks layOut() for their rectangles at every resize.
#include <array>
#include <cstddef>
#include <string_view>

#include "ui/twips.h"

namespace marlquin::window {

enum class ControlKind { DriveList, FolderList, FileList, Button, Label, ScrollBar };

enum Control : std::size_t {
    Drive1,
    Dir1,
    File1,
    cmdConvertOBJtoUVPOVmesh,
    cmdCancel,
    lblPriority,
    hscrlPriority,
    lblPriorityGUI,
    lblPriorityConvert,
    lblMissingNormals,
    lblDegenerate,
    lblDialect,  // the mesh dialect that Convert writes
    kControlCount
};

enum class Align { Left, Centre, Right };

struct ControlDesign {
    std::string_view name;
    ControlKind kind;
    std::string_view caption;
    ui::TwipRect design;
    bool visible = true;
    bool enabled = true;
    bool bold = false;
    Align align = Align::Left;
    bool highlightText = false;  // drawn in the system's highlight-text colour
    bool small = false;          // 8.25 points, as the bold labels, so that a dialect's name fits
};

inline constexpr std::array<ControlDesign, kControlCount> kControls{{
    {"Drive1", ControlKind::DriveList, "", {120, 120, 2175, 315}},
    {"Dir1", ControlKind::FolderList, "", {120, 480, 2175, 315}},
    {"File1", ControlKind::FileList, "", {2400, 1440, 2295, 2235}},
    {"cmdConvertOBJtoUVPOVmesh", ControlKind::Button, "Convert", {3600, 0, 1095, 375}, true, false},
    {"cmdCancel", ControlKind::Button, "&Cancel", {2400, 720, 1095, 375}, false, false},
    {"lblPriority", ControlKind::Label, "Priority", {3000, 480, 1695, 255}, true, true, true, Align::Centre},
    {"hscrlPriority", ControlKind::ScrollBar, "", {3000, 720, 1695, 255}},
    {"lblPriorityGUI", ControlKind::Label, "GUI", {3000, 1080, 615, 255}},
    {"lblPriorityConvert", ControlKind::Label, "Converting", {3720, 1080, 975, 255}, true, true, false, Align::Right},
    {"lblMissingNormals", ControlKind::Label, "", {120, 3000, 4335, 255}, false, true, false, Align::Left, true},
    {"lblDegenerate", ControlKind::Label, "", {120, 3240, 4575, 255}, false, true, true, Align::Left, true},
    {"lblDialect", ControlKind::Label, "", {2400, 60, 1140, 255}, true, true, false, Align::Right, false, true},
}};

// The client size for which the design rectangles hold.
inline constexpr double kDesignClientWidth = 4770;
inline constexpr double kDesignClientHeight = 3600;

// The priority scroll bar's range and steps.
inline constexpr int kPriorityMin = 10;
inline constexpr int kPriorityMax = 3000;
inline constexpr int kPriorityLargeStep = 200;
inline constexpr int kPriorityStart = 500;

// The stored limits of the window's size control Trelliq1: outer sizes in pixels, no maximum width;
// the maximum height is the screen's available height.
inline constexpr int kWidthMinPx = 326;
inline constexpr int kHeightMinPx = 286;

using ControlRects = std::array<ui::TwipRect, kControlCount>;

// The rectangles after Load has put the Cancel button in the Convert button's place.
ControlRects loadedRects();

// The rectangles for a client area of the given size in twips: the extra width beyond the design
// is shared in halves between the lists on the left and the file list and priority group.
ControlRects layOut(double clientWidth, double clientHeight);

// The folder and file lists shortened to end above the warning lines that are shown, so that no
// row of a list lies under a line.
void keepListsAboveWarnings(ControlRects& rects, bool missingNormalsShown, bool degenerateShown);

}  // namespace marlquin::window
