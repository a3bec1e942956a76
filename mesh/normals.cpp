/*
 * Works out normals from the positions of triangle corners alone. Both public functions start from
 * the cross product of two edges, whose length carries the triangle's area. The smooth version
 * first lists the triangles around each vertex, then sums for each corner those within the crease
 * angle. It handles triangles by their position in the given span, and the corner entries of the
 * result follow that order.
 */
#include "mesh/normals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marlquin {

namespace {

PointRecord minus(const PointRecord& a, const PointRecord& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }

PointRecord cross(const PointRecord& a, const PointRecord& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

double dot(const PointRecord& a, const PointRecord& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

bool same(const PointRecord& a, const PointRecord& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// The vector at unit length; nothing for the zero vector (or one too small to scale).
bool normalise(PointRecord& p) {
    const double length = std::sqrt(dot(p, p));
    // Written as a negated comparison so that a NaN length fails as well; on failure p keeps its
    // old value.
    if (!(length > 1e-300) || !std::isfinite(length)) return false;
    p = {p.X / length, p.Y / length, p.Z / length};
    return true;
}

// Twice the triangle's area along its normal.
PointRecord areaNormal(const MeshStore& s, const TriangleRecord& t) {
    const PointRecord& a = s.Vertices[s.corner(t, 0).vertex];
    return cross(minus(s.Vertices[s.corner(t, 1).vertex], a), minus(s.Vertices[s.corner(t, 2).vertex], a));
}

constexpr PointRecord kUp{0, 1, 0};

}  // namespace

PointRecord flatNormal(const MeshStore& s, const TriangleRecord& triangle) {
    PointRecord n = areaNormal(s, triangle);
    return normalise(n) ? n : kUp;
}

SmoothNormals smoothNormals(const MeshStore& s, std::span<const int32_t> triangles, double creaseDegrees) {
    const std::size_t count = triangles.size();
    std::vector<PointRecord> weighted(count), unit(count);
    for (std::size_t i = 0; i < count; ++i) {
        weighted[i] = areaNormal(s, s.Triangles[triangles[i]]);
        unit[i] = weighted[i];
        if (!normalise(unit[i])) unit[i] = kUp;
    }

    // The triangles around each vertex: first[v] to first[v + 1] in around.
    const std::size_t vertices = s.Vertices.size();
    std::vector<uint32_t> first(vertices + 1, 0);
    for (int32_t t : triangles)
        for (int k = 0; k < 3; ++k) ++first[static_cast<std::size_t>(s.corner(s.Triangles[t], k).vertex)];
    // Turns counts into start positions. Counts 0, 2, 1 for vertices 0 to 2, with the spare 0
    // behind them, become 0, 0, 2, 3, so vertex 1 owns places 0 and 1.
    uint32_t sum = 0;
    for (uint32_t& entry : first) {
        const uint32_t here = entry;
        entry = sum;
        sum += here;
    }
    std::vector<uint32_t> around(sum);
    std::vector<uint32_t> filled(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            around[filled[static_cast<std::size_t>(s.corner(s.Triangles[triangles[i]], k).vertex)]++] = static_cast<uint32_t>(i);

    // The cosine falls as the angle grows, so a dot product of at least limit means an angle
    // within the crease: 60 degrees gives 0.5.
    const double limit = std::cos(std::clamp(creaseDegrees, 0.0, 180.0) * std::numbers::pi / 180.0);
    SmoothNormals result;
    result.cornerNormals.assign(3 * count, 0);
    for (std::size_t v = 1; v < vertices; ++v) {
        const std::size_t firstOfVertex = result.normals.size();
        for (uint32_t at = first[v]; at < first[v + 1]; ++at) {
            const uint32_t i = around[at];
            PointRecord n{0, 0, 0};
            for (uint32_t other = first[v]; other < first[v + 1]; ++other) {
                const uint32_t j = around[other];
                // j == i keeps a triangle in its own sum even when rounding puts its dot product
                // with itself just under a limit of 1.
                if (j == i || dot(unit[i], unit[j]) >= limit) n = {n.X + weighted[j].X, n.Y + weighted[j].Y, n.Z + weighted[j].Z};
            }
            // Opposite faces can cancel out to a zero sum; the triangle's own normal then stands
            // in.
            if (!normalise(n)) n = unit[i];
            // Only this vertex's entries are searched, so equal normals at different vertices stay
            // separate.
            std::size_t index = firstOfVertex;
            while (index < result.normals.size() && !same(result.normals[index], n)) ++index;
            if (index == result.normals.size()) result.normals.push_back(n);
            const TriangleRecord& triangle = s.Triangles[triangles[i]];
            for (int k = 0; k < 3; ++k)
                if (s.corner(triangle, k).vertex == static_cast<int32_t>(v))
                    result.cornerNormals[3 * i + static_cast<std::size_t>(k)] = static_cast<int32_t>(index);
        }
    }
    return result;
}

}  // namespace marlquin
