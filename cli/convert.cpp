// marlquin-cli convert: each source's scene and mesh include, beside it or in the folder of -o,
// one file after another or -j at once.
#include "cli/batch.h"
#include "cli/verb_options.h"
#include "cli/verbs.h"

namespace marlquin::cli {

namespace {

struct ConvertOptions {
    std::vector<std::string> files;
    std::string cameraText;
};

}  // namespace

VerbRun defineConvert(CLI::App& command, Settings& settings) {
    auto options = std::make_shared<ConvertOptions>();
    command.add_option("FILE.obj", options->files, "OBJ files to convert")->required();
    addCommonOptions(command, settings, Command::ConvertsSeveral);
    command.add_option("-o,--out-dir", settings.outDir, "Write the files into this folder instead, made if missing (not its parents)");
    command.add_option("-j,--jobs", settings.jobs, "Convert this many files at once")->transform(wholeNumber(1, 256));
    addUpOption(command, settings);
    addCameraOption(command, options->cameraText);
    addNameOption(command, settings);
    addCopyTexturesOption(command, settings);
    addNormalRepairOptions(command, settings);
    addRoundingOptions(command, settings);
    addStatisticsOption(command, settings);
    return [options](const Settings& parsed) -> int {
        if (refuseNameForSeveral(parsed, options->files)) return kBadUsage;
        return convertEach(withCamera(parsed, options->cameraText), options->files);
    };
}

}  // namespace marlquin::cli
