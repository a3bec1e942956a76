// marlquin-cli: converts Wavefront OBJ files into POV-Ray scene and mesh include files.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/core/driver.h"
#include "app/core/render.h"
#include "cli/console_ui.h"
#include "platform/paths.h"
#include "platform/temporary_folder.h"
#include "pov/numbers.h"

namespace marlquin::cli {

namespace {

enum ExitStatus { kDone = 0, kErrorReport = 1, kBadUsage = 2, kCancelled = 3 };

struct Settings {
    int16_t meshType = 4;  // the window keeps the settings file's 1
    bool keepDegenerates = false;
    bool overwrite = false;
    bool quiet = false;
    unsigned jobs = 1;
    unsigned threads = 0;  // per file; 0: all cores, shared among the files of -j
    double smoothingCrease = -1;  // see RunState::SmoothingCrease
    CameraView view = CameraView::Automatic;
};

// A store, a run state and a console: one for the whole command, or one per file with -j.
class Session {
public:
    explicit Session(const Settings& settings)
        : ui_(run_, {settings.quiet, settings.overwrite, ::isatty(0) == 1, ::isatty(2) == 1}) {
        apply(settings);
    }
    // A console that writes into out and asks no questions, for one of several files converted at
    // once: it gets its share of the processor's threads unless --threads gives their number.
    Session(const Settings& settings, std::FILE* out) : ui_(run_, {settings.quiet, settings.overwrite, false, false}, out) {
        apply(settings);
        if (settings.threads == 0)
            run_.ThreadsPerFile = static_cast<uint16_t>(std::max(1u, std::thread::hardware_concurrency() / settings.jobs));
    }

    RunOutcome run(std::string_view action, const std::vector<std::string>& sources) {
        run_.CurrentAction = action;
        return Execute_Procedure(job_, sources);
    }
    RunOutcome run(std::string_view action, std::span<const Entry> entries) {
        run_.CurrentAction = action;
        return Execute_Procedure(job_, entries);
    }

    const MeshStore& store() const { return store_; }
    const RunState& state() const { return run_; }

private:
    void apply(const Settings& settings) {
        run_.MeshType = settings.meshType;
        run_.RemoveDegenerates = !settings.keepDegenerates;
        run_.ThreadsPerFile = static_cast<uint16_t>(settings.threads);
        run_.SmoothingCrease = settings.smoothingCrease;
        run_.View = settings.view;
    }

    MeshStore store_;
    RunState run_;
    ConsoleUI ui_;
    Job job_{store_, run_, ui_};
};

int exitStatusOf(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Done: return kDone;
        case RunOutcome::Cancelled: return kCancelled;
        case RunOutcome::Failed: return kErrorReport;
    }
    return kErrorReport;
}

// A bare file name is taken from the current folder, so that its outputs land there too.
std::vector<std::string> sourcePaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        paths.push_back(argument.find('/') == std::string::npos ? sourcePathIn(".", argument) : argument);
    return paths;
}

void printInfo(const std::string& path, const Session& session) {
    const MeshStore& s = session.store();
    const RunState& run = session.state();
    std::printf("file: %s\nlines: %d\nvertices: %d\nnormals: %d\nuvs: %d\nfaces: %d\ntriangles: %d\n", path.c_str(),
                run.LineTotal, s.VertexCount(), s.NormalCount(), s.UVCount(), s.FaceCount(), s.TriangleCount());
    std::printf("groups: %d\nmaterials: %d\ndegenerate-corners: %d\nmissing-normals: %d\n", s.GroupCount(),
                s.MaterialCount(), run.DegenerateCount, run.MissingNormalCount);
    std::printf("bounds: %s %s %s %s %s %s\n", bareNumber(s.BoundsMinX).c_str(), bareNumber(s.BoundsMinY).c_str(),
                bareNumber(s.BoundsMinZ).c_str(), bareNumber(s.BoundsMaxX).c_str(), bareNumber(s.BoundsMaxY).c_str(),
                bareNumber(s.BoundsMaxZ).c_str());
}

int runInfo(const Settings& settings, const std::vector<std::string>& files) {
    Session session(settings);
    bool first = true;
    for (const std::string& path : sourcePaths(files)) {
        RunOutcome outcome = session.run(kImportAction, {path});
        if (outcome != RunOutcome::Done) return exitStatusOf(outcome);
        if (!first) std::printf("\n");
        printInfo(path, session);
        first = false;
    }
    return kDone;
}

void listWritten(const std::vector<std::string>& sources, bool meshInclude) {
    for (const std::string& source : sources) {
        std::string base = outputBaseOf(source);
        if (meshInclude) std::printf("wrote: %s.inc\n", base.c_str());
        std::printf("wrote: %s.pov\n", base.c_str());
    }
}

struct FileRun {
    RunOutcome outcome = RunOutcome::Done;
    std::string messages;
};

// Converts one file in a run of its own, keeping what it would print.
FileRun convertAlone(const Settings& settings, const std::string& source) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    FileRun result;
    {
        Session session(settings, out);
        result.outcome = session.run(kConvertAction, {source});
    }
    std::fclose(out);
    result.messages.assign(buffer, size);
    std::free(buffer);
    return result;
}

// Each file gets its own store and run; their messages are printed in the order of the files, each
// file's together. An existing output file is overwritten only with -y.
int runConvertInParallel(const Settings& settings, const std::vector<std::string>& sources) {
    std::vector<FileRun> results(sources.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < sources.size(); i = next++) results[i] = convertAlone(settings, sources[i]);
    };
    std::vector<std::jthread> workers;
    for (unsigned w = 0; w < std::min<std::size_t>(settings.jobs, sources.size()); ++w) workers.emplace_back(work);
    workers.clear();
    int status = kDone;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::fputs(results[i].messages.c_str(), stderr);
        if (results[i].outcome == RunOutcome::Done) listWritten({sources[i]}, convertWriterFor(settings.meshType) != nullptr);
        else if (status == kDone) status = exitStatusOf(results[i].outcome);
    }
    return status;
}

int runConvert(const Settings& settings, const std::vector<std::string>& files) {
    std::vector<std::string> sources = sourcePaths(files);
    if (settings.jobs > 1 && sources.size() > 1) return runConvertInParallel(settings, sources);
    Session session(settings);
    RunOutcome outcome = session.run(kConvertAction, sources);
    if (outcome == RunOutcome::Done) listWritten(sources, convertWriterFor(settings.meshType) != nullptr);
    return exitStatusOf(outcome);
}

int runExport(const Settings& settings, const std::string& from, const std::vector<std::string>& targets) {
    Session session(settings);
    RunOutcome outcome = session.run(kImportAction, sourcePaths({from}));
    if (outcome != RunOutcome::Done) return exitStatusOf(outcome);
    std::vector<std::string> sources = sourcePaths(targets);
    outcome = session.run(kExportAction, sources);
    if (outcome == RunOutcome::Done) listWritten(sources, exportWriterFor(settings.meshType) != nullptr);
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

bool parseSize(const std::string& text, int& width, int& height) {
    char separator = 0;
    char rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &width, &separator, &height, &rest) == 3 &&
           (separator == 'x' || separator == 'X') && width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

std::string renderHint(int16_t meshType) {
    if (meshType == 1 || meshType == 2)
        return "\n(dialects 1 and 2 are for the unofficial uv-mapping POV-Ray versions; -t 4 renders in POV-Ray 3.7)";
    if (meshType == 0) return "\n(the TriMap dialect needs Trimap.mcr and Marlquin.tga beside the source or in a --library folder)";
    return {};
}

// Converts the file (in a scratch folder unless asked to write beside it), then renders the scene.
int runRender(const Settings& settings, const std::string& file, const RenderSettings& options) {
    RenderRequest request;
    if (!parseSize(options.size, request.width, request.height)) {
        std::fprintf(stderr, "error: --size takes WIDTHxHEIGHT, such as 640x480\n");
        return kBadUsage;
    }
    const std::string source = sourcePaths({file}).front();
    platform::TemporaryFolder scratch("marlquin-preview");
    std::string base = outputBaseOf(source);
    if (!options.beside) {
        if (scratch.path().empty()) {
            std::fprintf(stderr, "error: no scratch folder could be made: %s\n", std::strerror(scratch.error()));
            return kErrorReport;
        }
        base = scratch.path() + "/" + platform::FileNamePart(source, true);
    }
    Session session(settings);
    const Entry entry{source, base};
    RunOutcome outcome = session.run(kConvertAction, std::span(&entry, 1));
    if (outcome != RunOutcome::Done) return exitStatusOf(outcome);

    request.scene = base + ".pov";
    request.output = options.output.empty() ? outputBaseOf(source) + ".png" : options.output;
    request.timeLimit = std::chrono::seconds(options.timeLimit);
    // POV-Ray runs in the scene's folder, so folders given relative to ours are made absolute.
    for (const std::string& folder : options.libraries) request.libraryPaths.push_back(std::filesystem::absolute(folder));
    request.libraryPaths.push_back(std::filesystem::absolute(platform::FolderPart(source)));
    RenderResult result = renderScene(request);
    if (result.outcome != RenderOutcome::Rendered) {
        std::fprintf(stderr, "error: %s%s\n", result.message.c_str(), renderHint(settings.meshType).c_str());
        return kErrorReport;
    }
    std::printf("wrote: %s\n", request.output.c_str());
    return kDone;
}

void addCommonOptions(CLI::App& command, Settings& settings, bool writes) {
    if (writes) {
        command.add_option("-t,--mesh-type", settings.meshType,
                           "Mesh dialect: 0 TriMap macro mesh, 1 uvPOV mesh, 2 mesh2, 4 POV-Ray 3.7 mesh2 "
                           "(default); other values write only the scene file");
        command.add_flag("-y,--overwrite", settings.overwrite, "Overwrite existing output files without asking");
    }
    command.add_flag("--keep-degenerates", settings.keepDegenerates,
                     "Keep corners that repeat an earlier corner's position");
    command.add_flag("-q", settings.quiet, "Print no warnings");
    if (writes)
        command.add_option("--smooth-normals", settings.smoothingCrease,
                           "-t 4: give a mesh without normals smooth ones, edges sharper than DEG degrees kept (default 60)")
            ->expected(0, 1)
            ->default_str("60")
            ->check(CLI::Range(0.0, 180.0));
    command.add_option("--threads", settings.threads, "Threads for each file (default: all cores, shared among the files of -j)")
        ->check(CLI::Range(1u, 1024u));
}

}  // namespace

int run(int argc, char** argv) {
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
    addCommonOptions(*info, settings, false);

    CLI::App* convert = app.add_subcommand("convert", "Convert: write NAME.inc and NAME.pov beside each source");
    convert->add_option("FILE.obj", files, "OBJ files to convert")->required();
    addCommonOptions(*convert, settings, true);
    convert->add_option("-j,--jobs", settings.jobs, "Convert this many files at once")->check(CLI::Range(1u, 256u));

    CLI::App* exportCommand =
        app.add_subcommand("export", "Read SOURCE, then write its mesh under the output name of each TARGET");
    exportCommand->add_option("--from", from, "The OBJ file to read")->required();
    exportCommand->add_option("TARGET.obj", files, "Names to write the mesh under")->required();
    addCommonOptions(*exportCommand, settings, true);

    CLI::App* obese = app.add_subcommand("obese", "Read FILE, then outline its faces of 5 or more corners in Obese.pov");
    obese->add_option("FILE.obj", from, "The OBJ file to read")->required();
    addCommonOptions(*obese, settings, true);

    RenderSettings render;
    CLI::App* renderCommand =
        app.add_subcommand("render", "Convert FILE and render a preview picture with POV-Ray (default dialect 4)");
    renderCommand->add_option("FILE.obj", from, "The OBJ file to render")->required();
    renderCommand->add_option("-o,--output", render.output, "The PNG to write (default: NAME.png beside the source)");
    renderCommand->add_option("--size", render.size, "Picture size WIDTHxHEIGHT (default 640x480)");
    renderCommand->add_option("--time-limit", render.timeLimit, "Seconds POV-Ray may take (default 120)")
        ->check(CLI::PositiveNumber);
    renderCommand->add_option("--library", render.libraries, "A folder where POV-Ray looks for includes and images");
    renderCommand->add_flag("--beside", render.beside, "Write the scene and mesh include beside the source");
    addCommonOptions(*renderCommand, settings, true);
    renderCommand->remove_option(renderCommand->get_option("--smooth-normals"));
    double crease = 60;
    bool flat = false;
    renderCommand->add_option("--crease", crease, "Smooth a mesh without normals up to DEG degrees (default 60)")
        ->check(CLI::Range(0.0, 180.0));
    renderCommand->add_flag("--flat", flat, "Keep the facets of a mesh without normals");
    const std::map<std::string, CameraView> views{{"front", CameraView::Front},
                                                  {"three-quarter", CameraView::ThreeQuarter},
                                                  {"side", CameraView::Side},
                                                  {"top", CameraView::Top}};
    renderCommand->add_option("--view", settings.view, "front, three-quarter, side or top (default: front, or face-on for a flat model)")
        ->transform(CLI::CheckedTransformer(views));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kDone : kBadUsage;
    }
    if (info->parsed()) return runInfo(settings, files);
    if (convert->parsed()) return runConvert(settings, files);
    if (exportCommand->parsed()) return runExport(settings, from, files);
    if (renderCommand->parsed()) {
        settings.smoothingCrease = flat ? -1 : crease;
        return runRender(settings, from, render);
    }
    return runObese(settings, from);
}

}  // namespace marlquin::cli

int main(int argc, char** argv) { return marlquin::cli::run(argc, argv); }
