#pragma once
// What one conversion works on: the store, the run state, the user and the file system.
#include <functional>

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
};

// What the core's calling thread runs while it waits on its worker threads.
inline std::function<void()> servingEventsOf(Job& job) {
    return [&ui = job.ui] { ui.serveEventsWhileWorking(); };
}

}  // namespace marlquin
