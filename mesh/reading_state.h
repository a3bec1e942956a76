#pragma once
// What the reading pass of one file carries from line to line beyond the store: the names in
// force, the once-per-file warning and how many missing-normal boxes were shown. Reading in order
// and the replay of chunks read at once (mesh/chunked_reading.h) keep it through the same calls.
#include <cstdint>
#include <string>
#include <string_view>

#include "mesh/checked.h"
#include "mesh/job.h"

namespace marlquin {

inline constexpr int32_t kMissingNormalBoxes = 10;  // boxes shown per file; the rest are counted in one box

// Lines between two yields of a pass that has done linesDone lines; a priority of 0 or below
// counts down past zero and never yields.
inline int32_t linesUntilYield(int16_t priority, int32_t linesDone) {
    return priority > 0 ? priority - linesDone % priority : priority;
}

struct ReadingState {
    bool warningShown = false;
    int16_t currentGroup = 0;
    int16_t currentMaterial = 0;
    int32_t missingNormalsShown = 0;
    int32_t missingNormalsUnshown = 0;
};

// The unsupported-statement, too-many-corners and corner-count warnings: the first of them in a
// file is shown (the cap warning after a beep), the others are not.
inline void showWarningOnce(Job& job, ReadingState& state, std::string_view text, bool beep) {
    if (state.warningShown) return;
    state.warningShown = true;
    if (beep) job.ui.beep();
    job.ui.message(text);
}

inline void noteMissingNormal(Job& job, ReadingState& state, int32_t face) {
    raise(job.run.MissingNormalCount, "the missing normal count");
    if (state.missingNormalsShown == kMissingNormalBoxes) {
        ++state.missingNormalsUnshown;
        return;
    }
    ++state.missingNormalsShown;
    job.ui.beep();
    job.ui.message("Normal missing for face # " + std::to_string(face));
}

}  // namespace marlquin
