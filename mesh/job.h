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

// The store's procedures that say in the run state what they do.
void InitialiseDataStore(Job& job);
int16_t AddMaterial(Job& job, std::string_view name);
int16_t AddGroup(Job& job, std::string_view name);
// True when every corner of the record has a normal (a record without corners has them all).
bool HasNormals(Job& job, const FaceRecord& face);
bool HasNormals(Job& job, const TriangleRecord& triangle);

// Shows the warnings held by the store's library, when the reader left them for the next POV-Ray
// 3.7 scene (RunState::LibraryWarningsHeld), and clears that mark: they are shown once.
void showHeldLibraryWarnings(Job& job);

// What the core's calling thread runs while it waits on its worker threads.
inline std::function<void()> servingEventsOf(Job& job) {
    return [&ui = job.ui] { ui.serveEventsWhileWorking(); };
}

}  // namespace marlquin
