/*
 * Counts what a reading dropped or read differently and turns the counts into one line of text.
 * Skipped statements are grouped by first word in a bounded list, with a single counter for the
 * words beyond it. Summaries of successive stretches of a file are merged with add, the earlier
 * one receiving the later.
 */
#include "mesh/reading_state.h"

#include "numbers/from_text.h"
#include "mesh/store.h"

namespace marlquin {

namespace {

constexpr std::size_t kMostKeywords = 20;        // distinct keywords named; the rest are "others"
constexpr std::size_t kKeywordLimit = 20;        // bytes of a keyword quoted

std::string counted(int32_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

// "o Cube" is counted under "o". A line that began with a blank would be counted under an empty
// word, so it should come trimmed.
void ReadingSummary::skipped(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end])) ++end;
    count(line.substr(0, end), 1);
}

// The list is searched before its limit is tested, so a listed word keeps its own count when the
// list is full; a 21st distinct word goes to the others.
void ReadingSummary::count(std::string_view word, int32_t times) {
    for (Keyword& keyword : keywords_)
        if (asciiEqualFolded(keyword.word, word)) {
            keyword.count += times;
            return;
        }
    if (keywords_.size() == kMostKeywords) {
        otherSkipped_ += times;
        return;
    }
    keywords_.push_back({std::string(word), times});
}

void ReadingSummary::add(const ReadingSummary& later) {
    // New words go to the end and known ones keep their first spelling, so merging in file order
    // preserves the order of first lines.
    for (const Keyword& keyword : later.keywords_) count(keyword.word, keyword.count);
    otherSkipped_ += later.otherSkipped_;
    cappedFaces += later.cappedFaces;
    cutFaces += later.cutFaces;
    badCornerCounts += later.badCornerCounts;
    continuedLines += later.continuedLines;
    numbersReadOtherwise += later.numbersReadOtherwise;
}

std::string ReadingSummary::text() const {
    std::string parts;
    auto part = [&](const std::string& text) { parts.append(parts.empty() ? "" : "; ").append(text); };
    if (!keywords_.empty()) {
        std::string list = "skipped statements";
        for (std::size_t k = 0; k < keywords_.size(); ++k)
            list.append(k == 0 ? " " : ", ").append(excerpt(keywords_[k].word, kKeywordLimit)).append(" x").append(
                std::to_string(keywords_[k].count));
        // The others are counted only once the list is full, so they need no mention when it is
        // empty.
        if (otherSkipped_ > 0) list.append(", others x").append(std::to_string(otherSkipped_));
        part(list);
    }
    if (cappedFaces > 0) part(counted(cappedFaces, "face", "faces") + " cut to 32000 corners");
    if (cutFaces > 0) part(counted(cutFaces, "face", "faces") + " cut short at text that begins no corner");
    if (badCornerCounts > 0)
        part(counted(badCornerCounts, "face", "faces") + " with fewer than 3 or more than 20000 corners");
    if (numbersReadOtherwise > 0)
        part(counted(numbersReadOtherwise, "vertex, normal or texture line", "vertex, normal or texture lines") +
             " read other than written");
    if (continuedLines > 0)
        part(counted(continuedLines, "line", "lines") + " ending in a backslash, not joined with the next");
    return parts;
}

}  // namespace marlquin
