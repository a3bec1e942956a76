// marlquin-cli animate: a sequence of OBJ files, one a frame, as a POV-Ray animation; its frames
// rendered on this machine, as a Slurm array job or by any other queue, and made into a video.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "cli/batch.h"
#include "cli/verb_options.h"
#include "cli/verbs.h"
#include "core/animation_render.h"
#include "core/farm.h"
#include "core/slurm_farm.h"
#include "core/video.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/dialects.h"

namespace marlquin::cli {

namespace {

// Filled by the options defineAnimate binds to its fields, then read by runAnimate and its helpers
// through a const reference. Zero and the empty string mean "not given" for the Slurm numbers, the
// texts and the lists, which is how the checks tell what the user asked for.
struct AnimateSettings {
    std::vector<std::string> files;  // the frames
    std::string outDir;  // the animation's folder; the first frame's when empty
    std::string name;    // the frames' common name when empty
    // Given to the conversion alone; the rendering half does not read it.
    bool follow = false;
    bool force = false;
    bool render = false;
    // Kept as text until runAnimate parses it, so a bad size is refused with animate's own message
    // before a frame is touched.
    std::string size = "640x480";
    // The video's file name; its presence is the whole request for a video, as there is no flag
    // beside it.
    std::string video;
    int fps = 24;
    std::string farm;  // "slurm" or "print"; empty: this machine
    // 0 when not given: the number is passed on as it is and the Slurm farm chooses.
    unsigned framesPerTask = 0;
    bool wait = false;
    int timeLimit = 3600;  // seconds for each frame on this machine
    // What the Slurm job asks for.
    std::string partition, time, mem, account;
    unsigned cpusPerTask = 0;  // 0: --threads, when given
    unsigned maxTasks = 0;
    // Passed on one by one in the order given; of their content only control characters are
    // checked here.
    std::vector<std::string> sbatchArguments;
    bool cancelOnInterrupt = false;
    std::string frames;  // FIRST-LAST: only those frames of the sequence
    unsigned step = 1;   // every step-th frame of the sequence
    bool allowGaps = false;  // numbers missing from the sequence hold the frame before them
};

// Returns the exit status along with printing, so that a caller can refuse in one statement:
// return badUsage(...).
int badUsage(const std::string& text) {
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return kBadUsage;
}

// Either way of rendering counts, also --farm print, which only prints the commands: they too need
// a dialect that POV-Ray 3.7 reads and picture names that hit no source.
bool renders(const AnimateSettings& options) { return options.render || !options.farm.empty(); }

bool holdsControl(const std::string& text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there, below
    // 0x20, and an accented name would be refused as a control character.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The Slurm job's requests, each an option of sbatch and its value.
std::vector<std::pair<std::string, std::string>> slurmRequestsOf(const Settings& settings, const AnimateSettings& options) {
    // Used both for the job itself and for checking the options, so a request added here is
    // checked for control characters as well.
    std::vector<std::pair<std::string, std::string>> requests;
    // The pairs hold pointers to the option texts, which spares copying the empty ones. The first
    // element spells out std::pair so that the type of the list can be deduced from it.
    for (const auto& [option, value] : {std::pair{"--partition", &options.partition}, {"--time", &options.time},
                                        {"--mem", &options.mem}, {"--account", &options.account}})
        if (!value->empty()) requests.emplace_back(option, *value);
    // --cpus-per-task wins over --threads; with neither given the sum is 0 and no request is made.
    // With --threads 8 alone the job asks for 8 CPUs a task.
    if (const unsigned cpus = options.cpusPerTask != 0 ? options.cpusPerTask : settings.threads; cpus != 0)
        requests.emplace_back("--cpus-per-task", std::to_string(cpus));
    // The order is fixed: the four texts first, the CPUs last.
    return requests;
}

// What in the Slurm options cannot be, or empty.
std::string problemWithSlurmOptions(const Settings& settings, const AnimateSettings& options) {
    // Default settings stand in for the user's here, so that --threads, which also serves the
    // other farms, does not count as a Slurm option and get a local render refused.
    const bool asked = !slurmRequestsOf({}, options).empty() || options.maxTasks != 0 || !options.sbatchArguments.empty() ||
                       options.cancelOnInterrupt;
    // Tested first, so the checks below may take it that a Slurm option comes with --farm slurm.
    if (asked && options.farm != "slurm")
        return "--partition, --time, --mem, --cpus-per-task, --account, --max-tasks, --sbatch-arg and --cancel-on-interrupt are for "
               "--farm slurm";
    // Without --wait the command ends once the job is submitted, and there is nothing left to
    // interrupt.
    if (options.cancelOnInterrupt && !options.wait) return "--cancel-on-interrupt cancels the job that --wait waits for: give --wait";
    // Here the real settings are used, so the values checked are the very ones farmFor hands to
    // the farm. A line break in one would split its line in the job script.
    for (const auto& [option, value] : slurmRequestsOf(settings, options))
        if (holdsControl(value)) return option + " cannot hold a line break or another control character";
    for (const std::string& argument : options.sbatchArguments)
        if (holdsControl(argument)) return "--sbatch-arg cannot hold a line break or another control character";
    return {};
}

// What in the options cannot go together, or empty.
std::string problemWithOptions(const Settings& settings, const AnimateSettings& options) {
    // The first problem found is the one told, so the order below decides which message a user
    // with several mistakes sees first.
    if (std::string problem = problemWithSlurmOptions(settings, options); !problem.empty()) return problem;
    const Dialect& dialect = dialectOf(settings.meshType);
    // A dialect without a convertWriter has no mesh writer for the frames, so this is refused even
    // when nothing is to be rendered.
    if (dialect.convertWriter == nullptr) return "animate writes the mesh dialects " + writtenMeshTypes() + " (-t)";
    // Asked only when rendering: converting to such a dialect for another POV-Ray remains allowed.
    if (renders(options) && !dialect.rendersIn37)
        return "the dialects " + meshTypesNotRenderedIn37() +
               " are for the unofficial uv-mapping POV-Rays, which POV-Ray 3.7 does not render: use -t 4 to render";
    if (options.render && !options.farm.empty())
        return "--render renders on this machine and --farm elsewhere: give one of them";
    if (!options.video.empty()) {
        // --farm print is left out on purpose: its commands run later and elsewhere, so this
        // command never has the pictures to make a video of.
        if (!options.render && options.farm != "slurm")
            return "--video makes the video of the frames rendered: use it with --render or --farm slurm";
        if (const std::string problem = videoNameProblem(options.video); !problem.empty()) return problem;
    }
    // Also catches --cancel-on-interrupt's companion when it is given alone, as in --render
    // --wait.
    if (options.wait && options.farm != "slurm") return "--wait waits for a Slurm job: use it with --farm slurm";
    if (options.framesPerTask != 0 && options.farm != "slurm") return "--frames-per-task is for --farm slurm";
    return {};
}

// The files of the frames: one alone, a run of frames step apart as FIRST to LAST, else a list;
// the first with its folder.
std::string framesWording(const std::vector<int32_t>& frames, const std::function<std::string(int32_t)>& pathOf, int32_t step) {
    // Needs at least one frame, in ascending order, and a step of 1 or more; the callers skip it
    // for an empty list. With step 10, the frames 10, 20, 30 give (30 - 10) / 10 + 1 = 3, their
    // count, so they are told as a run. The frames 1, 2, 4 with step 1 give 4 against 3 and are
    // listed by name.
    const bool consecutive = (frames.back() - frames.front()) / step + 1 == static_cast<int32_t>(frames.size());
    if (frames.size() == 1) return pathOf(frames.front());
    if (consecutive) return pathOf(frames.front()) + " to " + platform::FileNamePart(pathOf(frames.back()));
    std::vector<std::string> names;
    // Only the first name keeps its folder, as the frames share one and repeating it would make
    // the line unreadable.
    for (int32_t frame : frames) names.push_back(names.empty() ? pathOf(frame) : platform::FileNamePart(pathOf(frame)));
    return listOfNames(names);
}

// On standard output, unless that is for the commands of --farm print: the files written, and how
// many frames were up to date.
void listConverted(const Animation& animation, const AnimationWritten& written, std::FILE* out) {
    for (const std::string& file : written.files) std::fprintf(out, "wrote: %s\n", file.c_str());
    // written.includes holds the numbers of the frames converted in this run, not file names. With
    // 48 frames and 5 of them converted the line reads "43 of 48 frames up to date, 5 converted".
    const std::size_t all = animation.frames().size(), converted = written.includes.size();
    if (converted != all) std::fprintf(out, "%zu of %zu frames up to date, %zu converted\n", all - converted, all, converted);
    if (converted != 0)
        std::fprintf(out, "wrote: %s (%zu frame%s)\n",
                     framesWording(written.includes, [&](int32_t frame) { return animation.includePath(frame); }, animation.step()).c_str(), converted,
                     converted == 1 ? "" : "s");
    // Flushed before rendering starts, which may take hours: into a pipe or a file, output is
    // buffered and would otherwise show up only much later.
    std::fflush(out);
}

// Turns the options into one of three farms, which renderFrames then drives through their common
// interface. No farm given means this machine, as renderFrames is reached only when rendering was
// asked for.
std::unique_ptr<RenderFarm> farmFor(const Settings& settings, const AnimateSettings& options, const Animation& animation,
                                    int width, int height) {
    // The commands go to standard output, which is why the reports of this kind of run are sent to
    // standard error or left out.
    if (options.farm == "print") return std::make_unique<PrintedFarm>(stdout, settings.jobs, settings.threads);
    if (options.farm == "slurm") {
        SlurmFarm::Settings slurm;
        slurm.framesPerTask = options.framesPerTask;
        slurm.wait = options.wait;
        slurm.requests = slurmRequestsOf(settings, options);
        slurm.maxTasks = options.maxTasks;
        slurm.sbatchArguments = options.sbatchArguments;
        slurm.force = options.force;
        slurm.cancelOnInterrupt = options.cancelOnInterrupt;
        // Without --wait this command is gone before the pictures exist, so the video has to
        // become a job of its own. With --wait it is left to the request that renderFrames makes.
        if (!options.video.empty() && !options.wait) {
            slurm.video = VideoRequest{options.video, options.fps};
            slurm.onVideoSubmitted = [video = options.video](const std::string& id) {
                std::printf("submitted: Slurm job %s makes the video %s once the frames' job has ended well\n", id.c_str(), video.c_str());
                std::fflush(stdout);
            };
        }
        const std::string script = SlurmFarm::scriptPath(animation);
        // The path is captured by value, since the local string is gone by the time the farm calls
        // this.
        slurm.onSubmitted = [script](const std::string& id, std::size_t frames) {
            std::printf("submitted: Slurm job %s, %zu frames (the job script is %s)\n", id.c_str(), frames, script.c_str());
            std::fflush(stdout);
        };
        return std::make_unique<SlurmFarm>(slurm);
    }
    LocalFarm::Settings local;
    local.jobs = settings.jobs;
    local.threads = settings.threads;
    // The picture size is given to this farm alone here; the conversion has received the same
    // numbers through session.animate.
    local.width = width;
    local.height = height;
    local.timeLimit = std::chrono::seconds(options.timeLimit);
    return std::make_unique<LocalFarm>(local);
}


// Why the outputs the options ask for cannot be written, or empty: the animation's folder in a
// command, a frame at a picture's or the video's name, a video name taken by a folder or a pipe.
std::string problemWithOutputs(const AnimateSettings& options, const Animation& animation) {
    // Both of these put the folder into commands that a shell reads, a local render does not. The
    // second argument tells the two kinds apart.
    if (options.farm == "print" || options.farm == "slurm")
        if (std::string problem = farmFolderProblem(animation, options.farm == "slurm"); !problem.empty()) return problem;
    // Gathers what this run would write besides the converted files, to be compared with the
    // frames' sources in one go: a source overwritten by an output would be lost.
    std::vector<std::string> outputs;
    if (renders(options)) outputs = picturesOf(animation);
    if (options.farm == "slurm") outputs.push_back(SlurmFarm::scriptPath(animation));
    if (!options.video.empty()) {
        // The place is checked before the name joins the list, so a folder at that name gets the
        // more exact message.
        if (std::string problem = videoPlaceProblem(options.video); !problem.empty()) return problem;
        outputs.push_back(options.video);
    }
    return outputIsASource(animation, outputs);
}

// Renders the frames that are out of date, then makes the video; tells what it wrote.
int renderFrames(Session& session, const Settings& settings, const AnimateSettings& options, const Animation& animation,
                 int width, int height) {
    // Held here because renderAnimation takes the farm by reference; it must live until that call
    // is over.
    const std::unique_ptr<RenderFarm> farm = farmFor(settings, options, animation, width, height);
    AnimationRenderRequest request;
    request.force = options.force;
    // Set for each kind of farm; the fields are the same as those farmFor gives to a Slurm job
    // that is not waited for.
    if (!options.video.empty()) request.video = VideoRequest{options.video, options.fps};
    request.onFramesChosen = [&](const std::vector<int32_t>& frames) {
        // Silent for --farm print, so that a shell reading standard output finds commands and
        // nothing else.
        if (frames.empty() && options.farm != "print") std::printf("every frame of %s is rendered already\n", animation.scenePath().c_str());
    };
    const AnimationRendered rendered = renderAnimation(session.job(), animation, *farm, request);
    if (rendered.refused) return kCancelled;
    const std::vector<int32_t>& frames = rendered.frames;
    const FarmResult& result = rendered.farm;
    if (result.outcome == FarmOutcome::Failed) {
        if (result.message.empty()) return kCancelled;  // a file's overwrite was refused, as it said
        const std::string_view needs = dialectOf(settings.meshType).renderNeeds;
        // A time-out gets the hint about --time-limit. Otherwise the dialect's needs are told, if
        // it has such, because a missing include is a likely cause of a failed render.
        const std::string hint = result.timedOut ? " Give it more seconds with --time-limit."
                                 : needs.empty() ? ""
                                                 : "\n(" + std::string(needs) + " in the animation's folder)";
        std::fprintf(stderr, "error: %s%s\n", result.message.c_str(), hint.c_str());
        return kErrorReport;
    }
    // What remains is an outcome neither failed nor rendered, as when the work was handed on.
    // There are no pictures to report yet, and the command has ended well.
    if (result.outcome != FarmOutcome::Rendered) return kDone;
    // Empty when every picture was up to date, which was told above; the video may still have been
    // made and is reported below.
    if (!frames.empty())
        std::printf("wrote: %s (%zu of %zu frames rendered)\n",
                    framesWording(frames, [&](int32_t frame) { return animation.picturePath(frame); }, animation.step()).c_str(), frames.size(),
                    animation.numbers().size());
    if (!rendered.video) return kDone;
    if (rendered.video->outcome != VideoOutcome::Made) {
        std::fprintf(stderr, "error: %s\n", rendered.video->message.c_str());
        return kErrorReport;
    }
    // The video itself is made, so a record that cannot be written is a warning only and the exit
    // status stays that of success.
    if (rendered.recordError)
        std::fprintf(stderr, "warning: %s: cannot write: %s\n", animation.recordPath().c_str(), rendered.recordError.message().c_str());
    std::printf("wrote: %s\n", options.video.c_str());
    return kDone;
}

// FIRST-LAST into the numbers; false when it is no such range.
bool parseFrameRange(const std::string& text, int32_t& first, int32_t& last) {
    // The first dash splits the text. A second one stays in the right half and is refused there as
    // a non-digit, so 10-48-50 is no range; neither is -5, whose left half is empty.
    const std::size_t dash = text.find('-');
    auto number = [](std::string_view digits, int32_t& value) {
        // Nine digits at most: 999999999 fits an int32_t, and std::stol cannot throw on such text.
        // Signs and spaces are refused, which std::stol alone would accept.
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        value = static_cast<int32_t>(std::stol(std::string(digits)));
        return true;
    };
    // The test for a dash comes first, as the halves mean nothing without one. On false, first may
    // have been written already, so the caller must not use the numbers then.
    return dash != std::string::npos && number(std::string_view(text).substr(0, dash), first) &&
           number(std::string_view(text).substr(dash + 1), last) && first <= last;
}

// The options of animate that only the Slurm farm and the choice of frames read.
void addAnimateFarmOptions(CLI::App& command, AnimateSettings& animate) {
    command.add_option("--frames", animate.frames, "Only the frames FIRST-LAST of the sequence, by the numbers in their names");
    // The lower bound of 1 matters beyond the message: framesWording divides by the step. The
    // upper bound keeps the cast to int32_t in runAnimate from overflowing.
    command.add_option("--step", animate.step, "Every Nth frame of the sequence (of --frames), from the first on")
        ->check(CLI::Range(1u, static_cast<unsigned>(kMostFrameNumber)));
    command.add_flag("--allow-gaps", animate.allowGaps, "Render a sequence with numbers missing, the frame before a gap held through it");
    command.add_option("--partition", animate.partition, "--farm slurm: the partition the job runs in");
    command.add_option("--time", animate.time, "--farm slurm: each task's time limit, as sbatch takes it (such as 30:00)");
    command.add_option("--mem", animate.mem, "--farm slurm: each task's memory, as sbatch takes it (such as 4G)");
    // Starting at 1 keeps 0 free to mean that the option was not given.
    command.add_option("--cpus-per-task", animate.cpusPerTask, "--farm slurm: CPUs for each task, its POV-Ray's threads (default: --threads)")
        ->check(CLI::Range(1u, 4096u));
    command.add_option("--account", animate.account, "--farm slurm: the account the job is charged to");
    command.add_option("--max-tasks", animate.maxTasks, "--farm slurm: tasks of the array that run at once")->check(CLI::Range(1u, 100000u));
    // Without allow_extra_args(false) an option bound to a vector takes the words after it too,
    // and would swallow the frame files that follow. Each use takes one value; the form with =
    // lets it begin with dashes.
    command.add_option("--sbatch-arg", animate.sbatchArguments, "--farm slurm: one more option of sbatch for the job script, as --sbatch-arg=--qos=high (repeatable)")
        ->allow_extra_args(false);
    command.add_flag("--cancel-on-interrupt", animate.cancelOnInterrupt, "--farm slurm --wait: Ctrl-C cancels the job too");
}

// Goes from the cheap checks to the costly work: the options, the order of the frames, the names
// and the outputs are settled before the session converts anything, so a refused command leaves no
// half-made animation.
int runAnimate(const Settings& settings, const AnimateSettings& options) {
    int width = 0, height = 0;
    // Parsed even without --render, since the conversion takes the size as well.
    if (!parseSize(options.size, width, height)) return badUsage("--size takes WIDTHxHEIGHT, such as 640x480");
    if (const std::string problem = problemWithOptions(settings, options); !problem.empty()) return badUsage(problem);
    // first and last keep the defaults of FrameChoice unless --frames is given.
    FrameChoice choice{.step = static_cast<int32_t>(options.step), .allowGaps = options.allowGaps};
    if (!options.frames.empty() && !parseFrameRange(options.frames, choice.first, choice.last))
        return badUsage("--frames takes FIRST-LAST, such as 10-48");
    FrameOrder order = orderFrames(options.files, choice);
    // The hint about --allow-gaps is added only when a gap is the problem; for another one it
    // would not help.
    if (!order.problem.empty())
        return badUsage(order.problem + ". " + std::string(kWhatASequenceNeeds) +
                        (order.gap ? " --allow-gaps renders it all the same, the frame before a gap held through it." : ""));
    // The choice can be too narrow though the sequence is sound: --frames 10-12 --step 5 leaves
    // only frame 10. The message repeats just the options given, so that the user sees which to
    // widen.
    if (order.frames.size() < 2) {
        const std::string chosen = (options.frames.empty() ? "" : "--frames " + options.frames) +
                                   (options.frames.empty() || options.step == 1 ? "" : " ") +
                                   (options.step == 1 ? "" : "--step " + std::to_string(options.step));
        return badUsage(chosen + " leaves " + (order.frames.empty() ? std::string("no frame") : "one frame") +
                        " of the sequence; an animation needs two frames or more");
    }
    // Done after the ordering and one at a time, so each path stays with its frame. The default
    // folder below is taken from the result.
    for (Frame& frame : order.frames) frame.source = sourcePaths({frame.source}).front();
    // This and the folder must be worked out before order.frames is moved into the animation,
    // which leaves it unspecified.
    const std::string name = options.name.empty() ? sequenceNameOf(order.frames) : options.name;
    // Checked also when the name comes from the frames; the message names --name in both cases, as
    // that is the way to give another.
    if (const std::string problem = problemWithName(name); !problem.empty())
        return badUsage("--name " + name + ": " + problem);
    const std::string folder = options.outDir.empty() ? platform::FolderPart(order.frames.front().source) : options.outDir;
    const Animation animation(folder, name, std::move(order.frames), choice.step);
    // An error rather than bad usage: the options are well formed, and it is the files and folders
    // that stand in the way.
    if (const std::string problem = problemWithOutputs(options, animation); !problem.empty()) {
        std::fprintf(stderr, "error: %s\n", problem.c_str());
        return kErrorReport;
    }

    // One session serves both halves: renderFrames goes on with its job after the conversion.
    Session session(settings);
    AnimationWritten written;
    const RunOutcome outcome = session.animate(animation, {settings.jobs, options.follow, options.force, width, height}, &written);
    // A failed or cancelled conversion stops here, so old or incomplete frames are not rendered.
    if (outcome != RunOutcome::Done) return exitStatusOf(outcome);
    listConverted(animation, written, options.farm == "print" ? stderr : stdout);
    if (!renders(options)) return kDone;
    return renderFrames(session, settings, options, animation, width, height);
}

}  // namespace

VerbRun defineAnimate(CLI::App& command, Settings& settings) {
    // The options keep references to these fields and fill them during parsing, after this
    // function has returned. The shared pointer in the returned function keeps them alive at one
    // address; a copy of the struct would hold only the defaults.
    auto animate = std::make_shared<AnimateSettings>();
    command.add_option("FRAME.obj", animate->files, "The frames, numbered at the end of their names (walk_1.obj ...)")->required();
    addCommonOptions(command, settings, Command::ConvertsSeveral);
    command.add_option("-o,--out-dir", animate->outDir, "The animation's folder, made if missing (default: the first frame's)");
    // One number serves two things: the conversion and, in farmFor, the local and the printed
    // farm.
    command.add_option("-j,--jobs", settings.jobs, "Convert (and render) this many frames at once")->transform(wholeNumber(1, 256));
    addCopyTexturesOption(command, settings);
    addRoundingOptions(command, settings);
    addStatisticsOption(command, settings);
    command.add_option("--name", animate->name, "The animation's name (default: the name the frames share before their numbers)");
    addUpOption(command, settings);
    addViewOption(command, settings, "-t 4: where the camera looks from (default: three-quarter, or face-on for a flat model)");
    command.add_flag("--follow", animate->follow, "Frame each frame on its own, rather than all frames once with a camera that holds still");
    command.add_flag("--force", animate->force, "Convert and render every frame, also those up to date");
    command.add_flag("--render", animate->render, "Render every frame into NAME_NUMBER.png with POV-Ray on this machine");
    command.add_option("--size", animate->size, "Picture size WIDTHxHEIGHT (default 640x480)");
    command.add_option("--time-limit", animate->timeLimit, "Seconds POV-Ray may take for a frame on this machine (default 3600)")
        ->transform(wholeNumber(1, 86400));
    command.add_option("--video", animate->video, "Make the frames rendered into a video with ffmpeg: .mp4 (H.264), .webm or .gif");
    command.add_option("--fps", animate->fps, "Frames per second of the video (default 24)")->transform(wholeNumber(1, 240));
    // The check leaves "slurm", "print" or nothing, which the comparisons elsewhere rely on. The
    // empty description keeps the list of values from appearing twice in the help, where type_name
    // shows it.
    command.add_option("--farm", animate->farm,
                       "slurm: render the frames as one Slurm array job (NAME.sbatch, submitted with sbatch; the folder "
                       "must be one the nodes share); print: print one POV-Ray command per frame")
        ->check(CLI::IsMember({"slurm", "print"}).description(""))
        ->type_name("slurm|print");
    // The least is 1, as 0 stands for not given.
    command.add_option("--frames-per-task", animate->framesPerTask, "Frames each Slurm task renders (default: so that no more than 100 tasks run)")
        ->transform(wholeNumber(1, 1000000));
    command.add_flag("--wait", animate->wait, "Wait for the Slurm job, showing the frames on disk, then make the video");
    addAnimateFarmOptions(command, *animate);
    // The settings come as an argument at the time of the call, after parsing; only animate's own
    // options are captured.
    return [animate](const Settings& parsed) { return runAnimate(parsed, *animate); };
}

}  // namespace marlquin::cli
