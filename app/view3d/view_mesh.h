#pragma once
// What the 3D view hands to the GPU: the store's triangles as the POV-Ray 3.7 mesh has them (its
// normals, smooth or flat, and its texture coordinates; the reversed copies of double-sided faces
// left out), as one vertex for each position, normal and texture coordinate that some corner
// joins, and three indices a triangle, grouped by material so that each material is one range of
// the one index list. Triangles with a corner that is no number or lies beyond kFarthestShown are
// left out, and the positions are measured from the middle of the others, so that single
// precision keeps a model far from the origin whole. No OpenGL here.
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/store.h"
#include "run/camera.h"

namespace marlquin::view3d {

struct ViewVertex {
    float position[3];  // from ViewMesh::origin, in the model's axes
    float normal[3];
    float uv[2];
};

struct MaterialRange {
    int16_t material = 0;  // the store's material number; 0: none
    int32_t first = 0;     // indices
    int32_t count = 0;
};

struct ViewMesh {
    std::vector<ViewVertex> vertices;
    std::vector<uint32_t> indices;      // three a triangle
    std::vector<MaterialRange> ranges;  // by material number, none empty
    Vector3 origin;
    int32_t leftOut = 0;                // triangles left out for a corner beyond the shown coordinates
    // Why there is no mesh to show though the store has triangles; empty when there is one.
    std::string problem;
};

// The most indices a view mesh holds: 32-bit counts of bytes and indices for OpenGL.
inline constexpr std::size_t kMostViewIndices = 300'000'000;

// threads: as for threadsFor. A corner that names what the store does not hold, more triangles
// than kMostViewIndices / 3, or too little memory for them leave a problem and no vertices.
ViewMesh viewMeshOf(const MeshStore& store, unsigned threads = 0);

}  // namespace marlquin::view3d
