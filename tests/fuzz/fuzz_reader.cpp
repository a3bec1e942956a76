// Reads arbitrary bytes as an OBJ file, with and without the removal of repeated corners.
#include <cstdlib>

#include "run/error.h"
#include "mesh/reader.h"
#include "tests/fuzz/fuzz_support.h"

using namespace marlquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::MemoryFile file(data, size);
    for (bool removeDegenerates : {true, false}) {
        MeshStore store;
        RunState run;
        run.RemoveDegenerates = removeDegenerates;
        fuzzing::CountingUI ui;
        Job job{store, run, ui};
        try {
            ReadOBJ(job, file.path());
        } catch (const ConversionError&) {
            // A clear error report is a fine outcome for a hostile file.
        }
        if (ui.messages > fuzzing::kMostReaderMessages) std::abort();
    }
    return 0;
}
