#pragma once
// What the reading pass of one file carries from line to line beyond the store: the names in
// force, the once-per-file warning, how many missing-normal and number boxes were shown, and what
// the reader dropped or changed. Reading in order and the replay of chunks read at once
// (mesh/chunked_reading.h) keep it through the same calls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/checked.h"
#include "mesh/job.h"

namespace marlquin {

inline constexpr int32_t kMissingNormalBoxes = 10;  // boxes shown per file; the rest are counted in one box
inline constexpr int32_t kNumberWarningBoxes = 10;  // the same for element lines read other than written
// How the warnings about corners without a normal begin, a face's and the count of those unshown.
inline constexpr std::string_view kMissingNormalOpening = "Normal missing for ";

// Lines between two yields of a pass that has done linesDone lines; a priority of 0 or below
// counts down past zero and never yields.
inline int32_t linesUntilYield(int16_t priority, int32_t linesDone) {
    return priority > 0 ? priority - linesDone % priority : priority;
}

// What the reader dropped or changed in one file: the lines behind its warnings, counted even
// where the once-per-file rule kept a warning from being shown.
class ReadingSummary {
public:
    struct Keyword {
        std::string word;  // as first written
        int32_t count = 0;
    };

    // A statement skipped as unsupported, counted under its first word.
    void skipped(std::string_view line);
    int32_t cappedFaces = 0;         // cut to 32000 corners
    int32_t cutFaces = 0;            // ended at text that begins no corner
    int32_t badCornerCounts = 0;     // fewer than 3 or more than 20000 corners
    int32_t continuedLines = 0;      // ending in a backslash, which does not join them to the next
    int32_t numbersReadOtherwise = 0;  // vertex, normal and texture lines not read as written

    const std::vector<Keyword>& skippedKeywords() const { return keywords_; }
    int32_t otherSkipped() const { return otherSkipped_; }

    // Adds the counts of the lines after these.
    void add(const ReadingSummary& later);
    // One line: "skipped: o x12, s x40; 1 face cut to 32000 corners; ...", empty when nothing.
    std::string text() const;

private:
    void count(std::string_view word, int32_t times);

    std::vector<Keyword> keywords_;  // in the order of their first lines
    int32_t otherSkipped_ = 0;       // statements beyond the distinct keywords kept
};

struct ReadingState {
    std::string_view path;  // the file being read, named in warnings
    int32_t line = 0;       // the line whose statement is carried out
    bool warningShown = false;
    int16_t currentGroup = 0;
    int16_t currentMaterial = 0;
    int32_t missingNormalsShown = 0;
    int32_t missingNormalsUnshown = 0;
    int32_t numberWarningsShown = 0;
    int32_t numberWarningsUnshown = 0;
    ReadingSummary summary;

    Place place() const { return {path, line}; }
};

// The unsupported-statement, too-many-corners and corner-count warnings: the first of them in a
// file is shown (the cap warning after a beep), the others are not.
inline void showWarningOnce(Job& job, ReadingState& state, std::string_view text, bool beep) {
    if (state.warningShown) return;
    state.warningShown = true;
    if (beep) job.ui.beep();
    job.ui.warning(text, state.place());
}

inline void noteMissingNormal(Job& job, ReadingState& state, int32_t face) {
    raise(job.run.MissingNormalCount, "the missing normal count");
    if (state.missingNormalsShown == kMissingNormalBoxes) {
        ++state.missingNormalsUnshown;
        return;
    }
    ++state.missingNormalsShown;
    job.ui.beep();
    job.ui.warning(std::string(kMissingNormalOpening) + "face # " + std::to_string(face), state.place());
}

// An element line whose numbers are not read as they are written (see StatementReader); the
// warning's text is made only when it is shown.
template <class MakeText>
void noteNumbersReadOtherwise(Job& job, ReadingState& state, const MakeText& makeText) {
    if (state.numberWarningsShown == kNumberWarningBoxes) {
        ++state.numberWarningsUnshown;
        return;
    }
    ++state.numberWarningsShown;
    job.ui.warning(makeText(), state.place());
}

}  // namespace marlquin
