#include "app/view3d/view_mesh.h"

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

bool shown(const PointRecord& p) {
    return std::abs(p.X) <= kFarthestShown && std::abs(p.Y) <= kFarthestShown && std::abs(p.Z) <= kFarthestShown;
}

bool shown(const MeshStore& s, const TriangleRecord& t) {
    for (int k = 0; k < 3; ++k)
        if (!shown(s.Vertices[static_cast<std::size_t>(s.corner(t, k).vertex)])) return false;
    return true;
}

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

void put(float (&to)[3], const PointRecord& p, const Vector3& from) {
    to[0] = static_cast<float>(p.X - from.x), to[1] = static_cast<float>(p.Y - from.y), to[2] = static_cast<float>(p.Z - from.z);
}

void fill(ViewMesh& view, const MeshStore& s, const Pov37Mesh& mesh) {
    // The triangles shown, counted by material, then placed in their material's range.
    std::vector<int32_t> start(static_cast<std::size_t>(s.MaterialCount()) + 2, 0);
    for (int32_t i = 1; i <= mesh.triangleCount(); ++i) {
        const TriangleRecord& t = s.Triangles[mesh.triangle(i)];
        if (shown(s, t)) ++start[static_cast<std::size_t>(t.MaterialIndex) + 1];
        else ++view.leftOut;
    }
    for (std::size_t m = 1; m < start.size(); ++m) start[m] += start[m - 1];
    const auto triangles = static_cast<std::size_t>(start.back());
    if (3 * triangles > kMostViewVertices) {
        view.problem = "the model's " + std::to_string(triangles) + " triangles are more than the 3D view can hold (" +
                       std::to_string(kMostViewVertices / 3) + ")";
        return;
    }
    for (std::size_t m = 0; m + 1 < start.size(); ++m)
        if (start[m + 1] > start[m])
            view.ranges.push_back({static_cast<int16_t>(m), 3 * start[m], 3 * (start[m + 1] - start[m])});
    view.vertices.resize(3 * triangles);
    const int32_t normals = mesh.hasNormals() ? mesh.normalCount() : 0;
    const int32_t uvs = mesh.uvCount();
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    for (int32_t i = 1; i <= mesh.triangleCount(); ++i) {
        const TriangleRecord& t = s.Triangles[mesh.triangle(i)];
        if (!shown(s, t)) continue;
        ViewVertex* out = &view.vertices[3 * static_cast<std::size_t>(next[static_cast<std::size_t>(t.MaterialIndex)]++)];
        const PointRecord flat = normals > 0 ? PointRecord{} : flatNormal(s, t);
        for (int k = 0; k < 3; ++k) {
            put(out[k].position, s.Vertices[static_cast<std::size_t>(s.corner(t, k).vertex)], view.origin);
            const int32_t n = normals > 0 ? mesh.normalIndex(i, k) : -1;
            put(out[k].normal, n >= 0 && n < normals ? mesh.normal(n) : flat, {});
            const int32_t uv = mesh.uvIndex(i, k);
            const UVRecord texture = uv >= 0 && uv < uvs ? mesh.uv(uv) : UVRecord{};
            out[k].uv[0] = static_cast<float>(texture.U), out[k].uv[1] = static_cast<float>(texture.V);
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
    ViewMesh none;
    none.problem = view.problem;
    return none;
}

}  // namespace marlquin::view3d
