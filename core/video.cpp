/*
 * Turns an animation's numbered PNG frames into one video by running ffmpeg. The extension of the
 * requested output picks a row of a format table, which serves both the name check and the
 * argument list. Making the video checks name, place and program first, links the frames when
 * their numbers have gaps, then lets ffmpeg write into a part file. That file is put in place only
 * after the run, its messages and its size have passed every test.
 */
#include "core/video.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "mesh/names.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/temporary_folder.h"

namespace marlquin {

namespace fs = std::filesystem;

namespace {

// The extension is compared exactly with a folded one, so a new row must give it in folded form,
// with its dot. Each row names its container with -f, since the file ffmpeg writes need not carry
// the output's extension.
struct VideoFormat {
    const char* extension;
    std::vector<std::string> options;
};

const std::vector<VideoFormat>& videoFormats() {
    // Built once and never changed, so pointers into it stay valid. The pad filter rounds up:
    // 641x480 becomes 642x480. The .gif row needs no pad; it splits the frames to compute a
    // palette from one copy and apply it to the other.
    static const std::vector<VideoFormat> formats{
        // yuv420p, which every player plays, needs an even width and height.
        {".mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-movflags", "+faststart", "-f", "mp4"}},
        {".webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-b:v", "0", "-crf", "32", "-f", "webm"}},
        {".gif", {"-filter_complex", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0", "-f", "gif"}},
    };
    return formats;
}

// Null for an unknown or absent extension; a file named just ".mp4" counts as having none.
const VideoFormat* videoFormatOf(const std::string& output) {
    const std::string extension = asciiFolded(fs::path(output).extension().string());
    for (const VideoFormat& format : videoFormats())
        if (extension == format.extension) return &format;
    return nullptr;
}

}  // namespace

std::vector<std::string> videoArguments(const Animation& animation, const VideoRequest& request, const std::string& into,
                                        const std::string& links) {
    // With step 5, frames 10, 15, 20 would leave ffmpeg looking for 11, so it reads links numbered
    // 1, 2, 3 instead.
    const bool linked = animation.step() > 1;
    // Options before -i apply to the input, so -framerate sets how fast the pictures are read. The
    // unlinked pattern is a relative name, which works only when ffmpeg runs in the animation's
    // folder.
    std::vector<std::string> arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                       "-framerate", std::to_string(request.fps),
                                       "-start_number", linked ? std::string("1") : std::to_string(animation.firstNumber()),
                                       "-i", linked ? links + "/" + std::string(kVideoLinkPattern)
                                                    : animation.name() + "_%0" + std::to_string(animation.digits()) + "d.png"};
    if (const VideoFormat* format = videoFormatOf(request.output))
        arguments.insert(arguments.end(), format->options.begin(), format->options.end());
    // The output file comes last, because the format's options apply to the file that follows
    // them.
    arguments.push_back(into);
    return arguments;
}

std::string videoNameProblem(const std::string& output) {
    if (videoFormatOf(output) == nullptr) return output + ": ffmpeg makes .mp4, .webm and .gif videos here";
    return {};
}

std::string videoPlaceProblem(const std::string& output) {
    if (const std::error_code error = platform::checkOutputName(output)) return "the video cannot be written to " + output + ": " + error.message();
    return {};
}

VideoResult assembleVideo(const Animation& animation, const VideoRequest& request) {
    if (videoFormatOf(request.output) == nullptr) return {VideoOutcome::Failed, videoNameProblem(request.output)};
    if (std::string problem = videoPlaceProblem(request.output); !problem.empty()) return {VideoOutcome::Failed, std::move(problem)};
    const std::string program = platform::findProgram(request.program);
    if (program.empty())
        return {VideoOutcome::NotInstalled,
                "ffmpeg is not installed, so no video was made; the frames stay in " + animation.folder() +
                    ". Install it (on Debian or Ubuntu: sudo apt install ffmpeg) and run the command again."};
    std::error_code error;
    // Made absolute because ffmpeg runs in the animation's folder, where a relative name would
    // mean another place.
    const std::string output = fs::absolute(request.output, error).lexically_normal().string();
    // Declared outside the branch so that the folder object outlives the ffmpeg run.
    std::optional<platform::TemporaryFolder> links;
    if (animation.step() > 1) {
        links.emplace("marlquin-video");
        if (links->path().empty())
            return {VideoOutcome::Failed, "no temporary folder could be made for the video's list of frames: " +
                                              std::generic_category().message(links->error())};
        std::size_t k = 0;
        for (int32_t number : animation.numbers()) {
            char name[32];
            std::snprintf(name, sizeof name, std::string(kVideoLinkPattern).c_str(), static_cast<int>(++k));
            // The target is absolute, as a relative one would be resolved from the links' folder.
            if ((error = platform::makeSymbolicLink(fs::absolute(animation.picturePath(number)).string(), links->path() + "/" + name)))
                return {VideoOutcome::Failed, "the video's list of frames could not be made in " + links->path() + ": " + error.message()};
        }
    }
    std::string part;
    const std::unique_ptr<platform::OutputTarget> video = platform::createForAnotherProgram(output, part, error);
    if (!video) return {VideoOutcome::Failed, "the video cannot be written to " + request.output + ": " + error.message()};
    const std::vector<std::string> arguments = videoArguments(animation, request, part, links ? links->path() : std::string());
    platform::LastLines said;
    const platform::ProcessRun run = platform::runProcess(
        {program, arguments, animation.folder(), std::chrono::hours(2), [&](std::string_view line) { said.add(line); }});
    // Held until the function returns, so the checks and the close below happen under one lock.
    std::lock_guard lock(platform::cleanupLock());
    // ffmpeg ends well also when it could not finish the file (a full disk while it writes the
    // trailer); at its level "error" whatever it prints is an error.
    const bool ended = run.startError == 0 && !run.timedOut && run.end.succeeded();
    // The first failing test gives the reason. The order matters: close() is reached only when all
    // the others have passed, so a failed run never replaces the output.
    std::string reason;
    if (run.startError != 0) reason = "ffmpeg could not be started: " + std::generic_category().message(run.startError);
    else if (run.timedOut) reason = "ffmpeg did not finish the video " + request.output + " within two hours";
    else if (!ended || !said.lines().empty())
        reason = "ffmpeg could not make the video " + request.output + ": it " + run.end.text() + said.saying();
    else if (platform::pathKind(part) != platform::PathKind::File || fs::file_size(part, error) == 0)
        reason = "ffmpeg ended well but wrote no video into " + request.output;
    else if (std::error_code name = video->checkName())
        reason = "the video cannot be written to " + request.output + ": " + name.message();
    else if (std::error_code placed = video->close())
        reason = "the video could not be put in place at " + request.output + ": " + placed.message();
    if (!reason.empty()) return {VideoOutcome::Failed, reason};
    return {VideoOutcome::Made, {}};
}

}  // namespace marlquin
