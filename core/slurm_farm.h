#pragma once
// Rendering an animation's frames as one Slurm array job: the job script written into the
// animation's folder and submitted with sbatch, each task running POV-Ray on a slice of the frames
// in that folder (which the nodes must share); with a wait, the frames on disk told until the job
// ends; without, the video can follow as a second job once the frames' job ended well.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/farm.h"
#include "core/video.h"

namespace marlquin {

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
        std::function<void(const std::string& jobId, std::size_t frames)> onSubmitted;  // may be empty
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

}  // namespace marlquin
