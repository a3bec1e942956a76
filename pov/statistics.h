#pragma once
// The statistics a mesh include may open with (RunState::Statistics): the store's counts, the
// extents of the mesh as the include places it and the surface area of the triangles it writes,
// as comments and declarations under the model's identifier, so that two models in one scene keep
// theirs apart.
#include <cstdint>
#include <string>

#include "mesh/job.h"
#include "pov/framing.h"
#include "pov/identifiers.h"
#include "pov/output.h"

namespace marlquin {

// The triangles an include writes: how many, and the sum of their areas.
struct WrittenTriangles {
    int32_t count = 0;
    double area = 0;

    void add(const MeshStore& store, int32_t a, int32_t b, int32_t c);  // by their vertices
    void add(const MeshStore& store, const TriangleRecord& triangle);
};

// Every triangle of the store's list.
WrittenTriangles trianglesOfStore(const MeshStore& store);

// The extents under the model's names: the box's lowest and highest corners and its centre.
void writeExtents(LineBuffer& out, const ModelIdentifiers& names, const ModelBox& box);

// The counts, the extents, the box's size and the surface area, after a comment that says what they are.
void writeMeshStatistics(LineBuffer& out, const MeshStore& store, const ModelIdentifiers& names, const ModelBox& box,
                         const WrittenTriangles& written);

// The statistics of an include of a dialect before POV-Ray 3.7's: under the identifier of the model
// of the output base, with the box of the vertices the triangles use, as POV-Ray 3.7's include has
// it (the scene's bounding box always holds the origin).
void writeStoreStatistics(Job& job, LineBuffer& out, const std::string& outputBase, const WrittenTriangles& written);

// The same when the run asks for them; written() gives the triangles the include writes.
template <class Written>
void writeStoreStatisticsIfAsked(Job& job, LineBuffer& out, const std::string& outputBase, const Written& written) {
    if (inMesh(job.run.Statistics)) writeStoreStatistics(job, out, outputBase, written());
}

}  // namespace marlquin
