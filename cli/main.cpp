// marlquin-cli: converts Wavefront OBJ files into POV-Ray scene and mesh include files.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/preview.h"
#include "pov/camera.h"
#include "cli/animate.h"
#include "cli/batch.h"
#include "cli/console_ui.h"
#include "cli/info.h"
#include "cli/option_values.h"
#include "cli/session.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "numbers/to_text.h"
#include "pov/conventions.h"
#include "pov/identifiers.h"

namespace marlquin::cli {

namespace {

// The OBJ files of --obj, each written under the name given.
std::vector<Entry> objEntriesFor(const std::vector<std::string>& targets) {
    std::vector<Entry> entries;
    for (std::string target : sourcePaths(targets)) {
        std::string base = target;
        if (base.size() > 4 && asciiFolded(base.substr(base.size() - 4)) == ".obj") base.resize(base.size() - 4);
        entries.push_back({std::move(target), std::move(base)});
    }
    return entries;
}

// With obj, the targets are OBJ files to write the mesh back into.
int runExport(const Settings& settings, const std::string& from, const std::vector<std::string>& targets, bool obj) {
    Session session(settings);
    RunOutcome outcome = session.run(kImportAction, sourcePaths({from}));
    if (outcome != RunOutcome::Done) return exitStatusOf(outcome);
    if (obj) {
        const std::vector<Entry> objEntries = objEntriesFor(targets);
        outcome = session.run(kExportOBJAction, objEntries);
        if (outcome == RunOutcome::Done)
            for (const Entry& entry : objEntries) std::printf("wrote: %s\n", objTargetOf(entry.OutputBase).c_str());
        return exitStatusOf(outcome);
    }
    const std::vector<Entry> entries = entriesFor(sourcePaths(targets), {});
    if (refuseClashes(entries, targets)) return kBadUsage;
    outcome = session.run(kExportAction, entries);
    if (outcome == RunOutcome::Done) listWritten(entries, exportWriterFor(settings.meshType) != nullptr);
    return exitStatusOf(outcome);
}

int runObese(const Settings& settings, const std::string& file) {
    Session session(settings);
    RunOutcome outcome = session.run(kImportAction, sourcePaths({file}));
    if (outcome == RunOutcome::Done) outcome = session.run(kObeseAction, std::vector<std::string>{});
    if (outcome == RunOutcome::Done)
        std::printf("wrote: %sObese.pov\n", platform::FolderPart(session.state().SourceFile).append("/").c_str());
    return exitStatusOf(outcome);
}

struct RenderSettings {
    std::string output;                 // the picture; beside the source by default
    std::string size = "640x480";
    int timeLimit = 120;                // seconds
    bool beside = false;                // convert beside the source rather than in a scratch folder
    std::vector<std::string> libraries;  // more folders for POV-Ray's includes and images
};

std::string renderHint(int16_t meshType) {
    if (meshType == 1 || meshType == 2)
        return "\n(dialects 1 and 2 are for the unofficial uv-mapping POV-Ray versions; -t 4 renders in POV-Ray 3.7)";
    if (meshType == 0) return "\n(the TriMap dialect needs Trimap.mcr and Marlquin.tga beside the source or in a --library folder)";
    return {};
}

// -o - : the picture goes to standard output.
constexpr std::string_view kStandardOutput = "-";

// A name that ends in "/", or an existing folder, names the picture's folder.
bool namesAFolder(const std::string& output) {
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
    if (output.empty()) return kDone;
    if (namesAFolder(output)) return makeOutputFolder(output, "-o");
    const std::string folder = platform::FolderPart(output);
    return output.find('/') == std::string::npos || folder.empty() ? kDone : makeOutputFolder(folder, "-o");
}

bool writeToStandardOutput(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// POV-Ray's progress as one line of a terminal, drawn over and over; cleared once done.
class RenderProgressBar {
public:
    void show(const RenderProgress& p) {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        std::string line;
        if (p.stage == RenderProgress::Stage::Parsing)
            line = progressLine("Parsing the scene: " + std::to_string(p.done) + "K tokens", -1, elapsed);
        else
            line = progressLine("Rendering", p.total > 0 ? static_cast<double>(p.done) / static_cast<double>(p.total) : 0, elapsed);
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        shown_ = true;
    }
    void clear() {
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool shown_ = false;
};

// Converts the file (in a scratch folder unless asked to write beside it), then renders the scene.
int runRender(const Settings& settings, const std::string& file, const RenderSettings& options) {
    PreviewRequest preview;
    RenderRequest& request = preview.render;
    if (!parseSize(options.size, request.width, request.height)) {
        std::fprintf(stderr, "error: --size takes WIDTHxHEIGHT, such as 640x480\n");
        return kBadUsage;
    }
    preview.source = sourcePaths({file}).front();
    const bool toStandardOutput = options.output == kStandardOutput;
    if (toStandardOutput && ::isatty(1) == 1) {
        std::fprintf(stderr, "error: -o - writes the picture to standard output, which is a terminal here: redirect it "
                             "(> picture.png) or pipe it (| display -)\n");
        return kBadUsage;
    }
    Session session(settings);
    if (!toStandardOutput) {
        request.output = pictureFor(preview.source, options.output);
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
    preview.sourceLabel = file;
    request.timeLimit = std::chrono::seconds(options.timeLimit);
    request.libraryPaths = options.libraries;
    RenderProgressBar bar;
    if (!settings.quiet && ::isatty(2) == 1) request.onProgress = [&bar](const RenderProgress& p) { bar.show(p); };
    const PreviewResult result = session.preview(preview);
    bar.clear();
    if (options.beside && result.outcome != PreviewOutcome::NotWritten)
        listWritten({result.written}, convertWriterFor(settings.meshType) != nullptr, toStandardOutput ? stderr : stdout);
    switch (result.outcome) {
        case PreviewOutcome::NoScratchFolder:
            std::fprintf(stderr, "error: no scratch folder could be made: %s\n", std::strerror(result.scratchError));
            return kErrorReport;
        case PreviewOutcome::NotWritten: return exitStatusOf(result.writing);
        case PreviewOutcome::NotRendered:
            std::fprintf(stderr, "error: %s%s\n", result.render.message.c_str(),
                         result.render.outcome == RenderOutcome::TimedOut ? " Give it more seconds with --time-limit."
                                                                          : renderHint(settings.meshType).c_str());
            return kErrorReport;
        case PreviewOutcome::Rendered: break;
    }
    if (toStandardOutput) return writeToStandardOutput(result.render.picture) ? kDone : kErrorReport;
    std::printf("wrote: %s\n", request.output.c_str());
    return kDone;
}

// An angle from 0 to 180 degrees, in decimal digits.
CLI::Validator degrees() {
    return CLI::Validator(
        [](const std::string& text) {
            return degreesOf(text) ? std::string() : "takes degrees from 0 to 180 in decimal digits, not \"" + text + "\"";
        },
        "DEG");
}

// A whole number in decimal digits from least to most. CLI11's own reading takes a leading 0 for
// octal and 0x for hex, so the text is checked here and handed on as plain decimal.
CLI::Validator wholeNumber(long long least, long long most) {
    return CLI::Validator(
        [least, most](std::string& text) {
            const std::optional<long long> value = wholeNumberOf(text, least, most);
            if (!value) return wholeNumberProblem(text, least, most);
            text = std::to_string(*value);
            return std::string();
        },
        "");
}

enum class Command { Reads, Writes, Renders, ConvertsSeveral };

// -t 4's normals for a mesh without any: smooth up to the crease, or flat; --smooth-normals is an
// older name of --crease.
void addNormalsOptions(CLI::App& command, Settings& settings) {
    CLI::Option* crease =
        command.add_option("--crease", settings.smoothingCrease, "-t 4: smooth a mesh without normals, edges sharper than DEG degrees kept (default 60)")
            ->check(degrees());
    CLI::Option* alias = command.add_option("--smooth-normals", settings.smoothingCrease, "The same as --crease")
                             ->expected(0, 1)
                             ->default_str("60")
                             ->check(degrees());
    command.add_flag("--flat", settings.flat, "-t 4: keep the facets of a mesh without normals")->excludes(crease)->excludes(alias);
}

void addCopyTexturesOption(CLI::App& command, Settings& settings) {
    command.add_flag("--copy-textures", settings.copyTextures,
                     "-t 4: copy every image the model maps beside the outputs, under plain names, so that the folder renders anywhere");
}

// Normals given, once the file is read, to the corners that have none; every dialect writes them.
void addNormalRepairOptions(CLI::App& command, Settings& settings) {
    command.add_flag("--fix-normal-references", settings.fixNormalReferences,
                     "Give a corner without a normal the one its vertex has at a corner nearby, or a smooth one");
    command.add_option("--fix-normals", settings.fixNormalsCrease,
                       "Give faces without normals smooth ones, edges sharper than DEG degrees kept (default 60)")
        ->expected(0, 1)
        ->default_str("60")
        ->check(degrees());
}

// Smaller files: the numbers rounded to N decimal places once the file is read.
void addRoundingOptions(CLI::App& command, Settings& settings) {
    command.add_option("--round-vertices", settings.roundVertices, "Round positions to N decimal places (0 to 15)")->check(CLI::Range(0, 15));
    command.add_option("--round-normals", settings.roundNormals, "Round normals to N decimal places (0 to 15)")->check(CLI::Range(0, 15));
    command.add_option("--round-uvs", settings.roundUVs, "Round texture coordinates to N decimal places (0 to 15)")->check(CLI::Range(0, 15));
}

// --name: the identifier the 3.7 include declares the model under.
void addNameOption(CLI::App& command, Settings& settings) {
    command.add_option("--name", settings.modelName, "-t 4: the model's name in its include (default: made from the output name)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                const std::string problem = identifierProblem(text);
                return problem.empty() ? problem : "is no name for a model in POV-Ray: " + problem;
            },
            "ID"));
}

void addCommonOptions(CLI::App& command, Settings& settings, Command kind) {
    if (kind != Command::Reads) {
        command.add_option("-t,--mesh-type", settings.meshType,
                           kind == Command::Renders
                               ? "Mesh dialect: 0 TriMap macro mesh, 1 uvPOV mesh, 2 mesh2, 4 POV-Ray 3.7 mesh2 "
                                 "(default)"
                               : "Mesh dialect: 0 TriMap macro mesh, 1 uvPOV mesh, 2 mesh2, 4 POV-Ray 3.7 "
                                 "mesh2 (default); other values write only the scene file")
            ->transform(wholeNumber(-32768, 32767));
        command.add_flag("-y,--overwrite", settings.overwrite, "Overwrite existing output files without asking");
    }
    command.add_flag("--keep-degenerates", settings.keepDegenerates,
                     "Keep corners that repeat an earlier corner's position");
    CLI::Option* quiet =
        command.add_flag("-q,--quiet", settings.quiet, "Print errors only: no warnings and no summary of a file's changes");
    command.add_flag("-v,--verbose", settings.verbose,
                     "Print every warning (each skipped o and s statement too), the action and procedure of every "
                     "error, and timings")
        ->excludes(quiet);
    if (kind != Command::Reads) addNormalsOptions(command, settings);
    command.add_option("--threads", settings.threads,
                       kind == Command::ConvertsSeveral
                           ? "Threads for each file (default: all cores, shared among the files of -j)"
                           : "Threads to use (default: all cores)")
        ->transform(wholeNumber(1, 1024));
}

// An option that takes one of the words, in any letter case, shown in the help as "y|z" (CLI11's
// own transformers show the insides of their table there).
template <class T>
void takeOneOf(CLI::Option* option, const std::vector<std::pair<std::string, T>>& words) {
    std::string names;
    for (const auto& [word, value] : words) names.append(names.empty() ? "" : "|").append(word);
    option->type_name(names)->transform(CLI::Validator(
        [words, names](std::string& text) {
            for (const auto& [word, value] : words)
                if (CLI::detail::to_lower(text) == word) {
                    text = std::to_string(static_cast<int>(value));
                    return std::string();
                }
            return "takes " + names + ", not \"" + text + "\"";
        },
        ""));
}

// Of the 3.7 scene: which of the model's axes the camera takes as up.
void addUpOption(CLI::App& command, Settings& settings) {
    takeOneOf<UpAxis>(command.add_option("--up", settings.up, "-t 4: the model's up axis, y (default) or z (CAD, 3D printing, scans)"),
                      {{"y", UpAxis::Y}, {"z", UpAxis::Z}});
}

const std::vector<std::pair<std::string, CameraView>> kViews{
    {"front", CameraView::Front}, {"three-quarter", CameraView::ThreeQuarter}, {"side", CameraView::Side}, {"top", CameraView::Top}};

// Of the 3.7 scene: a camera of its own, read once --up is known.
void addCameraOption(CLI::App& command, std::string& text) {
    command.add_option("--camera", text,
                       "-t 4: the camera at X,Y,Z looking at LX,LY,LZ (the model's coordinates), FOV degrees from the "
                       "picture's bottom to its top (default 31.9); the 3D view's \"Copy as command line\" gives it")
        ->type_name("X,Y,Z:LX,LY,LZ[:FOV]")
        ->check(CLI::Validator(
            [](const std::string& value) {
                return cameraFromText(value, UpAxis::Y) ? std::string()
                                                        : "takes X,Y,Z:LX,LY,LZ[:FOV], two different points and a field "
                                                          "of view between 0 and 180 degrees, not \"" + value + "\"";
            },
            ""));
}

}  // namespace

// Standard output is a pipe whose reader has stopped reading (as "| head" does): it wanted no more.
bool readerOfStandardOutputGone() {
    struct stat status {};
    if (::fstat(1, &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
    pollfd output{.fd = 1, .events = POLLOUT, .revents = 0};
    return ::poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
}

// A verb's result on standard output is checked as every file's is: a write that failed (a full
// disk, a file-size limit) is an error, also when it was buffered until now.
int withStandardOutputClosed(int status) {
    errno = 0;
    bool failed = std::fflush(stdout) != 0;
    int error = errno;
    failed = std::ferror(stdout) != 0 || failed;
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed || error == EPIPE || readerOfStandardOutputGone()) return status;
    std::fprintf(stderr, "error: standard output: %s\n",
                 error != 0 ? std::strerror(error) : "a write failed, so what it holds is incomplete");
    return status == kDone ? kErrorReport : status;
}

int run(int argc, char** argv) {
    platform::cleanUpOnInterrupt();
    removePreviewFoldersLeftBehind();
    CLI::App app{"Converts Wavefront OBJ meshes into POV-Ray scene (.pov) and mesh include (.inc) files,\n"
                 "keeping every texture coordinate. Outputs are written beside each source file.",
                 "marlquin-cli"};
    app.set_version_flag("--version", "marlquin-cli " MARLQUIN_VERSION);
    app.require_subcommand(1, 1);
    Settings settings;
    std::vector<std::string> files;
    std::string from;

    CLI::App* info = app.add_subcommand("info", "Read OBJ files and print their statistics");
    info->add_option("FILE.obj", files, "OBJ files to read")->required();
    bool json = false;
    info->add_flag("--json", json, "Print one JSON object a file, on a line of its own, for scripts (jq reads them)");
    addCommonOptions(*info, settings, Command::Reads);

    CLI::App* convert = app.add_subcommand("convert", "Convert: write NAME.inc and NAME.pov beside each source");
    convert->add_option("FILE.obj", files, "OBJ files to convert")->required();
    addCommonOptions(*convert, settings, Command::ConvertsSeveral);
    convert->add_option("-o,--out-dir", settings.outDir, "Write the files into this folder instead, made if missing (not its parents)");
    convert->add_option("-j,--jobs", settings.jobs, "Convert this many files at once")->transform(wholeNumber(1, 256));
    addUpOption(*convert, settings);
    std::string cameraText;
    addCameraOption(*convert, cameraText);
    addNameOption(*convert, settings);
    addCopyTexturesOption(*convert, settings);
    addNormalRepairOptions(*convert, settings);
    addRoundingOptions(*convert, settings);

    CLI::App* exportCommand =
        app.add_subcommand("export", "Read SOURCE, then write its mesh under the output name of each TARGET");
    exportCommand->add_option("--from", from, "The OBJ file to read")->required();
    exportCommand->add_option("TARGET.obj", files, "Names to write the mesh under")->required();
    bool exportOBJ = false;
    exportCommand->add_flag("--obj", exportOBJ, "Write the mesh back as OBJ into each TARGET.obj, its material libraries and images beside it");
    addCommonOptions(*exportCommand, settings, Command::Writes);
    addUpOption(*exportCommand, settings);
    addNameOption(*exportCommand, settings);
    addCopyTexturesOption(*exportCommand, settings);
    addNormalRepairOptions(*exportCommand, settings);
    addRoundingOptions(*exportCommand, settings);

    CLI::App* obese = app.add_subcommand("obese", "Read FILE, then outline its faces of 5 or more corners in Obese.pov");
    obese->add_option("FILE.obj", from, "The OBJ file to read")->required();
    addCommonOptions(*obese, settings, Command::Writes);

    RenderSettings render;
    CLI::App* renderCommand =
        app.add_subcommand("render", "Convert FILE and render a preview picture with POV-Ray (default dialect 4)");
    renderCommand->add_option("FILE.obj", from, "The OBJ file to render")->required();
    renderCommand->add_option("-o,--output", render.output,
                              "The picture to write, PNG, JPEG, Targa, PPM or BMP by its extension, or a folder for "
                              "NAME.png (default: NAME.png beside the source)");
    renderCommand->add_option("--size", render.size, "Picture size WIDTHxHEIGHT (default 640x480)");
    renderCommand->add_option("--time-limit", render.timeLimit, "Seconds POV-Ray may take (default 120)")
        ->transform(wholeNumber(1, 86400));
    renderCommand->add_option("--library", render.libraries, "A folder where POV-Ray looks for includes and images")
        ->allow_extra_args(false);
    renderCommand->add_flag("--beside", render.beside, "Write the scene and mesh include beside the source");
    addCommonOptions(*renderCommand, settings, Command::Renders);
    addUpOption(*renderCommand, settings);
    addCameraOption(*renderCommand, cameraText);
    addNormalRepairOptions(*renderCommand, settings);
    addRoundingOptions(*renderCommand, settings);
    takeOneOf(renderCommand->add_option("--view", settings.view, "Where the camera looks from (default: three-quarter, or face-on for a flat model)"),
              kViews);

    AnimateSettings animate;
    CLI::App* animateCommand = app.add_subcommand(
        "animate", "Convert a sequence of OBJ files, one a frame, into a POV-Ray animation: NAME.pov, NAME.ini and a mesh "
                   "include per frame in NAME_frames/; render it here or on a cluster, and make a video");
    animateCommand->add_option("FRAME.obj", files, "The frames, numbered at the end of their names (walk_1.obj ...)")->required();
    addCommonOptions(*animateCommand, settings, Command::ConvertsSeveral);
    animateCommand->add_option("-o,--out-dir", animate.outDir, "The animation's folder, made if missing (default: the first frame's)");
    animateCommand->add_option("-j,--jobs", settings.jobs, "Convert (and render) this many frames at once")->transform(wholeNumber(1, 256));
    addCopyTexturesOption(*animateCommand, settings);
    animateCommand->add_option("--name", animate.name, "The animation's name (default: the name the frames share before their numbers)");
    addUpOption(*animateCommand, settings);
    takeOneOf(animateCommand->add_option("--view", settings.view, "-t 4: where the camera looks from (default: three-quarter, or face-on for a flat model)"),
              kViews);
    animateCommand->add_flag("--follow", animate.follow, "Frame each frame on its own, rather than all frames once with a camera that holds still");
    animateCommand->add_flag("--force", animate.force, "Convert and render every frame, also those up to date");
    animateCommand->add_flag("--render", animate.render, "Render every frame into NAME_NUMBER.png with POV-Ray on this machine");
    animateCommand->add_option("--size", animate.size, "Picture size WIDTHxHEIGHT (default 640x480)");
    animateCommand->add_option("--time-limit", animate.timeLimit, "Seconds POV-Ray may take for a frame on this machine (default 3600)")
        ->transform(wholeNumber(1, 86400));
    animateCommand->add_option("--video", animate.video, "Make the frames rendered into a video with ffmpeg: .mp4 (H.264), .webm or .gif");
    animateCommand->add_option("--fps", animate.fps, "Frames per second of the video (default 24)")->transform(wholeNumber(1, 240));
    animateCommand->add_option("--farm", animate.farm,
                               "slurm: render the frames as one Slurm array job (NAME.sbatch, submitted with sbatch; the folder "
                               "must be one the nodes share); print: print one POV-Ray command per frame")
        ->check(CLI::IsMember({"slurm", "print"}).description(""))
        ->type_name("slurm|print");
    animateCommand->add_option("--frames-per-task", animate.framesPerTask, "Frames each Slurm task renders (default: so that no more than 100 tasks run)")
        ->transform(wholeNumber(1, 1000000));
    animateCommand->add_flag("--wait", animate.wait, "Wait for the Slurm job, showing the frames on disk, then make the video");
    addAnimateFarmOptions(*animateCommand, animate);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kDone : kBadUsage;
    }
    if (!cameraText.empty()) settings.camera = cameraFromText(cameraText, settings.up);
    if (!settings.modelName.empty() && files.size() > 1) {
        std::fprintf(stderr, "error: --name names one model; give it one file at a time\n");
        return kBadUsage;
    }
    if (info->parsed()) return runInfo(settings, files, json);
    if (convert->parsed()) return convertEach(settings, files);
    if (exportCommand->parsed()) return runExport(settings, from, files, exportOBJ);
    if (animateCommand->parsed()) return runAnimate(settings, animate, files);
    if (renderCommand->parsed()) return runRender(settings, from, render);
    return runObese(settings, from);
}

}  // namespace marlquin::cli

int main(int argc, char** argv) { return marlquin::cli::withStandardOutputClosed(marlquin::cli::run(argc, argv)); }
