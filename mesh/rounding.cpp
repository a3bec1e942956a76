/*
 * Rounds a store's positions, bounds, normals and texture coordinates by scaling to a power of
 * ten, rounding to a whole number and dividing back. One way overwrites the store. The other
 * rounds copies, swaps them in, and swaps the store's own lists back when the object ends.
 */
#include "mesh/rounding.h"

#include <cmath>
#include <utility>

namespace marlquin {

namespace {

// Position 0 of each list is a placeholder and stays as it is.
void roundPoints(std::vector<PointRecord>& points, int places) {
    for (std::size_t i = 1; i < points.size(); ++i)
        points[i] = {roundedTo(points[i].X, places), roundedTo(points[i].Y, places), roundedTo(points[i].Z, places)};
}

void roundUVs(std::vector<UVRecord>& uvs, int places) {
    for (std::size_t i = 1; i < uvs.size(); ++i) uvs[i] = {roundedTo(uvs[i].U, places), roundedTo(uvs[i].V, places)};
}

std::array<double*, 6> boundsOf(MeshStore& s) {
    return {&s.BoundsMinX, &s.BoundsMinY, &s.BoundsMinZ, &s.BoundsMaxX, &s.BoundsMaxY, &s.BoundsMaxZ};
}

}  // namespace

double roundedTo(double value, int places) {
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (places < 0 || places > kMostDecimalPlaces) return value;
    // At 1 place 1.25 becomes 12.5, then 13, then 1.3; -1.25 becomes -1.3.
    const double scaled = value * kScales[places];
    // Written as a negated "less than" so that NaN and infinity also return unchanged.
    if (!(std::fabs(scaled) < 9007199254740992.0)) return value;  // beyond 2^53 no fraction is left
    const double rounded = std::round(scaled) / kScales[places];
    // -0.001 at 2 places rounds to -0, which would be written with a minus sign; this makes it
    // plain 0.
    return rounded == 0 ? 0.0 : rounded;
}

DecimalPlaces placesAskedBy(const RunState& run) { return {run.RoundVertices, run.RoundNormals, run.RoundUVs}; }

void roundStore(MeshStore& s, const DecimalPlaces& places) {
    if (places.vertices >= 0) {
        roundPoints(s.Vertices, places.vertices);
        // Rounding keeps the order of the values, so the bounds stay those of the vertices.
        for (double* bound : boundsOf(s)) *bound = roundedTo(*bound, places.vertices);
    }
    if (places.normals >= 0) roundPoints(s.Normals, places.normals);
    if (places.uvs >= 0) roundUVs(s.UVs, places.uvs);
}

RoundedWhileWriting::RoundedWhileWriting(MeshStore& store, const DecimalPlaces& places) : store_(store), places_(places) {
    if (places.vertices >= 0) {
        vertices_ = store.Vertices;
        roundPoints(vertices_, places.vertices);
        const std::array<double*, 6> bounds = boundsOf(store);
        for (std::size_t b = 0; b < bounds.size(); ++b) bounds_[b] = roundedTo(*bounds[b], places.vertices);
    }
    if (places.normals >= 0) {
        normals_ = store.Normals;
        roundPoints(normals_, places.normals);
    }
    if (places.uvs >= 0) {
        uvs_ = store.UVs;
        roundUVs(uvs_, places.uvs);
    }
    // The store is first changed here, so a copy that fails to allocate above leaves it as it was.
    swapWithStore();
}

// Its own inverse: the constructor's call puts the rounded numbers in, the destructor's takes them
// out. Elements added to a swapped list in between would be lost with the copies.
void RoundedWhileWriting::swapWithStore() {
    if (places_.vertices >= 0) {
        store_.Vertices.swap(vertices_);
        const std::array<double*, 6> bounds = boundsOf(store_);
        for (std::size_t b = 0; b < bounds.size(); ++b) std::swap(*bounds[b], bounds_[b]);
    }
    if (places_.normals >= 0) store_.Normals.swap(normals_);
    if (places_.uvs >= 0) store_.UVs.swap(uvs_);
}

}  // namespace marlquin
