#pragma once
// What one conversion works on: the store, the run state, the user and the file system.
#include <functional>
#include <string>

#include "run/run_state.h"
#include "mesh/store.h"
#include "run/user_interface.h"
#include "platform/files.h"

namespace marlquin {

struct Job {
    MeshStore& store;
    RunState& run;
    UserInterface& ui;
    platform::FileSystem& files = platform::localFileSystem();
    // While set, the files written are kept aside in it until the driver puts them all in place.
    platform::FileUnit* unit = nullptr;
    // While set, the old files that the files put in place replace are removed by it, while the
    // run goes on.
    platform::OldFileRemoval* oldFiles = nullptr;
    // For a scene written where its images cannot be named from (a folder with a letter outside
    // ASCII on the way): given an image's absolute path, the name of a stand-in for it in the
    // scene's folder (a link), or empty. Without one such an image is left out.
    std::function<std::string(const std::string& image)> imageStandIn = {};
};

// While it lives, the files the job writes are kept aside in unit, for the caller to put in place
// together.
class FilesKeptAside {
public:
    FilesKeptAside(Job& job, platform::FileUnit& unit) : job_(job) {
        job_.unit = &unit;
        unit.removeOldWith(job.oldFiles);
    }
    FilesKeptAside(const FilesKeptAside&) = delete;
    FilesKeptAside& operator=(const FilesKeptAside&) = delete;
    ~FilesKeptAside() { job_.unit = nullptr; }

private:
    Job& job_;
};

// What the core's calling thread runs while it waits on its worker threads.
inline std::function<void()> servingEventsOf(Job& job) {
    return [&ui = job.ui] { ui.serveEventsWhileWorking(); };
}

}  // namespace marlquin
