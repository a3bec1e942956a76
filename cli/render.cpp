// marlquin-cli render: one source converted (in a scratch folder unless --beside) and its scene
// rendered by POV-Ray into a picture, or onto standard output with -o -.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cli/batch.h"
#include "cli/console_ui.h"
#include "cli/verb_options.h"
#include "cli/verbs.h"
#include "platform/paths.h"
#include "pov/dialects.h"

namespace marlquin::cli {

namespace {

struct RenderSettings {
    std::string file;
    std::string output;                 // the picture; beside the source by default
    std::string size = "640x480";
    int timeLimit = 120;                // seconds
    bool beside = false;                // convert beside the source rather than in a scratch folder
    std::vector<std::string> libraries;  // more folders for POV-Ray's includes and images
    std::string cameraText;
};

// The text is appended to POV-Ray's error message, hence the leading newline. A dialect that
// converts but does not render in 3.7 gets the first hint, even if it also has needs of its own; a
// dialect with neither condition adds nothing.
std::string renderHint(int16_t meshType) {
    const Dialect& dialect = dialectOf(meshType);
    if (dialect.convertWriter != nullptr && !dialect.rendersIn37)
        return "\n(dialects " + meshTypesNotRenderedIn37() +
               " are for the unofficial uv-mapping POV-Ray versions; -t 4 renders in POV-Ray 3.7)";
    if (!dialect.renderNeeds.empty())
        return "\n(" + std::string(dialect.renderNeeds) + " beside the source or in a --library folder)";
    return {};
}

// -o - : the picture goes to standard output.
constexpr std::string_view kStandardOutput = "-";

// A name that ends in "/", or an existing folder, names the picture's folder.
bool namesAFolder(const std::string& output) {
    // The trailing slash counts even when no such folder exists yet, which lets makePictureFolder
    // create it. Without the slash, a name that does not exist is taken as the picture itself.
    return output.ends_with('/') || platform::pathKind(output) == platform::PathKind::Folder;
}

// The picture: beside the source by default, inside a folder that -o names.
std::string pictureFor(const std::string& source, const std::string& output) {
    if (output.empty()) return outputBaseOf(source) + ".png";
    if (namesAFolder(output)) return sourcePathIn(output, platform::FileNamePart(source, true) + ".png");
    return output;
}

// The folder of the picture that -o names, made as -o of convert is.
int makePictureFolder(const std::string& output) {
    // For shots/a.png this makes shots; for a.png there is no folder part, so nothing is made. An
    // empty name means the picture goes beside the source, whose folder needs no making.
    if (output.empty()) return kDone;
    if (namesAFolder(output)) return makeOutputFolder(output, "-o");
    const std::string folder = platform::FolderPart(output);
    return output.find('/') == std::string::npos || folder.empty() ? kDone : makeOutputFolder(folder, "-o");
}

// A short count means the write failed. Bytes still buffered here are checked when main closes
// standard output.
bool writeToStandardOutput(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// POV-Ray's progress in the terminal's progress line.
void showRenderProgress(ProgressBar& bar, const RenderProgress& p) {
    // The number of tokens to come is not known while parsing, so -1 asks for a line without a
    // percentage. When rendering, 120 done of 480 draws 0.25, and a total of zero draws 0 instead
    // of dividing by it.
    if (p.stage == RenderProgress::Stage::Parsing)
        bar.draw("Parsing the scene: " + std::to_string(p.done) + "K tokens", -1);
    else
        bar.draw("Rendering", p.total > 0 ? static_cast<double>(p.done) / static_cast<double>(p.total) : 0);
}

// Converts the file (in a scratch folder unless asked to write beside it), then renders the scene.
int runRender(const Settings& settings, const RenderSettings& options) {
    PreviewRequest preview;
    // This refers to the request inside the preview, so what is set through it below is what
    // session.preview receives.
    RenderRequest& request = preview.render;
    if (!parseSize(options.size, request.width, request.height)) {
        std::fprintf(stderr, "error: --size takes WIDTHxHEIGHT, such as 640x480\n");
        return kBadUsage;
    }
    preview.source = sourcePaths({options.file}).front();
    const bool toStandardOutput = options.output == kStandardOutput;
    // This is checked before the session exists, so picture bytes never reach a terminal and no
    // conversion is spent on them.
    if (toStandardOutput && ::isatty(1) == 1) {
        std::fprintf(stderr, "error: -o - writes the picture to standard output, which is a terminal here: redirect it "
                             "(> picture.png) or pipe it (| display -)\n");
        return kBadUsage;
    }
    Session session(settings);
    // Everything that could stop the picture from being written is settled here, before the slow
    // work. The order matters: the name is chosen, its extension checked, its folder made, that
    // folder tested, and only then is the overwrite question put.
    if (!toStandardOutput) {
        request.output = pictureFor(preview.source, options.output);
        // An unsupported extension is refused before makePictureFolder runs, so a mistyped name
        // leaves no new folder behind.
        if (pictureFormatOf(request.output).empty()) {
            std::fprintf(stderr, "error: %s: POV-Ray writes .png, .jpg, .jpeg, .tga, .ppm and .bmp pictures only\n",
                         request.output.c_str());
            return kBadUsage;
        }
        if (const int status = makePictureFolder(options.output); status != kDone) return status;
        std::error_code error = platform::checkOutputName(request.output);
        if (!error) error = platform::checkOutputFolder(request.output);  // known before the render, not after
        if (error) {
            std::fprintf(stderr, "error: %s: cannot write: %s\n", request.output.c_str(), error.message().c_str());
            return kErrorReport;
        }
        if (!session.mayOverwrite(request.output)) return kCancelled;
    }
    preview.beside = options.beside;
    // The source is the path that sourcePaths made, while the label keeps the file as the user
    // typed it.
    preview.sourceLabel = options.file;
    request.timeLimit = std::chrono::seconds(options.timeLimit);
    request.libraryPaths = options.libraries;
    ProgressBar bar;
    // The callback holds the bar by reference, which is valid because the bar is declared in this
    // function and outlives the preview call. The bar draws on standard error, so it is that
    // stream which must be a terminal; a redirected standard output does not turn it off.
    if (!settings.quiet && ::isatty(2) == 1) request.onProgress = [&bar](const RenderProgress& p) { showRenderProgress(bar, p); };
    const PreviewResult result = session.preview(preview);
    // The progress line is erased before any message below is printed, or their text would run
    // into it.
    bar.erase();
    // With --beside, the converted files remain even when the render fails, so they are listed
    // before the outcome is examined. With -o - the list goes to standard error, because standard
    // output must hold nothing but the picture's bytes.
    if (options.beside && result.outcome != PreviewOutcome::NotWritten)
        listWritten({result.written}, dialectOf(settings.meshType).convertWriter != nullptr, toStandardOutput ? stderr : stdout);
    switch (result.outcome) {
        case PreviewOutcome::NoScratchFolder:
            std::fprintf(stderr, "error: no scratch folder could be made: %s\n", std::strerror(result.scratchError));
            return kErrorReport;
        // The conversion failed or was cancelled before any render, so the exit status follows its
        // outcome.
        case PreviewOutcome::NotWritten: return exitStatusOf(result.writing);
        // A render that ran out of time gets advice about the limit, since the dialect hint would
        // not help there. Any other failure gets the hint, which may be empty.
        case PreviewOutcome::NotRendered:
            std::fprintf(stderr, "error: %s%s\n", result.render.message.c_str(),
                         result.render.outcome == RenderOutcome::TimedOut ? " Give it more seconds with --time-limit."
                                                                          : renderHint(settings.meshType).c_str());
            return kErrorReport;
        case PreviewOutcome::Rendered: break;
    }
    // The picture comes back in memory in this case. No "wrote:" line follows, as it would be
    // appended to the image data.
    if (toStandardOutput) return writeToStandardOutput(result.render.picture) ? kDone : kErrorReport;
    std::printf("wrote: %s\n", request.output.c_str());
    return kDone;
}

}  // namespace

// The options are shared with the returned lambda, because CLI11 fills them after this function
// returns and runRender reads them after that.
VerbRun defineRender(CLI::App& command, Settings& settings) {
    auto options = std::make_shared<RenderSettings>();
    command.add_option("FILE.obj", options->file, "The OBJ file to render")->required();
    command.add_option("-o,--output", options->output,
                       "The picture to write, PNG, JPEG, Targa, PPM or BMP by its extension, or a folder for "
                       "NAME.png (default: NAME.png beside the source)");
    command.add_option("--size", options->size, "Picture size WIDTHxHEIGHT (default 640x480)");
    command.add_option("--time-limit", options->timeLimit, "Seconds POV-Ray may take (default 120)")->transform(wholeNumber(1, 86400));
    // Each --library takes exactly one folder and may be repeated. Without this limit, a FILE.obj
    // written after the folder would be taken as another folder.
    command.add_option("--library", options->libraries, "A folder where POV-Ray looks for includes and images")->allow_extra_args(false);
    command.add_flag("--beside", options->beside, "Write the scene and mesh include beside the source");
    addCommonOptions(command, settings, Command::Renders);
    addUpOption(command, settings);
    addCameraOption(command, options->cameraText);
    addNormalRepairOptions(command, settings);
    addRoundingOptions(command, settings);
    addStatisticsOption(command, settings);
    addViewOption(command, settings, "Where the camera looks from (default: three-quarter, or face-on for a flat model)");
    return [options](const Settings& parsed) { return runRender(withCamera(parsed, options->cameraText), *options); };
}

}  // namespace marlquin::cli
