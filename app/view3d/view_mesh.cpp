/*
 * Builds vertex and index buffers from the store's triangles in two passes over the same mesh. The
 * first pass counts the triangles fit to show by material, which fixes where each material's
 * indices go; the second writes them there, making a vertex only when a corner's combination of
 * position, normal and texture coordinate is new. The origin has to be known before the second
 * pass, because positions are stored relative to it. Failures end as a text in the result, without
 * vertices.
 */
#include "app/view3d/view_mesh.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "mesh/normals.h"
#include "pov/camera.h"
#include "pov/pov37_mesh.h"
#include "run/error.h"

namespace marlquin::view3d {

namespace {

// As the window's Render Preview and the command line's render smooth a mesh without normals.
constexpr double kPreviewCrease = 60;

// Comparisons with a NaN are false, so a coordinate that is no number fails here just as an
// infinite one does.
bool shown(const PointRecord& p) {
    return std::abs(p.X) <= kFarthestShown && std::abs(p.Y) <= kFarthestShown && std::abs(p.Z) <= kFarthestShown;
}

bool shown(const MeshStore& s, const TriangleRecord& t) {
    for (int k = 0; k < 3; ++k)
        if (!shown(s.Vertices[static_cast<std::size_t>(s.corner(t, k).vertex)])) return false;
    return true;
}

// The middle of the bounding box, not the average of the points. low and high start at the
// opposite limits, so the first shown corner replaces both; vertices that no shown triangle uses
// have no influence.
Vector3 middleOfShown(const MeshStore& s, const Pov37Mesh& mesh) {
    Vector3 low{kFarthestShown, kFarthestShown, kFarthestShown}, high = negated(low);
    bool any = false;
    for (int32_t i = 1; i <= mesh.triangleCount(); ++i) {
        const TriangleRecord& t = s.Triangles[mesh.triangle(i)];
        if (!shown(s, t)) continue;
        any = true;
        for (int k = 0; k < 3; ++k) {
            const PointRecord& p = s.Vertices[static_cast<std::size_t>(s.corner(t, k).vertex)];
            low = {std::min(low.x, p.X), std::min(low.y, p.Y), std::min(low.z, p.Z)};
            high = {std::max(high.x, p.X), std::max(high.y, p.Y), std::max(high.z, p.Z)};
        }
    }
    return any ? times(0.5, plus(low, high)) : Vector3{};
}

// The subtraction is done in double and only the difference is narrowed: 10000000.25 from an
// origin of 10000000 gives 0.25, while a float of that size has steps of 1 and would lose the
// fraction.
void put(float (&to)[3], const PointRecord& p, const Vector3& from) {
    to[0] = static_cast<float>(p.X - from.x), to[1] = static_cast<float>(p.Y - from.y), to[2] = static_cast<float>(p.Z - from.z);
}

// The vertices made so far for each position: those of its corners with another normal or
// texture coordinate are chained from its first one.
class Joins {
public:
    explicit Joins(std::size_t positions) : first_(positions, kNone) {}
    // The vertex of the corner, and whether it is new.
    std::pair<uint32_t, bool> vertexOf(int32_t position, int32_t normal, int32_t uv) {
        // link is the place that will name the next vertex: the position's slot in first_, or the
        // next field of the last entry in its chain. When the search finds nothing, it therefore
        // already points where the new number belongs.
        uint32_t* link = &first_[static_cast<std::size_t>(position)];
        for (; *link != kNone; link = &entries_[*link].next)
            if (entries_[*link].normal == normal && entries_[*link].uv == uv) return {*link, false};
        // An entry's index is the vertex number, so the caller must append exactly one vertex for
        // each true it gets back.
        const auto made = static_cast<uint32_t>(entries_.size());
        *link = made;  // before the push, which may move the entry link points into
        entries_.push_back({normal, uv, kNone});
        return {made, true};
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Entry {
        int32_t normal, uv;
        uint32_t next;
    };
    std::vector<uint32_t> first_;
    std::vector<Entry> entries_;  // by vertex
};

void fill(ViewMesh& view, const MeshStore& s, const Pov37Mesh& mesh) {
    // The triangles shown, counted by material, then placed in their material's range.
    std::vector<int32_t> start(static_cast<std::size_t>(s.MaterialCount()) + 2, 0);
    for (int32_t i = 1; i <= mesh.triangleCount(); ++i) {
        const TriangleRecord& t = s.Triangles[mesh.triangle(i)];
        if (shown(s, t)) ++start[static_cast<std::size_t>(t.MaterialIndex) + 1];
        else ++view.leftOut;
    }
    // Turns counts into starts. With 2, 0 and 3 triangles for materials 0, 1 and 2, start goes
    // from 0, 2, 0, 3 to 0, 2, 2, 5: material 2 begins at triangle 2, and the last element is the
    // total.
    for (std::size_t m = 1; m < start.size(); ++m) start[m] += start[m - 1];
    const auto triangles = static_cast<std::size_t>(start.back());
    // Checked before the index list is allocated; the limit also keeps the 32-bit products in the
    // ranges below from overflowing.
    if (3 * triangles > kMostViewIndices) {
        view.problem = "the model's " + std::to_string(triangles) + " triangles are more than the 3D view can hold (" +
                       std::to_string(kMostViewIndices / 3) + ")";
        return;
    }
    for (std::size_t m = 0; m + 1 < start.size(); ++m)
        if (start[m + 1] > start[m])
            view.ranges.push_back({static_cast<int16_t>(m), 3 * start[m], 3 * (start[m + 1] - start[m])});
    view.indices.resize(3 * triangles);
    const int32_t normals = mesh.hasNormals() ? mesh.normalCount() : 0;
    const int32_t uvs = mesh.uvCount();
    // The next free triangle place of each material, moved on as triangles are written.
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    Joins joins(s.Vertices.size());
    view.vertices.reserve(s.Vertices.size());
    for (int32_t i = 1; i <= mesh.triangleCount(); ++i) {
        const TriangleRecord& t = s.Triangles[mesh.triangle(i)];
        if (!shown(s, t)) continue;
        // The pointer stays valid while the corners are written, since indices has its final size
        // already.
        uint32_t* out = &view.indices[3 * static_cast<std::size_t>(next[static_cast<std::size_t>(t.MaterialIndex)]++)];
        // A triangle without normals of its own shades flat: its corners are its alone.
        const bool flat = normals == 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t position = s.corner(t, k).vertex;
            // A negative number that differs for each triangle, -2 for the first and -3 for the
            // second, keeps Joins from sharing a vertex between flat triangles.
            const int32_t n = flat ? -1 - i : mesh.normalIndex(i, k);
            const int32_t uv = mesh.uvIndex(i, k);
            const auto [vertex, made] = joins.vertexOf(position, n, uv);
            out[k] = vertex;
            if (!made) continue;
            ViewVertex v;
            put(v.position, s.Vertices[static_cast<std::size_t>(position)], view.origin);
            // A normal index outside the list falls back to the triangle's flat normal, which also
            // serves the negative numbers made above.
            put(v.normal, n >= 0 && n < normals ? mesh.normal(n) : flatNormal(s, t), {});
            const UVRecord texture = uv >= 0 && uv < uvs ? mesh.uv(uv) : UVRecord{};
            v.uv[0] = static_cast<float>(texture.U), v.uv[1] = static_cast<float>(texture.V);
            view.vertices.push_back(v);
        }
    }
}

}  // namespace

ViewMesh viewMeshOf(const MeshStore& s, unsigned threads) {
    ViewMesh view;
    try {
        const Pov37Mesh mesh(s, kPreviewCrease, threads);
        view.origin = middleOfShown(s, mesh);
        fill(view, s, mesh);
    } catch (const ConversionError& e) {
        view.problem = e.description();
    } catch (const std::bad_alloc&) {
        view.problem = "there is not enough memory for the model's triangles";
    }
    if (view.problem.empty()) return view;
    // Starting from an empty mesh drops whatever was filled in before the failure.
    ViewMesh none;
    none.problem = view.problem;
    return none;
}

}  // namespace marlquin::view3d
