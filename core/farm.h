#pragma once
// Rendering the frames of an animation (core/animation.h) through one small interface: on this
// machine, as one Slurm array job, or as a list of POV-Ray commands for any other queue. A farm
// never runs this program on its nodes: each task runs POV-Ray in the animation's folder, which
// the nodes must share. Then the pictures can become a video through ffmpeg.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/animation.h"

namespace marlquin {

// The frames whose picture is missing, or older than the frame's include, the scene or the INI;
// with force all of them. In order.
std::vector<int32_t> framesToRender(const Animation& animation, bool force);

// The pictures of the frames that stand already but were not rendered for the animation (its
// record says): the user is asked before they are replaced.
std::vector<std::string> foreignPictures(const Animation& animation, const std::vector<int32_t>& frames);

// Notes in the record the frames' pictures as to be rendered (taken for the animation's own once
// they stand there), or, rendered, those now there as written.
std::error_code notePictures(const Animation& animation, const std::vector<int32_t>& frames, bool rendered);

// Why the animation's folder cannot be named in a printed command (or, forSbatch, in a Slurm job
// script), or empty.
std::string farmFolderProblem(const Animation& animation, bool forSbatch);

// Consecutive frames that one POV-Ray process renders, first to last.
struct FrameSlice {
    int32_t first = 0, last = 0;
    bool operator==(const FrameSlice&) const = default;
};
// The frames (in order) cut into about `slices` slices of about equal length; a gap in their
// numbers ends a slice too.
std::vector<FrameSlice> slicesOf(const std::vector<int32_t>& frames, std::size_t slices);

// How many POV-Rays render at once and the threads of each: jobs of them when more than one is
// asked for, sharing the threads; else two of one thread for each of the threads (all the
// processor's when 0), which keeps every core busy through each process's start and its
// single-threaded phases.
struct ProcessShare {
    unsigned processes = 1, threadsEach = 1;
};
ProcessShare processShareFor(unsigned jobs, unsigned threads);

enum class FarmOutcome { Rendered, Submitted, Listed, Failed };

struct FarmResult {
    FarmOutcome outcome = FarmOutcome::Failed;
    std::string message;  // when it failed: why, for the user
    std::string jobId;    // of a job submitted
    bool timedOut = false;  // it failed because POV-Ray ran past its time limit
};

struct VideoRequest {
    std::string output;  // .mp4 (H.264), .webm (VP9) or .gif, by the extension
    int fps = 24;
    std::string program = "ffmpeg";
};

class RenderFarm {
public:
    virtual ~RenderFarm() = default;
    // Renders the frames, or hands them on; tells how far it is with job.ui.progressFile (frames
    // done, frames). No picture is left half-written.
    virtual FarmResult render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) = 0;
};

// POV-Ray on this machine: slices of consecutive frames, each in one POV-Ray process, as many at
// once as processShareFor gives.
class LocalFarm final : public RenderFarm {
public:
    struct Settings {
        unsigned jobs = 1;
        unsigned threads = 0;  // all of them together; 0: one per processor the process may use
        int width = 640, height = 480;
        std::chrono::milliseconds timeLimit{std::chrono::hours(1)};  // for each frame
        bool sliced = true;  // false: one process a frame, as a printed command of old renders
        std::string program = "povray";
    };
    explicit LocalFarm(Settings settings) : settings_(std::move(settings)) {}
    FarmResult render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) override;

private:
    Settings settings_;
};

// One Slurm array job: the script NAME.sbatch is written into the animation's folder (readable,
// so that a user may change it and submit it by hand) and submitted with sbatch, each task
// rendering a slice of the frames. With wait, it waits for the job, telling the frames on disk.
class SlurmFarm final : public RenderFarm {
public:
    struct Settings {
        unsigned framesPerTask = 0;  // 0: so that no more than kMostTasks tasks run
        bool wait = false;
        // What the job asks of Slurm: options with their values (--partition, "gpu"), each an
        // #SBATCH line; maxTasks the tasks run at once (0: Slurm's choice); and whole options.
        std::vector<std::pair<std::string, std::string>> requests;
        unsigned maxTasks = 0;
        std::vector<std::string> sbatchArguments;
        bool force = false;              // submits while a job of the animation is queued or running
        bool cancelOnInterrupt = false;  // an interrupt during wait cancels the job
        // Without wait: a second job, NAME_video.sbatch, makes the video on a node once the
        // frames' job ended well (afterok); the nodes need ffmpeg then.
        std::optional<VideoRequest> video;
        std::function<void(const std::string& jobId)> onVideoSubmitted;  // may be empty
        std::string sbatch = "sbatch";  // a bare name is looked for on PATH
        std::string squeue = "squeue";
        std::chrono::milliseconds pollInterval{std::chrono::seconds(1)};
        std::function<void(const std::string& jobId)> onSubmitted;  // may be empty
    };
    static constexpr unsigned kMostTasks = 100;

    explicit SlurmFarm(Settings settings) : settings_(std::move(settings)) {}
    FarmResult render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) override;

    static std::string scriptPath(const Animation& animation) { return animation.inFolder(animation.name() + ".sbatch"); }
    // The folder of the tasks' logs and of the pictures they are making.
    static std::string tasksFolder(const Animation& animation) { return animation.inFolder(animation.name() + "_slurm"); }

private:
    FarmResult submitVideo(Job& job, const Animation& animation, const std::string& sbatch, const std::string& frameJob);

    Settings settings_;
};

// One POV-Ray command per slice of frames on a line of its own, for GNU parallel, xargs -P or any
// queue: the slices and their threads as LocalFarm would take them for jobs and threads.
class PrintedFarm final : public RenderFarm {
public:
    explicit PrintedFarm(std::FILE* out, unsigned jobs = 1, unsigned threads = 0) : out_(out), jobs_(jobs), threads_(threads) {}
    FarmResult render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) override;

private:
    std::FILE* out_;
    unsigned jobs_, threads_;
};

enum class VideoOutcome { Made, NotInstalled, Failed };

struct VideoResult {
    VideoOutcome outcome = VideoOutcome::Failed;
    std::string message;  // unless made: why, for the user
};

// Why ffmpeg cannot make a video of that name (its extension), or empty.
std::string videoNameProblem(const std::string& output);

// Why no video may be written at the name (a folder, a pipe, a link to a device), or empty.
std::string videoPlaceProblem(const std::string& output);

// The pictures of every frame, in order, into the video, which takes its place only once complete.
VideoResult assembleVideo(const Animation& animation, const VideoRequest& request);

}  // namespace marlquin
