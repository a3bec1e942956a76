// Reads arbitrary bytes as an OBJ file, then writes every dialect and the obese-face scene to memory.
#include "run/error.h"
#include "mesh/materials.h"
#include "mesh/reader.h"
#include "mesh/store.h"
#include "pov/pov_strings.h"
#include "pov/writers.h"
#include "tests/fuzz/fuzz_support.h"

using namespace marlquin;

namespace {

// The catch sits inside the loop, so a writer that ends in an error does not keep the ones after
// it from running on the same store.
void writeAll(Job& job) {
    const std::string base = "/fuzz/figure";
    using Writer = void (*)(Job&, const std::string&);
    for (Writer writer : {WriteuvPOVMesh, WriteuvPOVMesh2, WritePOV37Mesh2, WritePOV_ObeseFaces}) {
        try {
            writer(job, base);
        } catch (const ConversionError&) {
        }
    }
    // Export and header share one try: when ExportPOVMesh throws, the header is skipped for that
    // mesh type and the loop goes on with the next.
    for (int16_t meshType : {int16_t{0}, int16_t{1}, int16_t{4}}) {
        job.run.MeshType = meshType;
        try {
            ExportPOVMesh(job, base);
            WriteuvPOVHeader(job, base);
        } catch (const ConversionError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::MemoryFile file(data, size);
    MeshStore store;
    RunState run;
    // The setting comes from the input itself, so a saved input runs the same way again: 10 bytes
    // turn the removal on, 11 turn it off.
    run.RemoveDegenerates = size % 2 == 0;
    fuzzing::CountingUI ui;
    fuzzing::MemoryFileSystem files;
    Job job{store, run, ui, files};
    run.OverwriteAnswer = true;
    try {
        ReadOBJ(job, file.path());
        ReadMaterialLibraries(job, povImagePathProblem);
    } catch (const ConversionError&) {
        // The writers run only on a store whose reading and material libraries ended without an
        // error.
        return 0;
    }
    writeAll(job);
    return 0;
}
