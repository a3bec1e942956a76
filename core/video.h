#pragma once
// The video of an animation: its frames' pictures, in order, made into one .mp4 (H.264), .webm
// (VP9) or .gif file by ffmpeg, on this machine or (through the same arguments) in a Slurm job.
#include <string>
#include <vector>

#include "core/animation.h"

namespace marlquin {

struct VideoRequest {
    std::string output;  // .mp4 (H.264), .webm (VP9) or .gif, by the extension
    int fps = 24;
    std::string program = "ffmpeg";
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

// ffmpeg reads the pictures as a run of consecutive numbers: those of an animation with a step
// through links to them in a folder of their own, named by this pattern from 1 on.
inline constexpr std::string_view kVideoLinkPattern = "%07d.png";

// ffmpeg's arguments for the pictures of every frame, in the animation's folder (with a step,
// the links in the folder `links`), into the file `into`, in the format of the request's output
// (one that videoNameProblem takes).
std::vector<std::string> videoArguments(const Animation& animation, const VideoRequest& request, const std::string& into,
                                        const std::string& links = {});

// The pictures of every frame, in order, into the video, which takes its place only once complete.
VideoResult assembleVideo(const Animation& animation, const VideoRequest& request);

}  // namespace marlquin
