#include "core/farm.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/render.h"
#include "mesh/job.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "run/chunk_workers.h"

namespace marlquin {

namespace fs = std::filesystem;

namespace {

constexpr auto kServingStep = std::chrono::milliseconds(50);

std::string absoluteFolderOf(const Animation& animation) {
    std::error_code error;
    const fs::path absolute = fs::absolute(animation.folder(), error);
    std::string folder = (error ? fs::path(animation.folder()) : absolute).lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A word the shell reads as it stands: as it is when it holds only such characters, else in
// single quotes.
std::string shellWord(const std::string& text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string_view("_./+-=%").find(c) != std::string_view::npos;
    });
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string frameList(const std::vector<int32_t>& frames) {
    std::string list;
    for (int32_t frame : frames) list.append(list.empty() ? "" : " ").append(std::to_string(frame));
    return list;
}

// The last lines a program printed, for a message.
class LastLines {
public:
    void add(std::string_view line) {
        if (line.empty()) return;
        lines_.emplace_back(line.substr(0, 300));
        if (lines_.size() > 6) lines_.erase(lines_.begin());
    }
    std::string text() const {
        std::string text;
        for (const std::string& line : lines_) text.append(text.empty() ? "" : "\n").append(line);
        return text;
    }

private:
    std::vector<std::string> lines_;
};

// Writes the text into the file through the unit, as every output file is written.
std::error_code keepFile(platform::FileUnit& unit, const std::string& path, const std::string& text) {
    std::error_code error;
    std::unique_ptr<platform::OutputTarget> target = platform::localFileSystem().create(path, error);
    if (!target) return error;
    if ((error = target->write(text.data(), text.size())) || (error = target->finish())) return error;
    unit.keep(std::move(target));
    return {};
}

std::string sbatchScript(const Animation& animation, const std::vector<int32_t>& frames, unsigned perTask, unsigned tasks) {
    const std::string& name = animation.name();
    const std::string folder = absoluteFolderOf(animation);
    const std::string logs = fs::path(SlurmFarm::tasksFolder(animation)).filename().string();
    std::string s;
    s += "#!/bin/bash\n";
    s += "# Renders the animation " + name + ".pov (frames " + std::to_string(animation.firstNumber()) + " to " +
         std::to_string(animation.lastNumber()) + ") with POV-Ray as one Slurm array job: each task\n";
    s += "# renders " + std::to_string(perTask) + " of the frames listed below into " + folder + ",\n";
    s += "# which every node must see at that path. Each task's log is in " + logs + "/.\n";
    s += "# Made by Marlquin; change it as you like and submit it again with: sbatch " + name + ".sbatch\n";
    s += "#SBATCH --job-name=" + shellWord(name) + "\n";
    s += "#SBATCH --array=0-" + std::to_string(tasks - 1) + "\n";
    s += "#SBATCH --chdir=" + shellWord(folder) + "\n";
    s += "#SBATCH --output=" + shellWord(logs + "/" + name + "_%A_%a.log") + "\n";
    s += "set -euo pipefail\n";
    s += "name=" + shellWord(name) + "\n";
    s += "frames=(" + frameList(frames) + ")\n";
    s += "per_task=" + std::to_string(perTask) + "\n";
    s += "digits=" + std::to_string(animation.digits()) + "\n";
    s += "first=$((SLURM_ARRAY_TASK_ID * per_task))\n";
    s += "for frame in \"${frames[@]:first:per_task}\"; do\n";
    s += "    echo \"task $SLURM_ARRAY_TASK_ID of job $SLURM_ARRAY_JOB_ID on $(hostname): frame $frame\"\n";
    s += "    picture=$(printf '%s_%0*d.png' \"$name\" \"$digits\" \"$frame\")\n";
    s += "    # POV-Ray renders into a folder of its own, so that a stopped task leaves no half picture.\n";
    s += "    part=$(mktemp -d \"" + logs + "/frame_$frame.XXXXXX\")\n";
    s += "    povray \"$name.ini\" +SF\"$frame\" +EF\"$frame\" +WT\"${SLURM_CPUS_PER_TASK:-1}\" +O\"\\\"$part/${name}_\\\"\"\n";
    s += "    mv \"$part/$picture\" \"$picture\"\n";
    s += "    rmdir \"$part\"\n";
    s += "done\n";
    return s;
}

// The job id that sbatch --parsable prints: the number before any ";CLUSTER".
std::string jobIdOf(std::string_view line) {
    line = line.substr(0, line.find(';'));
    if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    return std::string(line);
}

int32_t framesDoneOf(const Animation& animation, const std::vector<int32_t>& frames) {
    return static_cast<int32_t>(std::count_if(frames.begin(), frames.end(), [&](int32_t frame) {
        return !isOutOfDate(animation.picturePath(frame), {animation.includePath(frame), animation.scenePath(), animation.iniPath()});
    }));
}

std::string sbatchStatusText(const platform::ProcessRun& run) {
    if (WIFSIGNALED(run.status)) return "ended on signal " + std::to_string(WTERMSIG(run.status));
    return "ended with status " + std::to_string(WEXITSTATUS(run.status));
}

struct VideoFormat {
    const char* extension;
    std::vector<std::string> options;
};

const std::vector<VideoFormat>& videoFormats() {
    static const std::vector<VideoFormat> formats{
        // yuv420p, which every player plays, needs an even width and height.
        {".mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-movflags", "+faststart", "-f", "mp4"}},
        {".webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-b:v", "0", "-crf", "32", "-f", "webm"}},
        {".gif", {"-filter_complex", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0", "-f", "gif"}},
    };
    return formats;
}

const VideoFormat* videoFormatOf(const std::string& output) {
    std::string extension = fs::path(output).extension().string();
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const VideoFormat& format : videoFormats())
        if (extension == format.extension) return &format;
    return nullptr;
}

}  // namespace

std::vector<int32_t> framesToRender(const Animation& animation, bool force) {
    std::vector<int32_t> frames;
    for (const Frame& frame : animation.frames())
        if (force || isOutOfDate(animation.picturePath(frame.number),
                                 {animation.includePath(frame.number), animation.scenePath(), animation.iniPath()}))
            frames.push_back(frame.number);
    return frames;
}

FarmResult LocalFarm::render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) {
    if (frames.empty()) return {FarmOutcome::Rendered, {}, {}};
    if (platform::findProgram(settings_.program).empty())
        return {FarmOutcome::Failed,
                "POV-Ray is not installed: there is no program \"" + settings_.program + "\" on PATH. Install POV-Ray 3.7 or later.",
                {}};
    const std::size_t count = frames.size();
    const unsigned jobs = static_cast<unsigned>(std::clamp<std::size_t>(settings_.jobs, 1, count));
    const unsigned threadsEach = std::max(1u, threadsFor(settings_.threads) / jobs);
    std::vector<RenderResult> results(count);
    std::vector<std::atomic<int32_t>> thousandths(count);  // of the frames being rendered
    std::atomic<int32_t> done{0};
    std::atomic<bool> stop{false};
    const auto total = static_cast<int32_t>(count);
    auto tell = [&] {
        int64_t progress = int64_t{done} * 1000;
        for (const std::atomic<int32_t>& part : thousandths) progress += part.load(std::memory_order_relaxed);
        job.run.AppTitle = "Rendering " + animation.name() + ": " + std::to_string(done) + " of " + std::to_string(total) + " frames - Marlquin";
        job.ui.progressFile(static_cast<int32_t>(std::min<int64_t>(progress, int64_t{total} * 1000)), total * 1000);
        if (job.run.Cancelled) stop = true;
    };
    tell();
    ChunkWorkers workers(
        count, jobs,
        [&](std::size_t i, unsigned) {
            if (stop) return;
            RenderRequest request;
            request.scene = animation.scenePath();
            request.output = animation.picturePath(frames[i]);
            request.sceneLabel = "frame " + std::to_string(frames[i]) + " of " + request.scene;
            request.width = settings_.width;
            request.height = settings_.height;
            request.timeLimit = settings_.timeLimit;
            request.program = settings_.program;
            request.threads = threadsEach;
            request.frame = RenderRequest::Frame{animation.firstNumber(), animation.lastNumber(), frames[i]};
            request.onProgress = [&part = thousandths[i]](const RenderProgress& p) {
                if (p.stage == RenderProgress::Stage::Rendering) part = static_cast<int32_t>(std::min<long long>(999, p.done * 1000 / p.total));
            };
            results[i] = renderScene(request);
            thousandths[i] = 0;
            if (results[i].outcome == RenderOutcome::Rendered) ++done;
            else stop = true;
        },
        tell);
    for (std::size_t i = 0; i < count; ++i) workers.waitFor(i);
    for (const RenderResult& result : results)
        if (result.outcome != RenderOutcome::Rendered && !result.message.empty()) return {FarmOutcome::Failed, result.message, {}};
    if (stop) return {FarmOutcome::Failed, "the rendering was cancelled", {}};
    tell();
    return {FarmOutcome::Rendered, {}, {}};
}

FarmResult SlurmFarm::render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) {
    if (frames.empty()) return {FarmOutcome::Rendered, {}, {}};
    const std::string sbatch = platform::findProgram(settings_.sbatch);
    if (sbatch.empty())
        return {FarmOutcome::Failed,
                "there is no program \"" + settings_.sbatch +
                    "\" on PATH: --farm slurm submits the job with Slurm's sbatch, so run it on a machine of the cluster "
                    "(Debian's package slurm-client has it)",
                {}};
    const auto count = static_cast<unsigned>(frames.size());
    const unsigned perTask = settings_.framesPerTask != 0 ? settings_.framesPerTask : (count + kMostTasks - 1) / kMostTasks;
    const unsigned tasks = (count + perTask - 1) / perTask;
    const std::string script = scriptPath(animation);

    std::error_code error;
    if (!fs::is_directory(tasksFolder(animation), error) && !fs::create_directory(tasksFolder(animation), error))
        return {FarmOutcome::Failed, "the folder " + tasksFolder(animation) + " could not be made: " + error.message(), {}};
    platform::FileUnit unit;
    if ((error = keepFile(unit, script, sbatchScript(animation, frames, perTask, tasks))))
        return {FarmOutcome::Failed, script + ": cannot write: " + error.message(), {}};
    placeFiles(job, unit, script);
    if (job.run.Cancelled) return {FarmOutcome::Failed, {}, {}};

    std::vector<std::string> arguments{"--parsable"};
    if (settings_.wait) arguments.push_back("--wait");
    arguments.push_back(fs::path(script).filename().string());
    std::mutex mutex;
    std::string jobId;
    LastLines said;
    platform::ProcessRun run;
    std::atomic<bool> ended{false};
    std::thread submitting([&] {
        run = platform::runProcess({sbatch, arguments, animation.folder(),
                                    settings_.wait ? std::chrono::milliseconds(std::chrono::hours(24 * 30)) : std::chrono::milliseconds(std::chrono::minutes(2)),
                                    [&](std::string_view line) {
                                        std::lock_guard lock(mutex);
                                        if (jobId.empty()) jobId = jobIdOf(line);
                                        said.add(line);
                                    }});
        ended = true;
    });
    bool told = false;
    auto lastPoll = std::chrono::steady_clock::now() - settings_.pollInterval;
    const auto total = static_cast<int32_t>(count);
    while (!ended) {
        std::this_thread::sleep_for(kServingStep);
        std::string known;
        {
            std::lock_guard lock(mutex);
            known = jobId;
        }
        if (!told && !known.empty()) {
            told = true;
            if (settings_.onSubmitted) settings_.onSubmitted(known);
        }
        if (!settings_.wait || known.empty()) continue;
        if (const auto now = std::chrono::steady_clock::now(); now - lastPoll >= settings_.pollInterval) {
            lastPoll = now;
            const int32_t done = framesDoneOf(animation, frames);
            job.run.AppTitle = "Slurm job " + known + ": " + std::to_string(done) + " of " + std::to_string(total) + " frames - Marlquin";
            job.ui.progressFile(done, total);
        } else {
            job.ui.serveEvents();
        }
    }
    submitting.join();
    if (!told && !jobId.empty() && settings_.onSubmitted) settings_.onSubmitted(jobId);
    if (run.startError != 0)
        return {FarmOutcome::Failed, "sbatch could not be started (" + sbatch + "): " + std::generic_category().message(run.startError), {}};
    const bool succeeded = !run.timedOut && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    if (jobId.empty())
        return {FarmOutcome::Failed, "sbatch refused the job (" + sbatchStatusText(run) + "):\n" + said.text(), {}};
    if (!settings_.wait) {
        if (!succeeded) return {FarmOutcome::Failed, "sbatch " + sbatchStatusText(run) + ":\n" + said.text(), jobId};
        return {FarmOutcome::Submitted, {}, jobId};
    }
    const int32_t done = framesDoneOf(animation, frames);
    job.ui.progressFile(done, total);
    if (!succeeded || done != total) {
        std::string missing;
        for (int32_t frame : frames)
            if (isOutOfDate(animation.picturePath(frame), {animation.includePath(frame), animation.scenePath(), animation.iniPath()}))
                missing.append(missing.empty() ? "" : ", ").append(std::to_string(frame));
        return {FarmOutcome::Failed,
                "Slurm job " + jobId + " " + (succeeded ? "ended" : "failed (sbatch " + sbatchStatusText(run) + ")") +
                    (missing.empty() ? std::string() : " without frames " + missing) + "; the tasks' logs are in " + tasksFolder(animation),
                jobId};
    }
    return {FarmOutcome::Rendered, {}, jobId};
}

FarmResult PrintedFarm::render(Job&, const Animation& animation, const std::vector<int32_t>& frames) {
    const std::string folder = shellWord(absoluteFolderOf(animation));
    const std::string ini = shellWord(animation.name() + ".ini");
    for (int32_t frame : frames)
        std::fprintf(out_, "cd %s && povray %s +SF%d +EF%d\n", folder.c_str(), ini.c_str(), frame, frame);
    std::fflush(out_);
    return {FarmOutcome::Listed, {}, {}};
}

std::string videoNameProblem(const std::string& output) {
    if (videoFormatOf(output) == nullptr) return output + ": ffmpeg makes .mp4, .webm and .gif videos here";
    return {};
}

VideoResult assembleVideo(const Animation& animation, const VideoRequest& request) {
    const VideoFormat* format = videoFormatOf(request.output);
    if (format == nullptr) return {VideoOutcome::Failed, videoNameProblem(request.output)};
    const std::string program = platform::findProgram(request.program);
    if (program.empty())
        return {VideoOutcome::NotInstalled,
                "ffmpeg is not installed, so no video was made; the frames stay in " + animation.folder() +
                    ". Install it (on Debian or Ubuntu: sudo apt install ffmpeg) and run the command again."};
    std::error_code error;
    const std::string output = fs::absolute(request.output, error).lexically_normal().string();
    static std::atomic<unsigned> counter{0};
    const std::string part = output + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
    std::vector<std::string> arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                       "-framerate", std::to_string(request.fps), "-start_number", std::to_string(animation.firstNumber()),
                                       "-i", animation.name() + "_%0" + std::to_string(animation.digits()) + "d.png"};
    arguments.insert(arguments.end(), format->options.begin(), format->options.end());
    arguments.push_back(part);
    platform::registerPartialFile(part);
    LastLines said;
    const platform::ProcessRun run = platform::runProcess(
        {program, arguments, animation.folder(), std::chrono::hours(2), [&](std::string_view line) { said.add(line); }});
    std::lock_guard lock(platform::cleanupLock());
    const bool made = run.startError == 0 && !run.timedOut && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    if (made && ::rename(part.c_str(), output.c_str()) == 0) {
        platform::forgetPartialFile(part);
        return {VideoOutcome::Made, {}};
    }
    const std::string reason = !made ? said.text() : std::generic_category().message(errno);
    ::unlink(part.c_str());
    platform::forgetPartialFile(part);
    if (run.startError != 0) return {VideoOutcome::Failed, "ffmpeg could not be started: " + std::generic_category().message(run.startError)};
    if (run.timedOut) return {VideoOutcome::Failed, "ffmpeg did not finish the video " + request.output + " within two hours"};
    return {VideoOutcome::Failed, "ffmpeg could not make the video " + request.output + ":\n" + reason};
}

}  // namespace marlquin
