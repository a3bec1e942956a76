#pragma once
// What every verb of marlquin-cli shares: its settings, the exit statuses, and a session of a
// store, a run state and a console.
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/animation.h"
#include "core/driver.h"
#include "core/preview.h"
#include "cli/console_ui.h"
#include "run/chunk_workers.h"
#include "pov/conventions.h"

namespace marlquin::cli {

enum ExitStatus { kDone = 0, kErrorReport = 1, kBadUsage = 2, kCancelled = 3 };

struct Settings {
    int16_t meshType = 4;  // the window keeps the settings file's 1
    bool keepDegenerates = false;
    bool overwrite = false;
    bool quiet = false;    // errors only
    bool verbose = false;  // every warning, the action and procedure of errors, timings
    unsigned jobs = 1;
    unsigned threads = 0;  // per file; 0: all cores, shared among the files of -j
    double smoothingCrease = kDefaultCrease;  // see RunState::SmoothingCrease
    bool flat = false;                        // --flat: the crease is taken as none
    bool fixNormalReferences = false;         // see RunState::FixNormalReferences
    double fixNormalsCrease = -1;             // see RunState::FixNormalsCrease
    int roundVertices = -1, roundNormals = -1, roundUVs = -1;  // see RunState::RoundVertices
    std::string modelName;                    // see RunState::ModelName
    bool copyTextures = false;                // see RunState::CopyTextures
    StatisticsPlaces statistics = StatisticsPlaces::Scene;
    CameraView view = CameraView::Automatic;
    UpAxis up = UpAxis::Y;
    std::optional<Camera> camera;  // of the 3.7 scene, in place of the view's
    std::string outDir;    // of convert; beside each source when empty

    // What a run converts with, as the options above name it.
    ConversionSettings conversion() const;
};

// What a console of one file's run is told besides the settings.
struct FileConsole {
    std::string label;               // named in its messages when the run has several files
    std::string path;                // the source's path, as the reader names it
    bool overwriteAccepted = false;  // an earlier file's overwrite question was answered yes
};

// A store, a run state and a console: one for the whole command, or one per file with -j.
class Session {
public:
    explicit Session(const Settings& settings, const FileConsole& console = {})
        : ui_(run_, {.quiet = settings.quiet,
                     .verbose = settings.verbose,
                     .overwrite = settings.overwrite || console.overwriteAccepted,
                     .interactive = ::isatty(0) == 1,
                     .progressBar = ::isatty(2) == 1,
                     .fileLabel = console.label,
                     .filePath = console.path}) {
        apply(settings);
    }
    // A console that writes into out and asks no questions, for one of several files converted at
    // once: it gets its share of the processor's threads unless --threads gives their number.
    Session(const Settings& settings, const FileConsole& console, std::FILE* out)
        : ui_(run_,
              {.quiet = settings.quiet,
               .verbose = settings.verbose,
               .overwrite = settings.overwrite,
               .fileLabel = console.label,
               .filePath = console.path},
              out) {
        apply(settings);
        if (settings.threads == 0)
            run_.ThreadsPerFile = static_cast<uint16_t>(threadsEachOf(settings.jobs));
    }

    // The overwrite question for a file written outside a run; false when it was refused.
    bool mayOverwrite(const std::string& path) {
        run_.OverwriteAnswer = false;
        run_.Cancelled = false;
        CheckOverwrite(job_, path);
        return !run_.Cancelled;
    }

    RunOutcome run(std::string_view action, const std::vector<std::string>& sources) {
        run_.CurrentAction = action;
        return Execute_Procedure(job_, sources);
    }
    RunOutcome run(std::string_view action, std::span<const Entry> entries) {
        run_.CurrentAction = action;
        return Execute_Procedure(job_, entries);
    }
    RunOutcome animate(const Animation& animation, const AnimationOptions& options, AnimationWritten* written = nullptr) {
        return Animate(job_, animation, options, written);
    }
    // The session's store, run state and console, for work that goes on after a run.
    Job& job() { return job_; }
    // Writes the scene with the session's settings and renders it.
    PreviewResult preview(const PreviewRequest& request) { return renderPreview(job_, request); }

    const MeshStore& store() const { return store_; }
    const RunState& state() const { return run_; }
    const ConsoleUI& console() const { return ui_; }

private:
    void apply(const Settings& settings) { run_.conversion() = settings.conversion(); }

    MeshStore store_;
    RunState run_;
    ConsoleUI ui_;
    Job job_{store_, run_, ui_};
};

int exitStatusOf(RunOutcome outcome);

// A picture size WIDTHxHEIGHT, each from 1 to 16384 in decimal digits.
bool parseSize(const std::string& text, int& width, int& height);

// The folder an option names for the outputs, made when it is missing: that folder only, as
// mkdir without -p makes it. kDone when it is there; else the exit status, after an error that
// names the folder in the way or the missing one above it.
int makeOutputFolder(const std::string& folder, std::string_view option);

// A bare file name is taken from the current folder, so that its outputs land there too.
std::vector<std::string> sourcePaths(const std::vector<std::string>& arguments);

}  // namespace marlquin::cli
