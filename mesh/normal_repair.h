#pragma once
// Normals for the corners that a file left without one: those its vertex has at other corners
// of the same smooth surface, and smooth normals for faces without any. Worked out on a store
// that stays as it is, then given to it, so that a run cancelled meanwhile changes nothing.
#include <cstdint>
#include <vector>

#include "mesh/store.h"

namespace marlquin {

struct NormalRepair {
    std::vector<PointRecord> normals;  // to be added after the store's own, in order
    struct Assignment {
        int32_t corner;  // position in MeshStore::Corners
        int32_t normal;  // 1-based into the store's normals once the new ones are added
    };
    std::vector<Assignment> corners;
};

// In a store that has normals, every corner of a triangle without a normal gets the normal that
// its vertex has at a corner of a triangle meeting its own at no more than creaseDegrees (the
// first such, in triangle order), or else the smooth normal that smoothNormals gives it.
NormalRepair missingNormalReferences(const MeshStore& store, double creaseDegrees);

// The triangles without any normal get smoothNormals' normals up to creaseDegrees.
NormalRepair missingNormals(const MeshStore& store, double creaseDegrees);

// Adds the repair's normals to the store and gives them to its corners.
void applyNormalRepair(MeshStore& store, const NormalRepair& repair);

}  // namespace marlquin
