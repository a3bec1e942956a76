#pragma once
// The arithmetic of the progress display: the percentage in the caption and the rows from which
// the progress picture grows, in window and in picture pixels. Halves round to the even neighbour.
#include <cstdint>
#include <string>
#include <string_view>

namespace marlquin::window {

struct ProgressRows {
    int32_t percent = 0;
    int32_t row = 0;         // the window row at which the picture band starts
    int32_t pictureRow = 0;  // the picture row shown there
};

ProgressRows progressRows(int32_t lngDone, int32_t lngOf, float formHeightPx, float pictureHeightPx);

// " 42% Reading figure.obj": the percentage with its sign place, then the title.
std::string progressCaption(int32_t percent, std::string_view appTitle);

// "WARNING:  3 Degenerate Triangles found." and "WARNING:  3 Missing Normals."
std::string degenerateWarning(int32_t count);
std::string missingNormalsWarning(int32_t count);

}  // namespace marlquin::window
