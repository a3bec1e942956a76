/*
 * Renders an animation's frames on a Slurm cluster by writing a bash script for an array job,
 * handing it to sbatch and, when asked to wait, counting the finished pictures until the job ends.
 * The helpers build the scripts and read what sbatch and squeue print; render() checks first, then
 * writes files, then submits, so that a refusal comes before Slurm has anything. The slicing of
 * the frame list is shared: the script, the task count and the failure report all divide the list
 * by the same perTask. Without waiting, a second job that makes the video can be submitted to
 * follow the first. sbatch runs on a thread of its own while the calling thread serves the user
 * interface, and the two share the job id and sbatch's last lines under a mutex.
 */
#include "core/slurm_farm.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/render.h"
#include "mesh/job.h"
#include "mesh/names.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace marlquin {

namespace fs = std::filesystem;

namespace {

// The waiting loop sleeps this long between rounds, so it is also about how late the end of sbatch
// is noticed and how long the user interface goes unserved.
constexpr auto kServingStep = std::chrono::milliseconds(50);

// Joins the numbers with single blanks, as the elements of a bash array: 1, 2 and 7 give "1 2 7".
std::string frameList(const std::vector<int32_t>& frames) {
    std::string list;
    for (int32_t frame : frames) list.append(list.empty() ? "" : " ").append(std::to_string(frame));
    return list;
}

// Writes the text into the file through the unit, as every output file is written.
std::error_code keepFile(platform::FileUnit& unit, const std::string& path, const std::string& text) {
    std::error_code error;
    std::unique_ptr<platform::OutputTarget> target = platform::localFileSystem().create(path, error);
    if (!target) return error;
    // finish() runs only after a write that succeeded, and the first error of the two is returned.
    // The unit gets the target only when both went well, so it never holds a file cut short.
    if ((error = target->write(text.data(), text.size())) || (error = target->finish())) return error;
    unit.keep(std::move(target));
    return {};
}

// A value of an #SBATCH line by sbatch's own rules, which are not the shell's: in double quotes,
// with a backslash before a double quote; in a file name pattern (pattern) "%" is doubled, as "%j"
// there is the job id. A backslash cannot stand in a log path at all (it turns the pattern off and
// is dropped), so farmFolderProblem refuses it beforehand.
std::string sbatchValue(const std::string& text, bool pattern) {
    // With pattern, the text a"b%c becomes "a\"b%%c", outer quotes included; without it the "%"
    // stays single.
    std::string value = "\"";
    for (char c : text) {
        if (c == '"') value += '\\';
        value += c;
        if (pattern && c == '%') value += '%';
    }
    return value + "\"";
}

// Builds the array job's script as text. Values pass through two kinds of quoting: sbatchValue for
// the #SBATCH lines, which sbatch reads, and shellWord for the lines that bash runs. The name
// stands unquoted in both, so it must be plain in both. Needs at least one task, as the array's
// last index is tasks - 1.
std::string sbatchScript(const Animation& animation, const std::vector<int32_t>& frames, unsigned perTask, unsigned tasks,
                         const SlurmFarm::Settings& settings) {
    const std::string& name = animation.name();
    const std::string folder = absoluteFolderOf(animation);
    const std::string logs = fs::path(SlurmFarm::tasksFolder(animation)).filename().string();
    std::string s;
    s += "#!/bin/bash\n";
    s += "# Renders the animation " + name + ".pov (frames " + std::to_string(animation.firstNumber()) + " to " +
         std::to_string(animation.lastNumber()) + ") with POV-Ray as one Slurm array job: each task\n";
    s += "# renders " + std::to_string(perTask) + " of the frames listed below, in the folder below, which every\n";
    s += "# node must see at that path. Each task's log is in " + logs + "/.\n";
    s += "# Made by Marlquin; change it as you like and submit it again with: sbatch " + name + ".sbatch\n";
    s += "#SBATCH --job-name=" + name + "\n";
    // Task ids count from 0, because the script multiplies them by per_task to find a slice. With
    // 3 tasks and maxTasks 2 this gives "0-2%2": three tasks, at most two at a time. A maxTasks of
    // 0 sets no such limit.
    s += "#SBATCH --array=0-" + std::to_string(tasks - 1) + (settings.maxTasks != 0 ? "%" + std::to_string(settings.maxTasks) : "") + "\n";
    for (const auto& [option, value] : settings.requests) s += "#SBATCH " + option + "=" + sbatchValue(value, false) + "\n";
    for (const std::string& argument : settings.sbatchArguments) s += "#SBATCH " + sbatchValue(argument, false) + "\n";
    s += "#SBATCH --chdir=" + sbatchValue(folder, false) + "\n";
    // %A (the array job's id) and %a (the task's) are added after the quoted part, so their "%" is
    // not doubled. failedTasksOf builds the same file name again; change both together.
    s += "#SBATCH --output=" + sbatchValue(folder + "/" + logs + "/" + name + "_", true) + "%A_%a.log\n";
    // sbatch stops looking for #SBATCH lines at the first command, so every option has to be
    // written above this line.
    s += "set -euo pipefail\n";
    s += "cd -- " + shellWord(folder) + "\n";
    s += "name=" + name + "\n";
    s += "frames=(" + frameList(frames) + ")\n";
    s += "per_task=" + std::to_string(perTask) + "\n";
    s += "digits=" + std::to_string(animation.digits()) + "\n";
    s += "step=" + std::to_string(animation.step()) + "\n";
    // With frames 1 to 10 and per_task 4, task 0 gets 1 to 4, task 1 gets 5 to 8, and task 2
    // starts at index 8 and gets just 9 and 10.
    s += "slice=(\"${frames[@]:$((SLURM_ARRAY_TASK_ID * per_task)):per_task}\")\n";
    s += "# POV-Ray renders into a folder of its own, removed however the task ends, so that a failed or\n";
    s += "# stopped task leaves no half picture and no folder.\n";
    s += "part=$(mktemp -d \"" + logs + "/task_${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}.XXXXXX\")\n";
    s += "trap 'rm -rf -- \"$part\"' EXIT\n";
    // Turning the signals into an exit makes the EXIT trap above remove the folder. The codes
    // follow the shell's custom of 128 plus the signal's number: 15 for TERM, 2 for INT.
    s += "trap 'exit 143' TERM\n";
    s += "trap 'exit 130' INT\n";
    s += "# Frames FIRST to LAST in one POV-Ray, then each picture into the folder.\n";
    s += "render() {\n";
    // The default of 1 thread is needed: Slurm sets SLURM_CPUS_PER_TASK only when CPUs per task
    // were asked for, and set -u would end the script at an unset variable. The escaped inner
    // quotes reach POV-Ray itself, around a path that may hold blanks.
    s += "    povray \"$name.ini\" +SF\"$1\" +EF\"$2\" +WT\"${SLURM_CPUS_PER_TASK:-1}\" +O\"\\\"$part/${name}_\\\"\"\n";
    s += "    for ((frame = $1; frame <= $2; frame += step)); do\n";
    // The name is put together with the number padded to digits places, so frame 7 with 3 digits
    // is NAME_007.png. It must match what POV-Ray wrote, or mv fails and set -e ends the task.
    s += "        mv \"$part/$(printf '%s_%0*d.png' \"$name\" \"$digits\" \"$frame\")\" .\n";
    s += "        echo \"task $SLURM_ARRAY_TASK_ID of job $SLURM_ARRAY_JOB_ID on $(hostname): frame $frame\"\n";
    s += "    done\n";
    s += "}\n";
    s += "# The slice's runs of consecutive frames.\n";
    // Neighbouring frames are gathered so that one POV-Ray renders them all. With step 1 and the
    // slice 1 2 3 7 8, the 7 is not 3 + 1, so 1 to 3 are rendered and a new run starts at 7; the
    // call after the loop renders 7 to 8, as the last run has no successor to set it off.
    s += "start=${slice[0]}\n";
    s += "end=$start\n";
    s += "for frame in \"${slice[@]:1}\"; do\n";
    s += "    if [ \"$frame\" -ne $((end + step)) ]; then render \"$start\" \"$end\"; start=$frame; fi\n";
    s += "    end=$frame\n";
    s += "done\n";
    s += "render \"$start\" \"$end\"\n";
    return s;
}

// Empty text is no number, and neither is one with a sign or a blank; jobIdOf relies on this to
// turn down other lines.
bool isNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The job id that sbatch --parsable prints (the number before any ";CLUSTER"), or that a site's
// wrapper of sbatch prints in sbatch's plain words ("Submitted batch job 4242").
std::string jobIdOf(std::string_view line) {
    constexpr std::string_view kPlain = "Submitted batch job ";
    if (line.starts_with(kPlain)) line.remove_prefix(kPlain.size());
    // "4242;east" and "4242 on cluster east" both leave 4242. A warning such as "sbatch: warning"
    // leaves "sbatch:", which is no number, so the result is empty and the caller goes on looking.
    line = line.substr(0, line.find_first_of("; "));
    return isNumber(line) ? std::string(line) : std::string();
}

// Rendered since the job was submitted: a forced job's frames have pictures from before.
bool isRenderedSince(const Animation& animation, int32_t frame, fs::file_time_type since) {
    return !pictureOutOfDate(animation, frame, since);
}

int32_t framesDoneOf(const Animation& animation, const std::vector<int32_t>& frames, fs::file_time_type since) {
    return static_cast<int32_t>(
        std::count_if(frames.begin(), frames.end(), [&](int32_t frame) { return isRenderedSince(animation, frame, since); }));
}

// sbatch's words when it finds no configuration (no SLURM_CONF, no /etc/slurm/slurm.conf, no
// DNS record of a controller).
bool saysNoConfiguration(const std::string& lines) {
    return lines.find("Could not establish a configuration source") != std::string::npos ||
           lines.find("fetch_config") != std::string::npos;
}

constexpr const char* kNoConfiguration =
    "sbatch finds no Slurm configuration: point SLURM_CONF at the cluster's slurm.conf (export "
    "SLURM_CONF=/etc/slurm/slurm.conf); for the cluster that tools/slurm-node.sh start DIR started, the line it printed: "
    "export SLURM_CONF=DIR/slurm.conf";

// A job of the animation (its name, run in its folder) that is queued or running, as squeue lists
// it: "ID STATE"; empty when there is none or squeue cannot tell.
std::string queuedJobOf(const std::string& squeue, const Animation& animation) {
    // Without squeue there is nothing to ask, and the empty answer lets render() submit.
    const std::string program = platform::findProgram(squeue);
    if (program.empty()) return {};
    std::string found;
    const std::string folder = absoluteFolderOf(animation);
    const platform::ProcessRun run = platform::runProcess(
        {program, {"--me", "--noheader", "--states=PENDING,RUNNING,CONFIGURING,SUSPENDED", "--format=%i|%T|%j|%Z"}, {},
         std::chrono::seconds(30), [&](std::string_view line) {
             // The fields are id, state, name and folder. The folder comes last and is taken whole
             // after the third bar, so a bar within it does no harm.
             const std::size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
             if (!found.empty() || c == std::string_view::npos) return;
             // Name and folder are what sbatchScript sets with --job-name and --chdir, and both
             // must match. The video's job has "-video" after the name and is therefore not taken
             // for a job of the frames.
             if (line.substr(b + 1, c - b - 1) != animation.name() || line.substr(c + 1) != folder) return;
             // An array's tasks are listed as "4242_7" or "4242_[8-20]"; cutting at the underscore
             // gives the id of the whole job, which scancel takes. The bar bounds the cut for an
             // id without an underscore, when the first one may stand in a later field.
             const std::string_view id = line.substr(0, std::min(a, line.find('_')));
             found = std::string(id) + " " + std::string(line.substr(a + 1, b - a - 1));
         }});
    // A list from a squeue that failed or ran out of time is dropped, even if a matching line had
    // come.
    return run.startError == 0 && run.end.succeeded() ? found : std::string();
}

// For each task that left frames without pictures: its log and POV-Ray's error lines in it.
std::string failedTasksOf(const Animation& animation, const std::string& jobId, const std::vector<int32_t>& frames,
                          const std::vector<int32_t>& missing, unsigned perTask) {
    std::vector<std::size_t> tasks;
    for (int32_t frame : missing) {
        // A frame's place in the submitted list, not its number, tells its task: with frames 10 20
        // 30 40 50 and perTask 2, frame 40 is at place 3 and so belongs to task 1.
        const auto at = static_cast<std::size_t>(std::find(frames.begin(), frames.end(), frame) - frames.begin()) / perTask;
        // Comparing with the last entry is enough to list a task once, because missing keeps the
        // order of frames and a task's frames lie side by side there.
        if (tasks.empty() || tasks.back() != at) tasks.push_back(at);
    }
    std::string told;
    for (std::size_t task : tasks) {
        const std::string log = SlurmFarm::tasksFolder(animation) + "/" + animation.name() + "_" + jobId + "_" + std::to_string(task) + ".log";
        std::ifstream in(log, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The buffer iterators read past the stream object and leave its state alone, so the
        // stream still tells here whether the log could be opened, also when the log is empty.
        told += "\ntask " + std::to_string(task) + (in ? ", its log " + log : ", which wrote no log " + log);
        if (const std::string error = povrayErrorOf(text); !error.empty()) told += ":\n" + error;
    }
    return told;
}

// ffmpeg's arguments for the pictures of every frame, in the animation's folder, into the file.
// The job that makes the video on a node: ffmpeg writes under a hidden name beside the video,
// which takes its place only when ffmpeg ended well and printed no error.
std::string videoScript(const Animation& animation, const VideoRequest& request, const std::string& frameJob) {
    const std::string folder = absoluteFolderOf(animation);
    std::error_code error;
    // Made absolute here, against this process's folder, since the job runs in the animation's
    // folder, where a relative name would mean another place.
    const std::string video = fs::absolute(request.output, error).lexically_normal().string();
    const std::string logs = fs::path(SlurmFarm::tasksFolder(animation)).filename().string();
    std::string command = "ffmpeg";
    for (const std::string& argument : videoArguments(animation, request, "PART", "LINKS"))
        command.append(" ").append(argument == "PART"                ? std::string("\"$part\"")
                                   : argument.starts_with("LINKS/") ? "\"$links\"/" + argument.substr(6)
                                                                    : shellWord(argument));
    std::string s = "#!/bin/bash\n";
    s += "# Makes the video " + shellWord(video) + " of the animation " + animation.name() + " with ffmpeg once Slurm job " + frameJob +
         " has rendered its frames.\n";
    s += "# Made by Marlquin; the nodes need ffmpeg.\n";
    s += "#SBATCH --job-name=" + animation.name() + "-video\n";
    // afterok holds the job back until the whole array has ended with exit code 0, so no video is
    // made from an incomplete set of frames.
    s += "#SBATCH --dependency=afterok:" + frameJob + "\n";
    s += "#SBATCH --chdir=" + sbatchValue(folder, false) + "\n";
    s += "#SBATCH --output=" + sbatchValue(folder + "/" + logs + "/" + animation.name() + "_video_", true) + "%j.log\n";
    s += "set -euo pipefail\n";
    s += "cd -- " + shellWord(folder) + "\n";
    s += "part=" + shellWord(platform::sidePathFor(video, ".part")) + "\n";
    if (animation.step() <= 1) {
        s += "trap 'rm -f -- \"$part\" \"$part.err\"' EXIT\n";
    } else {
        s += "# ffmpeg reads the frames, every " + std::to_string(animation.step()) + " apart, through links numbered from 1.\n";
        s += "links=$(mktemp -d \"" + logs + "/video_${SLURM_JOB_ID}.XXXXXX\")\n";
        s += "trap 'rm -rf -- \"$part\" \"$part.err\" \"$links\"' EXIT\n";
        s += "k=0\n";
        // ffmpeg's numbered input expects numbers without large gaps. Frames 1 to 10 with step 3
        // are 1, 4, 7 and 10, and they get the links 1, 2, 3 and 4.
        s += "for ((frame = " + std::to_string(animation.firstNumber()) + "; frame <= " + std::to_string(animation.lastNumber()) +
             "; frame += " + std::to_string(animation.step()) + ")); do\n";
        // Written as an assignment on purpose: ((k++)) returns a failure status when k is 0, and
        // set -e would end the script there.
        s += "    k=$((k + 1))\n";
        // The target starts with $PWD because a relative link is resolved from the folder the link
        // is in, not from the one the script runs in.
        s += "    ln -s \"$PWD/$(printf '%s_%0*d.png' " + animation.name() + " " + std::to_string(animation.digits()) +
             " \"$frame\")\" \"$links/$(printf '" + std::string(kVideoLinkPattern) + "' \"$k\")\"\n";
        s += "done\n";
    }
    // The "||" also keeps set -e from ending the script before ffmpeg's errors have reached the
    // job's log.
    s += command + " 2> \"$part.err\" || { cat \"$part.err\" >&2; exit 1; }\n";
    s += "# ffmpeg ends well also when it could not finish the file (a full disk).\n";
    s += "if [ -s \"$part.err\" ] || [ ! -s \"$part\" ]; then cat \"$part.err\" >&2; exit 1; fi\n";
    s += "mv -- \"$part\" " + shellWord(video) + "\n";
    return s;
}

}  // namespace

// Checks, writes, submits and, with wait, follows the job to its end. The third value of the
// result is the job's id wherever one is known, also on failure, so that the caller can still name
// a job that Slurm holds.
FarmResult SlurmFarm::render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) {
    // This return also guards the arithmetic below: with no frames and no framesPerTask set,
    // perTask would be 0 and the next line would divide by it.
    if (frames.empty()) return {FarmOutcome::Rendered, {}, {}};
    const std::string sbatch = platform::findProgram(settings_.sbatch);
    if (sbatch.empty())
        return {FarmOutcome::Failed,
                "there is no program \"" + settings_.sbatch +
                    "\" on PATH: --farm slurm submits the job with Slurm's sbatch, so run it on a machine of the cluster "
                    "(Debian's package slurm-client has it)",
                {}};
    if (const std::string problem = farmFolderProblem(animation, true); !problem.empty())
        return {FarmOutcome::Failed, problem, {}};
    const auto count = static_cast<unsigned>(frames.size());
    // Both divisions round up. Without a framesPerTask the frames are spread so that at most
    // kMostTasks tasks result. 10 frames at 4 each give (10 + 3) / 4 = 3 tasks, the last with 2
    // frames.
    const unsigned perTask = settings_.framesPerTask != 0 ? settings_.framesPerTask : (count + kMostTasks - 1) / kMostTasks;
    const unsigned tasks = (count + perTask - 1) / perTask;
    const std::string script = scriptPath(animation);
    // Looked up before any file is written, so a job still queued keeps its files as they are. A
    // second job would render into the same picture names.
    if (!settings_.force)
        if (const std::string queued = queuedJobOf(settings_.squeue, animation); !queued.empty()) {
            const std::string id = queued.substr(0, queued.find(' '));
            return {FarmOutcome::Failed,
                    "Slurm job " + id + " of this animation is " + asciiFolded(queued.substr(queued.find(' ') + 1)) +
                        " still; wait for it, stop it with scancel " + id + ", or give --force to submit again",
                    id};
        }

    std::error_code error;
    // The folder must exist before the job starts: Slurm does not create the folder of a log file,
    // and the script makes its scratch folders in there too.
    if (!fs::is_directory(tasksFolder(animation), error) && !fs::create_directory(tasksFolder(animation), error))
        return {FarmOutcome::Failed, "the folder " + tasksFolder(animation) + " could not be made: " + error.message(), {}};
    platform::FileUnit unit;
    if ((error = keepFile(unit, script, sbatchScript(animation, frames, perTask, tasks, settings_))))
        return {FarmOutcome::Failed, script + ": cannot write: " + error.message(), {}};
    placeFiles(job, unit, script, animation);
    // After a cancel the message stays empty, and nothing has been submitted yet.
    if (job.run.Cancelled) return {FarmOutcome::Failed, {}, {}};
    if ((error = notePictures(animation, frames, false)))
        return {FarmOutcome::Failed, animation.recordPath() + ": cannot write: " + error.message(), {}};

    // Two seconds back, for file systems whose times go by whole seconds or two.
    const fs::file_time_type submitted = fs::file_time_type::clock::now() - std::chrono::seconds(2);
    std::vector<std::string> arguments{"--parsable"};
    // With --wait, sbatch prints the id at once but ends only when the job does, with an exit code
    // that tells whether a task failed.
    if (settings_.wait) arguments.push_back("--wait");
    arguments.push_back(fs::path(script).filename().string());
    std::mutex mutex;
    std::string jobId;
    platform::LastLines said;
    platform::ProcessRun run;
    std::atomic<bool> ended{false};
    // runProcess blocks until sbatch ends, which with --wait can take days, hence the thread. It
    // writes run without the lock; this thread reads run only after join().
    std::thread submitting([&] {
        run = platform::runProcess({sbatch, arguments, animation.folder(),
                                    settings_.wait ? std::chrono::milliseconds(std::chrono::hours(24 * 30)) : std::chrono::milliseconds(std::chrono::minutes(2)),
                                    [&](std::string_view line) {
                                        std::lock_guard lock(mutex);
                                        // The first id stays; later lines cannot replace it.
                                        if (jobId.empty()) jobId = jobIdOf(line);
                                        said.add(line);
                                    }});
        ended = true;
    });
    bool told = false;
    // Set one interval back, so the first count comes as soon as the id is known.
    auto lastPoll = std::chrono::steady_clock::now() - settings_.pollInterval;
    const auto total = static_cast<int32_t>(count);
    while (!ended) {
        std::this_thread::sleep_for(kServingStep);
        std::string known;
        {
            std::lock_guard lock(mutex);
            known = jobId;
        }
        // Done once, and outside the lock, so that a slow onSubmitted does not hold up the thread
        // reading sbatch's output. An interrupt note is registered only when waiting, and its text
        // depends on whether an interrupt takes the job along.
        if (!told && !known.empty()) {
            told = true;
            if (settings_.onSubmitted) settings_.onSubmitted(known, frames.size());
            if (settings_.wait && settings_.cancelOnInterrupt)
                platform::registerInterruptNote("Slurm job " + known + " was cancelled (scancel " + known + ")", {"scancel", known});
            else if (settings_.wait)
                platform::registerInterruptNote("Slurm job " + known + " goes on; scancel " + known + " stops it");
        }
        if (!settings_.wait || known.empty()) continue;
        if (const auto now = std::chrono::steady_clock::now(); now - lastPoll >= settings_.pollInterval) {
            lastPoll = now;
            const int32_t done = framesDoneOf(animation, frames, submitted);
            job.run.AppTitle = "Slurm job " + known + ": " + std::to_string(done) + " of " + std::to_string(total) + " frames - Marlquin";
            job.ui.progressFile(done, total);
        } else {
            job.ui.serveEvents();
        }
    }
    submitting.join();
    platform::forgetInterruptNote();
    // sbatch can print the id and end within one sleep of the loop, which then stops without
    // having seen it. The submission is reported here instead; told keeps it from being reported
    // twice.
    if (!told && !jobId.empty() && settings_.onSubmitted) settings_.onSubmitted(jobId, frames.size());
    if (run.startError != 0)
        return {FarmOutcome::Failed, "sbatch could not be started (" + sbatch + "): " + std::generic_category().message(run.startError), {}};
    const bool succeeded = !run.timedOut && run.end.succeeded();
    const std::string lines = said.text();
    if (jobId.empty() && saysNoConfiguration(lines)) return {FarmOutcome::Failed, kNoConfiguration, {}};
    if (run.timedOut)
        return {FarmOutcome::Failed,
                "sbatch did not answer within two minutes and was stopped; the job may have been submitted all the same "
                "(squeue --me lists your jobs)" + said.saying(),
                jobId};
    if (jobId.empty() && succeeded)
        return {FarmOutcome::Failed,
                "sbatch ended well but printed no job id, so whether the job was submitted cannot be told (squeue --me lists "
                "your jobs); it said" + (lines.empty() ? std::string(" nothing") : ":\n" + lines),
                {}};
    // An sbatch that succeeded without an id has returned above, so here it has failed.
    if (jobId.empty()) return {FarmOutcome::Failed, "sbatch refused the job (" + run.end.text() + ")" + said.saying(), {}};
    if (!settings_.wait) {
        if (!succeeded) return {FarmOutcome::Failed, "sbatch " + run.end.text() + said.saying(), jobId};
        if (!settings_.video) return {FarmOutcome::Submitted, {}, jobId};
        return submitVideo(job, animation, sbatch, jobId);
    }
    // Counted afresh, as pictures may have arrived since the last poll.
    const int32_t done = framesDoneOf(animation, frames, submitted);
    job.ui.progressFile(done, total);
    // Both are asked, as either can go wrong alone: a task may fail after its pictures are in
    // place, and then missing stays empty, or sbatch may end well while a picture is absent or
    // older than the submission.
    if (!succeeded || done != total) {
        std::string missing;
        std::vector<int32_t> missed;
        for (int32_t frame : frames)
            if (!isRenderedSince(animation, frame, submitted)) {
                missing.append(missing.empty() ? "" : ", ").append(std::to_string(frame));
                missed.push_back(frame);
            }
        std::string sbatchSaid;
        // The line with the job id is left out, since the message names the job already.
        for (const std::string& line : said.lines())
            if (jobIdOf(line).empty()) sbatchSaid.append("\n").append(line);
        return {FarmOutcome::Failed,
                "Slurm job " + jobId + " " + (succeeded ? "ended" : "failed (sbatch " + run.end.text() + ")") +
                    (missing.empty() ? std::string() : " without frames " + missing) + "; the tasks' logs are in " +
                    tasksFolder(animation) + failedTasksOf(animation, jobId, frames, missed, perTask) + sbatchSaid,
                jobId};
    }
    return {FarmOutcome::Rendered, {}, jobId};
}

// Submits the video's job behind the frames' job. Needs settings_.video to be set, which render()
// checks before calling. Every result carries the frames' job id, failures included, because that
// job is already with Slurm and goes on without the video.
FarmResult SlurmFarm::submitVideo(Job& job, const Animation& animation, const std::string& sbatch, const std::string& frameJob) {
    const std::string script = animation.inFolder(animation.name() + "_video.sbatch");
    platform::FileUnit unit;
    if (const std::error_code error = keepFile(unit, script, videoScript(animation, *settings_.video, frameJob)))
        return {FarmOutcome::Failed, script + ": cannot write: " + error.message(), frameJob};
    placeFiles(job, unit, script, animation);
    if (job.run.Cancelled) return {FarmOutcome::Failed, {}, frameJob};
    std::string videoJob;
    platform::LastLines said;
    const platform::ProcessRun run = platform::runProcess({sbatch, {"--parsable", fs::path(script).filename().string()}, animation.folder(),
                                                           std::chrono::minutes(2), [&](std::string_view line) {
                                                               if (videoJob.empty()) videoJob = jobIdOf(line);
                                                               said.add(line);
                                                           }});
    if (videoJob.empty())
        return {FarmOutcome::Failed, "sbatch refused the video's job (" + run.end.text() + ")" + said.saying(), frameJob};
    // Noted only once the video's job has an id, so a refused one leaves no pending entry.
    AnimationRecord record(animation);
    record.notePending(settings_.video->output);
    record.save();
    if (settings_.onVideoSubmitted) settings_.onVideoSubmitted(videoJob);
    return {FarmOutcome::Submitted, {}, frameJob};
}


}  // namespace marlquin
