/*
 * Decides which triangles, normals and texture coordinates go into the mesh2, and maps its 0-based
 * list indices to the store's 1-based ones. The constructor settles everything in order: corners
 * are checked, reversed copies dropped, then normals and texture coordinates chosen for the
 * triangles that remain. The accessors afterwards only read those results, and they refer to the
 * store, which must outlive the object.
 */
#include "pov/pov37_mesh.h"

#include <algorithm>

#include "mesh/reversed_faces.h"
#include "pov/pieces.h"

namespace marlquin {

namespace {

const UVRecord kStandInUV{0, 0};
// Written for a zero normal of the store, which POV-Ray 3.7 warns about; no triangle uses it.
const PointRecord kUp{0, 1, 0};

bool isZero(const PointRecord& p) { return p.X == 0 && p.Y == 0 && p.Z == 0; }

bool anyZero(const std::vector<PointRecord>& normals) {
    // Element 0 is skipped because the store's normals start at 1.
    return std::any_of(normals.begin() + 1, normals.end(), isZero);
}

}  // namespace

Pov37Mesh::Pov37Mesh(const MeshStore& s, double smoothingCrease, unsigned threads) : store_(s) {
    // Has to come first: the steps below use the corners' indices without testing them.
    const CornerCoverage coverage = checkTriangleCorners(s, threads);
    ReversedCopies copies = findReversedCopies(s, threads);
    leftOutCopies_ = copies.faces;
    triangleCount_ = s.TriangleCount();
    if (copies.faces > 0) {
        // kept_ is filled only when something is left out, since triangle(i) takes an empty list
        // to mean that i is the triangle number itself.
        for (int32_t t = 1; t <= s.TriangleCount(); ++t)
            if (!copies.triangleLeftOut[static_cast<std::size_t>(t)]) kept_.push_back(t);
        triangleCount_ = static_cast<int32_t>(kept_.size());
    }

    // A negative crease turns smoothing off, and a single named normal anywhere in the mesh also
    // prevents it.
    if (!coverage.anyNormals && smoothingCrease >= 0) {
        std::vector<int32_t> written(static_cast<std::size_t>(triangleCount_));
        for (int32_t i = 1; i <= triangleCount_; ++i) written[static_cast<std::size_t>(i) - 1] = triangle(i);
        smooth_ = smoothNormals(s, written, smoothingCrease);
        smoothed_ = hasNormals_ = true;
    } else if (coverage.allNormals && !anyZero(s.Normals)) {
        hasNormals_ = true;
    } else if (coverage.anyNormals) {  // some corners lack normals, or have zero ones
        addFlatNormals();
    }
    if (coverage.allUVs)
        hasUVs_ = true;
    else
        findUVNeeds();
}

// A zero normal is as good as none.
bool Pov37Mesh::allNormals(int32_t t) const {
    const TriangleRecord& triangle = store_.Triangles[t];
    for (int k = 0; k < 3; ++k) {
        const int32_t n = store_.corner(triangle, k).normal;
        if (n == 0 || isZero(store_.Normals[static_cast<std::size_t>(n)])) return false;
    }
    return true;
}

bool Pov37Mesh::allUVs(int32_t t) const {
    const TriangleRecord& triangle = store_.Triangles[t];
    return allHaveUVs(store_.corner(triangle, 0), store_.corner(triangle, 1), store_.corner(triangle, 2));
}

// Only when some triangle has all three normals: otherwise the mesh stays without normal lists,
// which shades every triangle flat anyway.
void Pov37Mesh::addFlatNormals() {
    // With 10 stored normals and only the second of three triangles incomplete, this becomes -1,
    // 0, -1, and normalIndex answers 10 for all corners of that second triangle.
    flatNormalOf_.assign(static_cast<std::size_t>(triangleCount_), -1);
    bool anyComplete = false;
    for (int32_t i = 1; i <= triangleCount_; ++i) {
        const int32_t t = triangle(i);
        if (allNormals(t)) {
            anyComplete = true;
            continue;
        }
        flatNormalOf_[static_cast<std::size_t>(i) - 1] = static_cast<int32_t>(flatNormals_.size());
        flatNormals_.push_back(flatNormal(store_, store_.Triangles[t]));
    }
    hasNormals_ = anyComplete;
    // Both lists are emptied together, as normalIndex and normalCount would otherwise still count
    // the flat normals.
    if (!anyComplete) {
        flatNormals_.clear();
        flatNormalOf_.clear();
    }
}

void Pov37Mesh::findUVNeeds() {
    bool anyComplete = false;
    // Stops as soon as both answers are known. If no triangle is complete, hasUVs_ stays false
    // even though needsStandInUV_ is set.
    for (int32_t i = 1; i <= triangleCount_ && !(anyComplete && needsStandInUV_); ++i) {
        if (allUVs(triangle(i)))
            anyComplete = true;
        else
            needsStandInUV_ = true;
    }
    hasUVs_ = anyComplete;
}

int32_t Pov37Mesh::normalCount() const {
    if (smoothed_) return static_cast<int32_t>(smooth_.normals.size());
    return store_.NormalCount() + static_cast<int32_t>(flatNormals_.size());
}

const PointRecord& Pov37Mesh::normal(int32_t index) const {
    if (smoothed_) return smooth_.normals[static_cast<std::size_t>(index)];
    if (index < store_.NormalCount()) {
        const PointRecord& stored = store_.Normals[static_cast<std::size_t>(index) + 1];
        // The zero normal is replaced in its place rather than removed, so the indices of the
        // normals after it do not shift.
        return isZero(stored) ? kUp : stored;
    }
    return flatNormals_[static_cast<std::size_t>(index - store_.NormalCount())];
}

const UVRecord& Pov37Mesh::uv(int32_t index) const {
    if (index < store_.UVCount()) return store_.UVs[static_cast<std::size_t>(index) + 1];
    return kStandInUV;
}

}  // namespace marlquin
