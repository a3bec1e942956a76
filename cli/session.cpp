/*
 * Turns parsed options and arguments into what a run takes, and the outcome of a run into an exit
 * status. A Session copies the result of conversion() while it is constructed, so settings changed
 * afterwards do not reach it. The other functions keep no state between calls. makeOutputFolder
 * prints its own errors, while parseSize only returns false and leaves the message to its caller.
 */
#include "cli/session.h"

#include <filesystem>

#include "cli/option_values.h"
#include "platform/files.h"

namespace marlquin::cli {

ConversionSettings Settings::conversion() const {
    ConversionSettings settings;
    settings.MeshType = meshType;
    settings.RemoveDegenerates = !keepDegenerates;
    settings.ThreadsPerFile = static_cast<uint16_t>(threads);
    // The flag wins over any crease in smoothingCrease, which still holds its default when --flat
    // is given alone.
    settings.SmoothingCrease = flat ? -1 : smoothingCrease;
    settings.FixNormalReferences = fixNormalReferences;
    settings.FixNormalsCrease = fixNormalsCrease;
    settings.RoundVertices = static_cast<int8_t>(roundVertices);
    settings.RoundNormals = static_cast<int8_t>(roundNormals);
    settings.RoundUVs = static_cast<int8_t>(roundUVs);
    settings.ModelName = modelName;
    settings.CopyTextures = copyTextures;
    settings.Statistics = statistics;
    settings.View = view;
    settings.Up = up;
    settings.Camera = camera;
    return settings;
}

int exitStatusOf(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Done: return kDone;
        case RunOutcome::Cancelled: return kCancelled;
        case RunOutcome::Failed: return kErrorReport;
    }
    return kErrorReport;
}

bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t separator = text.find_first_of("xX");
    if (separator == std::string::npos) return false;
    // "800x600" splits into "800" and "600". Both halves are checked before either output is
    // written, so a refused text leaves width and height as they were.
    const std::optional<long long> w = wholeNumberOf(std::string_view(text).substr(0, separator), 1, 16384);
    const std::optional<long long> h = wholeNumberOf(std::string_view(text).substr(separator + 1), 1, 16384);
    if (!w || !h) return false;
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}

int makeOutputFolder(const std::string& folder, std::string_view option) {
    namespace fs = std::filesystem;
    const auto refuse = [&](int status, const std::string& why) {
        std::fprintf(stderr, "error: %.*s %s: %s\n", static_cast<int>(option.size()), option.data(), folder.c_str(), why.c_str());
        return status;
    };
    switch (platform::pathKind(folder)) {
        case platform::PathKind::Folder: return kDone;
        case platform::PathKind::Missing: break;
        default: return refuse(kBadUsage, "this is not a folder");
    }
    const fs::path path = fs::path(folder).lexically_normal();
    // A trailing slash leaves the path without a file name, so one more step up is needed: "a/b/"
    // becomes "a/b" and then "a". A bare "out" has an empty parent, meaning the current folder,
    // and skips the check below.
    const fs::path parent = (path.has_filename() ? path : path.parent_path()).parent_path();
    if (!parent.empty() && platform::pathKind(parent.string()) != platform::PathKind::Folder)
        return refuse(kBadUsage, "the folder " + parent.string() + " above it does not exist (only the last folder is made)");
    std::error_code error;
    // create_directory also returns false when the folder already exists, for instance because
    // another process made it after the check above, so only a path that is still no folder counts
    // as a failure.
    if (!fs::create_directory(path, error) && !fs::is_directory(path))
        return refuse(kErrorReport, "the folder could not be made: " + error.message());
    return kDone;
}

std::vector<std::string> sourcePaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        paths.push_back(argument.find('/') == std::string::npos ? sourcePathIn(".", argument) : argument);
    return paths;
}

}  // namespace marlquin::cli
