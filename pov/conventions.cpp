/*
 * Turns material names into texture identifiers, asks before files are overwritten and paces
 * progress reports. Both ways of getting identifiers go through the same helpers, so a material is
 * named alike whichever is used. Answers to the overwrite question stay in the run state, where
 * later calls and the caller find them.
 */
#include "pov/conventions.h"


#include "mesh/job.h"
#include "platform/paths.h"

namespace marlquin {

namespace {

bool isAsciiAlphaNumeral(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string_view trimBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string alphaNumeralsOf(std::string_view text) {
    std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) return {};
    // "Red Wood-2" gives "MarlquinRedWood2"; a name of signs alone gives just "Marlquin". Bytes
    // outside ASCII are dropped.
    std::string result = "Marlquin";
    for (char c : trimmed)
        if (isAsciiAlphaNumeral(c)) result += c;
    return result;
}

std::string materialTextureIdentifier(std::string_view strippedName) {
    return std::string(kBaseTexture).append("_").append(strippedName);
}

}  // namespace

std::string StripToAlphaNumerals(Job& job, std::string_view text) {
    job.run.CurrentProcedure = "in StripToAlphaNumerals";
    return alphaNumeralsOf(text);
}

std::string TextureIdentifier(Job& job, int16_t materialIndex) {
    if (materialIndex == 0) return std::string(kBaseTexture);
    return materialTextureIdentifier(StripToAlphaNumerals(job, job.store.Materials[materialIndex]));
}

std::vector<std::string> TextureIdentifiers(const MeshStore& store) {
    // The base texture takes place 0, so that a material's index is also its index here.
    std::vector<std::string> identifiers{std::string(kBaseTexture)};
    for (int m = 1; m <= store.MaterialCount(); ++m)
        identifiers.push_back(materialTextureIdentifier(alphaNumeralsOf(store.Materials[static_cast<int16_t>(m)])));
    return identifiers;
}

bool FileExists(const std::string& path) {
    const platform::PathKind kind = platform::pathKind(path);
    return kind == platform::PathKind::File || kind == platform::PathKind::Device;
}

void CheckOverwrite(Job& job, const std::string& path) {
    // An earlier OK ends the matter before the disk is looked at.
    if (job.run.OverwriteAnswer || !FileExists(path)) return;
    std::string question = "File \"" + path + "\" already exists. Overwrite files?";
    if (job.ui.message(question, Buttons::OKCancel) == Answer::OK)
        job.run.OverwriteAnswer = true;
    else
        job.run.Cancelled = true;
}

void ShowWritingTitle(Job& job, const std::string& includePath) {
    job.run.AppTitle = "Writing " + platform::fileNamePartOfText(includePath) + " - Marlquin";
}

ProgressPacer::ProgressPacer(Job& job, int32_t total) : job_(job), total_(total) {
    next_ = writerProgressStep(job.run.Priority);
}

void ProgressPacer::reportNow() {
    job_.ui.progressFile(done_, total_);
    // Read after the call above, which may have changed Priority.
    int32_t step = writerProgressStep(job_.run.Priority);
    // The next multiple strictly above the count: with a step of 10, both 20 and 25 done give 30.
    // Being strictly above is what ends the loop in itemsDone, and 64 bits keep the sum from
    // overflowing near the top of the count's range.
    next_ = (static_cast<int64_t>(done_) / step + 1) * step;
}

}  // namespace marlquin
