#pragma once
// What the POV-Ray 3.7 mesh2 holds of the store's mesh. POV-Ray 3.7 wants an index for every
// triangle once a normal or texture coordinate list is there, and refuses -1, so the triangles
// that lack them get stand-ins: one extra texture coordinate, and their flat normal, with which
// they shade as flat triangles do. The reversed copies of double-sided faces are left out, and a
// mesh without any normal may be given smooth ones.
#include <cstdint>
#include <vector>

#include "mesh/normals.h"
#include "mesh/store.h"

namespace marlquin {

class Pov37Mesh {
public:
    // Fails, as checkTriangleCorners does, on a corner that names what is not there.
    // smoothingCrease: see RunState::SmoothingCrease; threads: as for threadsFor.
    Pov37Mesh(const MeshStore& store, double smoothingCrease, unsigned threads);

    int32_t triangleCount() const { return triangleCount_; }
    // Triangle number of the i-th triangle written, from 1.
    int32_t triangle(int32_t i) const { return kept_.empty() ? i : kept_[static_cast<std::size_t>(i) - 1]; }
    int32_t leftOutCopies() const { return leftOutCopies_; }

    bool hasNormals() const { return hasNormals_; }
    int32_t normalCount() const;
    const PointRecord& normal(int32_t index) const;  // from 0
    // Of corner k of the i-th triangle, from 0. Inline, as the index lists ask for every corner.
    int32_t normalIndex(int32_t i, int k) const {
        if (smoothed_) return smooth_.cornerNormals[3 * (static_cast<std::size_t>(i) - 1) + static_cast<std::size_t>(k)];
        if (!flatNormalOf_.empty()) {
            const int32_t flat = flatNormalOf_[static_cast<std::size_t>(i) - 1];
            if (flat >= 0) return store_.NormalCount() + flat;
        }
        return store_.corner(store_.Triangles[triangle(i)], k).normal - 1;
    }

    bool hasUVs() const { return hasUVs_; }
    int32_t uvCount() const { return store_.UVCount() + (needsStandInUV_ ? 1 : 0); }
    const UVRecord& uv(int32_t index) const;  // from 0
    int32_t uvIndex(int32_t i, int k) const {
        const int32_t t = triangle(i);
        if (needsStandInUV_ && !allUVs(t)) return store_.UVCount();
        return store_.corner(store_.Triangles[t], k).uv - 1;
    }

private:
    bool allNormals(int32_t t) const;
    bool allUVs(int32_t t) const;
    void addFlatNormals();
    void findUVNeeds();

    const MeshStore& store_;
    std::vector<int32_t> kept_;  // empty: every triangle
    int32_t triangleCount_ = 0;
    int32_t leftOutCopies_ = 0;
    bool hasNormals_ = false;
    bool hasUVs_ = false;
    bool needsStandInUV_ = false;
    bool smoothed_ = false;
    SmoothNormals smooth_;                 // when smoothed_
    std::vector<PointRecord> flatNormals_;  // after the store's normals
    std::vector<int32_t> flatNormalOf_;    // by triangle written: into flatNormals_, or -1; empty: none
};

}  // namespace marlquin
