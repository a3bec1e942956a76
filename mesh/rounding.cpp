#include "mesh/rounding.h"

#include <cmath>

namespace marlquin {

namespace {

void roundPoint(PointRecord& p, int places) {
    p = {roundedTo(p.X, places), roundedTo(p.Y, places), roundedTo(p.Z, places)};
}

}  // namespace

double roundedTo(double value, int places) {
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (places < 0 || places > kMostDecimalPlaces) return value;
    const double scaled = value * kScales[places];
    if (!(std::fabs(scaled) < 9007199254740992.0)) return value;  // beyond 2^53 no fraction is left
    const double rounded = std::round(scaled) / kScales[places];
    return rounded == 0 ? 0.0 : rounded;
}

void roundStore(MeshStore& s, const DecimalPlaces& places) {
    if (places.vertices >= 0) {
        for (std::size_t v = 1; v < s.Vertices.size(); ++v) roundPoint(s.Vertices[v], places.vertices);
        // Rounding keeps the order of the values, so the bounds stay those of the vertices.
        for (double* bound : {&s.BoundsMinX, &s.BoundsMinY, &s.BoundsMinZ, &s.BoundsMaxX, &s.BoundsMaxY, &s.BoundsMaxZ})
            *bound = roundedTo(*bound, places.vertices);
    }
    if (places.normals >= 0)
        for (std::size_t n = 1; n < s.Normals.size(); ++n) roundPoint(s.Normals[n], places.normals);
    if (places.uvs >= 0)
        for (std::size_t t = 1; t < s.UVs.size(); ++t) s.UVs[t] = {roundedTo(s.UVs[t].U, places.uvs), roundedTo(s.UVs[t].V, places.uvs)};
}

}  // namespace marlquin
