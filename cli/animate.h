#pragma once
// marlquin-cli animate: a sequence of OBJ files, one a frame, as a POV-Ray animation; its frames
// rendered on this machine, as a Slurm array job or by any other queue, and made into a video.
#include <CLI/CLI.hpp>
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
    // What the Slurm job asks for.
    std::string partition, time, mem, account;
    unsigned cpusPerTask = 0;  // 0: --threads, when given
    unsigned maxTasks = 0;
    std::vector<std::string> sbatchArguments;
    bool cancelOnInterrupt = false;
    std::string frames;  // FIRST-LAST: only those frames of the sequence
};

// The options of animate that only the Slurm farm and the choice of frames read.
void addAnimateFarmOptions(CLI::App& command, AnimateSettings& animate);

int runAnimate(const Settings& settings, const AnimateSettings& animate, const std::vector<std::string>& files);

}  // namespace marlquin::cli
