#pragma once
// Rendering the frames of an animation (core/animation.h) through one small interface: on this
// machine (here), as one Slurm array job (core/slurm_farm.h), or as a list of POV-Ray commands for
// any other queue (here). A farm never runs this program on its nodes: each task runs POV-Ray in
// the animation's folder, which the nodes must share. Which frames are out of date, and the
// slices and threads they are cut into.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/animation.h"

namespace marlquin {

// True when the frame's picture is missing, or older than the frame's include, the scene or the
// INI (those missing count as not newer), or than since: a picture newer than what it is rendered
// from was rendered from them, by a farm or by hand.
bool pictureOutOfDate(const Animation& animation, int32_t frame,
                      std::filesystem::file_time_type since = std::filesystem::file_time_type::min());

// The frames whose picture is out of date; with force all of them. In order.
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

// The animation's folder as commands and job scripts name it: absolute, without a trailing "/".
std::string absoluteFolderOf(const Animation& animation);

// A word the shell reads as it stands: as it is when it holds only such characters, else in
// single quotes.
std::string shellWord(const std::string& text);

// Consecutive frames that one POV-Ray process renders, first to last.
struct FrameSlice {
    int32_t first = 0, last = 0;
    bool operator==(const FrameSlice&) const = default;
};
// The frames (in order, step apart) cut into about `slices` slices of about equal length; a
// gap in their numbers ends a slice too. A slice renders every step-th frame from first to last.
std::vector<FrameSlice> slicesOf(const std::vector<int32_t>& frames, std::size_t slices, int32_t step = 1);

// How many POV-Rays render at once, the threads of each, and the slices the frames are cut into:
// jobs of them when more than one is asked for, sharing the threads, a slice each; else two of
// one thread for each of the threads (all the processor's when 0), which keeps every core busy
// through each process's start and its single-threaded phases, and two slices for each, so that
// a process that ends early takes another and the last to end are short.
struct ProcessShare {
    unsigned processes = 1, threadsEach = 1;
    unsigned slices = 1;
};
ProcessShare processShareFor(unsigned jobs, unsigned threads);

enum class FarmOutcome { Rendered, Submitted, Listed, Failed };

struct FarmResult {
    FarmOutcome outcome = FarmOutcome::Failed;
    std::string message;  // when it failed: why, for the user
    std::string jobId;    // of a job submitted
    bool timedOut = false;  // it failed because POV-Ray ran past its time limit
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

}  // namespace marlquin
