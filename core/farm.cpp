/*
 * Decides which frames of an animation are out of date, cuts them into slices of consecutive
 * numbers, and has POV-Ray render them here or prints the commands that would. Both farms follow
 * one order: processShareFor settles processes, threads and slices, notePictures marks the frames
 * as pending in the animation's record, and slicesOf makes the cuts. The local farm then runs
 * renderScene on several workers, which share a done count, a stop flag and one progress cell per
 * slice. The pending note has to be saved before the first picture appears, because the record is
 * what later tells the animation's own pictures from foreign ones.
 */
#include "core/farm.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "core/render.h"
#include "mesh/job.h"
#include "platform/process.h"
#include "pov/conventions.h"
#include "run/chunk_workers.h"

namespace marlquin {

namespace fs = std::filesystem;

namespace {

// Why the folder cannot be named in a job script or in a printed command, or empty: a control
// character (a line break) would split a line, so that the rest of the name ran as a command; and
// in sbatch's log path a backslash turns the file name pattern off and is dropped.
std::string folderProblem(const std::string& folder, bool forSbatch) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative and
    // pass for control characters.
    const bool control = std::any_of(folder.begin(), folder.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    std::string shown = folder;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    if (control)
        return "the animation's folder " + shown +
               " has a line break or another control character in its name, which would split the commands over lines; "
               "choose another folder with -o";
    if (forSbatch && folder.find('\\') != std::string::npos)
        return "the animation's folder " + shown + " has a backslash in its name, which sbatch cannot take in a log path; choose another folder with -o";
    return {};
}

}  // namespace

std::string absoluteFolderOf(const Animation& animation) {
    // With an error code fs::absolute does not throw; on failure the folder is used as the
    // animation gives it.
    std::error_code error;
    const fs::path absolute = fs::absolute(animation.folder(), error);
    std::string folder = (error ? fs::path(animation.folder()) : absolute).lexically_normal().string();
    // lexically_normal keeps a trailing slash, so "/data/run/" is cut to "/data/run"; the size
    // test leaves the root "/" whole.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string shellWord(const std::string& text) {
    // An empty text is not plain: unquoted it would vanish from the command, so it becomes ''.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string_view("_./+-=%").find(c) != std::string_view::npos;
    });
    if (plain) return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool pictureOutOfDate(const Animation& animation, int32_t frame, fs::file_time_type since) {
    const std::string picture = animation.picturePath(frame);
    if (isOutOfDate(picture, {animation.includePath(animation.frameShown(frame).number), animation.scenePath(), animation.iniPath()}))
        return true;
    std::error_code error;
    // On an error last_write_time gives file_time_type::min(), which is older than a real since
    // but not older than the default one, so without a since this test is false.
    return fs::last_write_time(picture, error) < since;
}

std::string farmFolderProblem(const Animation& animation, bool forSbatch) {
    return folderProblem(absoluteFolderOf(animation), forSbatch);
}

std::vector<int32_t> framesToRender(const Animation& animation, bool force) {
    std::vector<int32_t> frames;
    for (int32_t number : animation.numbers())
        if (force || pictureOutOfDate(animation, number)) frames.push_back(number);
    return frames;
}

std::vector<std::string> foreignPictures(const Animation& animation, const std::vector<int32_t>& frames) {
    const AnimationRecord record(animation);
    std::vector<std::string> foreign;
    for (int32_t frame : frames)
        if (const std::string picture = animation.picturePath(frame); FileExists(picture) && !record.owns(picture)) foreign.push_back(picture);
    return foreign;
}


std::error_code notePictures(const Animation& animation, const std::vector<int32_t>& frames, bool rendered) {
    AnimationRecord record(animation);
    for (int32_t frame : frames) {
        // Before rendering, every frame is noted as pending; afterwards only pictures the record
        // owns are noted as written, so a foreign one is not claimed.
        if (!rendered) record.notePending(animation.picturePath(frame));
        else if (record.owns(animation.picturePath(frame))) record.noteWritten(animation.picturePath(frame));
    }
    return record.save();
}

std::vector<FrameSlice> slicesOf(const std::vector<int32_t>& frames, std::size_t slices, int32_t step) {
    std::vector<FrameSlice> cut;
    if (frames.empty()) return cut;
    // Lengths a frame apart at most, the longer first, so that no process is left to end alone.
    const std::size_t count = std::clamp<std::size_t>(slices, 1, frames.size());
    // 10 frames in 4 slices give shorter 2 and longer 2, so the lengths are 3, 3, 2 and 2.
    const std::size_t shorter = frames.size() / count, longer = frames.size() % count;
    std::size_t inSlice = 0, length = 0;
    for (int32_t frame : frames) {
        // The empty test comes first because cut.back() needs a slice. Gaps can yield more slices
        // than asked for: 1-3 and 5-9 in 2 slices of 4 become 1-3, 5-8 and 9.
        if (cut.empty() || inSlice == length || frame != cut.back().last + step) {
            length = shorter + (cut.size() < longer ? 1 : 0);
            cut.push_back({frame, frame});
            inSlice = 0;
        }
        cut.back().last = frame;
        ++inSlice;
    }
    return cut;
}

ProcessShare processShareFor(unsigned jobs, unsigned threads) {
    if (jobs > 1) return {jobs, threadsEachOf(jobs, threads), jobs};
    const unsigned all = threadsFor(threads);
    // When threadsFor gives 8, that is 16 processes of one thread each and 32 slices.
    return {2 * all, 1, 4 * all};
}

FarmResult LocalFarm::render(Job& job, const Animation& animation, const std::vector<int32_t>& frames) {
    // Returning here lets an animation with nothing to do succeed without POV-Ray, and keeps count
    // at least 1 for the clamp below.
    if (frames.empty()) return {FarmOutcome::Rendered, {}, {}};
    if (platform::findProgram(settings_.program).empty())
        return {FarmOutcome::Failed,
                "POV-Ray is not installed: there is no program \"" + settings_.program + "\" on PATH. Install POV-Ray 3.7 or later.",
                {}};
    if (const std::error_code error = notePictures(animation, frames, false))
        return {FarmOutcome::Failed, animation.recordPath() + ": cannot write: " + error.message(), {}};
    const ProcessShare share = processShareFor(settings_.jobs, settings_.threads);
    // Asking for as many slices as frames makes each slice one frame long.
    const std::vector<FrameSlice> slices = slicesOf(frames, settings_.sliced ? share.slices : frames.size(), animation.step());
    const std::size_t count = slices.size();
    const unsigned processes = static_cast<unsigned>(std::clamp<std::size_t>(share.processes, 1, count));
    std::vector<RenderResult> results(count);
    std::vector<std::atomic<int32_t>> thousandths(count);  // of the frame each slice is rendering
    std::atomic<int32_t> done{0};
    std::atomic<bool> stop{false};
    const auto total = static_cast<int32_t>(frames.size());
    auto tell = [&] {
        // Progress counts in thousandths of a frame: 3 frames done and two slices at 500 and 250
        // make 3750.
        int64_t progress = int64_t{done} * 1000;
        for (const std::atomic<int32_t>& part : thousandths) progress += part.load(std::memory_order_relaxed);
        job.run.AppTitle = "Rendering " + animation.name() + ": " + std::to_string(done) + " of " + std::to_string(total) + " frames - Marlquin";
        job.ui.progressFile(static_cast<int32_t>(std::min<int64_t>(progress, int64_t{total} * 1000)), total * 1000);
        // A cancellation reaches the workers through this flag. It keeps further slices from
        // starting; a POV-Ray already running goes on to the end of its slice.
        if (job.run.Cancelled) stop = true;
    };
    tell();
    ChunkWorkers workers(
        count, processes,
        [&](std::size_t i, unsigned) {
            // A skipped slice leaves its result without a message, so the search for a failure
            // below passes over it.
            if (stop) return;
            const FrameSlice& slice = slices[i];
            // Frames 10 to 22 with step 4 are (22 - 10) / 4 + 1 = 4 frames, and the time limit
            // grows with them.
            const int32_t length = (slice.last - slice.first) / animation.step() + 1;
            RenderRequest request;
            request.scene = animation.scenePath();
            // For a slice of several frames this path only settles the format and the folder
            // check; the pictures go where framePicture says.
            request.output = animation.picturePath(slice.first);
            request.sceneLabel = "frame " + std::to_string(slice.first) + " of " + request.scene;  // a slice's failure names its own
            request.width = settings_.width;
            request.height = settings_.height;
            request.timeLimit = settings_.timeLimit * length;
            request.program = settings_.program;
            request.threads = share.threadsEach;
            // The animation's whole range goes along with the slice's, so that a frame's clock and
            // the zero padding of its number do not depend on how the frames were cut.
            request.frame = RenderRequest::Frame{animation.firstNumber(), animation.lastNumber(), slice.first, slice.last, animation.step()};
            request.framePicture = [&](int32_t frame) { return animation.picturePath(frame); };
            request.onFramePlaced = [&](int32_t) {
                // Cleared before done goes up, so that a frame is not counted both as a part and
                // as a whole.
                thousandths[i] = 0;
                ++done;
            };
            request.onProgress = [&part = thousandths[i]](const RenderProgress& p) {
                // 30000 of 120000 pixels give 250. The cap of 999 leaves the last thousandth until
                // the picture is in its place.
                if (p.stage == RenderProgress::Stage::Rendering) part = static_cast<int32_t>(std::min<long long>(999, p.done * 1000 / p.total));
            };
            results[i] = renderScene(request);
            thousandths[i] = 0;
            // renderScene calls onFramePlaced only for slices of several frames, so a single frame
            // is counted here.
            if (results[i].outcome == RenderOutcome::Rendered && length == 1) ++done;
            if (results[i].outcome != RenderOutcome::Rendered) stop = true;
        },
        tell);
    // The results are read only after every slice has been waited for.
    for (std::size_t i = 0; i < count; ++i) workers.waitFor(i);
    // The first failure in slice order is reported, and it goes before a cancellation, since a
    // failure sets stop too.
    for (const RenderResult& result : results)
        if (result.outcome != RenderOutcome::Rendered && !result.message.empty())
            return {FarmOutcome::Failed, result.message, {}, result.outcome == RenderOutcome::TimedOut};
    if (stop) return {FarmOutcome::Failed, "the rendering was cancelled", {}};
    tell();
    notePictures(animation, frames, true);  // the pending notes tell them for the animation's own already
    return {FarmOutcome::Rendered, {}, {}};
}


FarmResult PrintedFarm::render(Job&, const Animation& animation, const std::vector<int32_t>& frames) {
    const ProcessShare share = processShareFor(jobs_, threads_);
    if (const std::string problem = farmFolderProblem(animation, false); !problem.empty())
        return {FarmOutcome::Failed, problem, {}};
    // The commands run after this returns, so the pending note is the only one this farm makes.
    if (const std::error_code error = notePictures(animation, frames, false))
        return {FarmOutcome::Failed, animation.recordPath() + ": cannot write: " + error.message(), {}};
    const std::string folder = shellWord(absoluteFolderOf(animation));
    // The INI is named without its folder because each command changes into that folder first, as
    // in: cd /data/run && povray walk.ini +SF1 +EF5 +WT2
    const std::string ini = shellWord(animation.name() + ".ini");
    for (const FrameSlice& slice : slicesOf(frames, share.slices, animation.step()))
        std::fprintf(out_, "cd %s && povray %s +SF%d +EF%d +WT%u\n", folder.c_str(), ini.c_str(), slice.first, slice.last, share.threadsEach);
    std::fflush(out_);
    return {FarmOutcome::Listed, {}, {}};
}


}  // namespace marlquin
