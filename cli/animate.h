#pragma once
// marlquin-cli animate: a sequence of OBJ files, one a frame, as a POV-Ray animation; its frames
// rendered on this machine, as a Slurm array job or by any other queue, and made into a video.
#include <string>
#include <vector>

#include "cli/session.h"

namespace marlquin::cli {

struct AnimateSettings {
    std::string outDir;  // the animation's folder; the first frame's when empty
    std::string name;    // the frames' common name when empty
    bool follow = false;
    bool force = false;
    bool render = false;
    std::string size = "640x480";
    std::string video;
    int fps = 24;
    std::string farm;  // "slurm" or "print"; empty: this machine
    unsigned framesPerTask = 0;
    bool wait = false;
    int timeLimit = 3600;  // seconds for each frame on this machine
};

int runAnimate(const Settings& settings, const AnimateSettings& animate, const std::vector<std::string>& files);

}  // namespace marlquin::cli
