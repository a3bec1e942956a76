/*
 * Finds normals for triangle corners whose normal number is 0 and collects them in a NormalRepair,
 * reading the store without changing it until applyNormalRepair writes the result. One path first
 * reuses normals already named at the same vertex and smooths the corners left over; the other
 * smooths just the triangles that have no normal at all. New normals are numbered as if already
 * appended to the store, so a repair must be applied before the store's normals or corners change
 * in any other way.
 */
#include "mesh/normal_repair.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "mesh/normals.h"

namespace marlquin {

namespace {

bool lacksNormal(const MeshStore& s, const TriangleRecord& t, int k) { return s.corner(t, k).normal == 0; }

bool lacksAnyNormal(const MeshStore& s, const TriangleRecord& t) {
    return lacksNormal(s, t, 0) || lacksNormal(s, t, 1) || lacksNormal(s, t, 2);
}

bool lacksEveryNormal(const MeshStore& s, const TriangleRecord& t) {
    return lacksNormal(s, t, 0) && lacksNormal(s, t, 1) && lacksNormal(s, t, 2);
}

template <class Wanted>
std::vector<int32_t> trianglesWhere(const MeshStore& s, const Wanted& wanted) {
    std::vector<int32_t> found;
    // Triangle numbers start at 1, and the ascending scan gives the order on which "first such
    // triangle" later rests.
    for (int32_t t = 1; t <= s.TriangleCount(); ++t)
        if (wanted(s.Triangles[t])) found.push_back(t);
    return found;
}

// The triangles that touch a vertex of the ones given, in triangle order: all that the smooth
// normals at those vertices depend on.
std::vector<int32_t> trianglesAround(const MeshStore& s, std::span<const int32_t> triangles) {
    std::vector<bool> touched(s.Vertices.size(), false);
    for (int32_t t : triangles)
        for (int k = 0; k < 3; ++k) touched[static_cast<std::size_t>(s.corner(s.Triangles[t], k).vertex)] = true;
    return trianglesWhere(s, [&](const TriangleRecord& t) {
        for (int k = 0; k < 3; ++k)
            if (touched[static_cast<std::size_t>(s.corner(t, k).vertex)]) return true;
        return false;
    });
}

// Gives each corner without a normal of the wanted triangles (by position in around) the smooth
// normal it has among the triangles around; a corner that two triangles of a face share keeps the
// first it gets.
// given marks the corners (positions in MeshStore::Corners) that have one already.
void takeSmoothNormals(const MeshStore& s, std::span<const int32_t> around, const std::vector<bool>& wanted,
                       double creaseDegrees, std::vector<bool>& given, NormalRepair& repair) {
    // Smoothing takes in the unwanted triangles around as well, since they weigh in the mean at
    // the shared vertices.
    const SmoothNormals smooth = smoothNormals(s, around, creaseDegrees);
    const int32_t first = s.NormalCount() + 1;
    // Maps a position in smooth.normals to its number in the store, 0 while unused, so only
    // normals that some corner takes are added, each once. With 10 normals in the store and an
    // empty repair, the first taken becomes 11.
    std::vector<int32_t> added(smooth.normals.size(), 0);
    for (std::size_t i = 0; i < around.size(); ++i) {
        if (!wanted[i]) continue;
        const TriangleRecord& t = s.Triangles[around[i]];
        for (int k = 0; k < 3; ++k) {
            const int32_t corner = t.corner[k];
            if (!lacksNormal(s, t, k) || given[static_cast<std::size_t>(corner)]) continue;
            given[static_cast<std::size_t>(corner)] = true;
            // A reference, so that the number set below lands in the map and its offset from
            // added.data() gives back the smooth normal's position. For i = 2 and k = 1 the entry
            // read is cornerNormals[7].
            int32_t& normal = added[static_cast<std::size_t>(smooth.cornerNormals[3 * i + static_cast<std::size_t>(k)])];
            if (normal == 0) {
                normal = first + static_cast<int32_t>(repair.normals.size());
                repair.normals.push_back(smooth.normals[static_cast<std::size_t>(&normal - added.data())]);
            }
            repair.corners.push_back({corner, normal});
        }
    }
}

double dot(const PointRecord& a, const PointRecord& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

// The corners with a normal around each vertex: first[v] to first[v + 1] in entries.
struct NamedNormalsAround {
    struct Entry {
        uint32_t triangle;  // position in the list of triangles
        int32_t normal;
    };
    std::vector<uint32_t> first;
    std::vector<Entry> entries;

    // Counts each vertex's normals one slot ahead, then sums: counts 0, 2, 0, 1 make first 0, 0,
    // 2, 2, 3, so vertex 1 owns entries 0 and 1, and vertex 3 owns entry 2.
    NamedNormalsAround(const MeshStore& s, std::span<const int32_t> triangles) : first(s.Vertices.size() + 1, 0) {
        forEachNamed(s, triangles, [&](std::size_t v, uint32_t, int32_t) { ++first[v + 1]; });
        for (std::size_t v = 1; v < first.size(); ++v) first[v] += first[v - 1];
        entries.resize(first.back());
        // Write positions are a copy, because first must keep the range starts for lookups.
        std::vector<uint32_t> filled(first.begin(), first.end() - 1);
        forEachNamed(s, triangles, [&](std::size_t v, uint32_t i, int32_t n) { entries[filled[v]++] = {i, n}; });
    }

    template <class Each>
    static void forEachNamed(const MeshStore& s, std::span<const int32_t> triangles, const Each& each) {
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const TriangleRecord& t = s.Triangles[triangles[i]];
            for (int k = 0; k < 3; ++k)
                if (!lacksNormal(s, t, k)) each(static_cast<std::size_t>(s.corner(t, k).vertex), static_cast<uint32_t>(i), s.corner(t, k).normal);
        }
    }
};

}  // namespace

NormalRepair missingNormalReferences(const MeshStore& s, double creaseDegrees) {
    NormalRepair repair;
    if (s.NormalCount() == 0) return repair;
    const std::vector<int32_t> lacking = trianglesWhere(s, [&](const TriangleRecord& t) { return lacksAnyNormal(s, t); });
    if (lacking.empty()) return repair;
    const std::vector<int32_t> around = trianglesAround(s, lacking);
    // Indexed by position in around, not by triangle number, to match Entry::triangle.
    std::vector<PointRecord> facing(around.size());
    for (std::size_t i = 0; i < around.size(); ++i) facing[i] = flatNormal(s, s.Triangles[around[i]]);
    const NamedNormalsAround named(s, around);
    // Cosine falls as the angle grows, so a dot product of unit normals at or above the limit
    // means an angle within the crease: 60 degrees gives 0.5. Clamping keeps the angle where this
    // order holds.
    const double limit = std::cos(std::clamp(creaseDegrees, 0.0, 180.0) * std::numbers::pi / 180.0);

    // Corners that find no normal at their vertex are smoothed, once all are looked at.
    std::vector<bool> unnamed(around.size(), false);
    std::vector<bool> given(s.Corners.size(), false);
    for (std::size_t i = 0; i < around.size(); ++i) {
        const TriangleRecord& t = s.Triangles[around[i]];
        for (int k = 0; k < 3; ++k) {
            if (!lacksNormal(s, t, k) || given[static_cast<std::size_t>(t.corner[k])]) continue;
            const auto v = static_cast<std::size_t>(s.corner(t, k).vertex);
            int32_t found = 0;
            // Entries come from the store alone, so a normal assigned during this loop is never
            // passed on to another corner.
            for (uint32_t at = named.first[v]; at < named.first[v + 1] && found == 0; ++at)
                if (dot(facing[i], facing[named.entries[at].triangle]) >= limit) found = named.entries[at].normal;
            if (found == 0) {
                // Marks the whole triangle, yet its other corners are unaffected: those with a
                // normal, or given one here or by a later triangle sharing the corner, are skipped
                // when smoothing.
                unnamed[i] = true;
                continue;
            }
            given[static_cast<std::size_t>(t.corner[k])] = true;
            repair.corners.push_back({t.corner[k], found});
        }
    }
    if (std::find(unnamed.begin(), unnamed.end(), true) != unnamed.end())
        takeSmoothNormals(s, around, unnamed, creaseDegrees, given, repair);
    return repair;
}

NormalRepair missingNormals(const MeshStore& s, double creaseDegrees) {
    NormalRepair repair;
    // Triangles with a normal at even one corner are left out, both as receivers and as an
    // influence on the smoothing.
    const std::vector<int32_t> lacking = trianglesWhere(s, [&](const TriangleRecord& t) { return lacksEveryNormal(s, t); });
    if (lacking.empty()) return repair;
    std::vector<bool> given(s.Corners.size(), false);
    takeSmoothNormals(s, lacking, std::vector<bool>(lacking.size(), true), creaseDegrees, given, repair);
    return repair;
}

void applyNormalRepair(MeshStore& s, const NormalRepair& repair) {
    // Appending in list order makes the numbers worked out beforehand come true, and doing it
    // first means no corner refers to a normal not yet there.
    for (const PointRecord& n : repair.normals) s.addNormal(n);
    for (const NormalRepair::Assignment& a : repair.corners) s.Corners[static_cast<std::size_t>(a.corner)].normal = a.normal;
}

}  // namespace marlquin
