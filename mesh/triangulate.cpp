#include "mesh/triangulate.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "mesh/checked.h"
#include "mesh/job.h"

namespace marlquin {

namespace {

bool samePosition(const PointRecord& a, const PointRecord& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

void checkVertexIndices(const MeshStore& s, int32_t f) {
    const FaceRecord& face = s.Faces[f];
    const Corner* corners = s.corners(face);
    for (int k = 0; k < face.NumVertices; ++k) {
        int32_t v = corners[k].vertex;
        if (v < 1 || v > s.VertexCount())
            fail("face " + std::to_string(f) + " names vertex " + std::to_string(v) + ", outside the valid range 1 to " +
                 std::to_string(s.VertexCount()));
    }
}

// Marks each corner that repeats the position of an earlier corner. A corner survives exactly when
// no earlier corner lies at its position, which is what removing the repeats of corner 1, then of
// the next survivor, and so on, leaves.
std::vector<bool> repeatedCorners(const MeshStore& s, const Corner* corners, int n) {
    std::vector<bool> repeated(static_cast<std::size_t>(n), false);
    auto position = [&](int k) -> const PointRecord& { return s.Vertices[corners[k].vertex]; };
    constexpr int kQuadraticLimit = 32;
    if (n <= kQuadraticLimit) {
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i)
                if (!repeated[i] && samePosition(position(i), position(j))) {
                    repeated[j] = true;
                    break;
                }
        return repeated;
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](int k) {
        const PointRecord& p = position(k);
        return std::tuple(p.X, p.Y, p.Z);  // -0 and 0 compare equal, as the test above has them
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    for (std::size_t r = 1; r < order.size(); ++r)
        if (samePosition(position(order[r - 1]), position(order[r]))) repeated[order[r]] = true;
    return repeated;
}

}  // namespace

bool DegenerateTriangle(Job& job, int32_t f) {
    job.run.CurrentProcedure = "in DegenerateTriangle";
    if (!job.run.RemoveDegenerates) return false;
    MeshStore& s = job.store;
    checkVertexIndices(s, f);
    FaceRecord& face = s.Faces[f];
    int n = face.NumVertices;
    std::vector<bool> repeated = repeatedCorners(s, s.corners(face), n);
    int removed = static_cast<int>(std::count(repeated.begin(), repeated.end(), true));
    if (removed > 0) {
        Corner* corners = s.editableCorners(f);
        int kept = 0;
        for (int k = 0; k < n; ++k)
            if (!repeated[k]) corners[kept++] = corners[k];
        face.NumVertices = static_cast<int16_t>(kept);
        job.run.DegenerateCount = checkedAdd<int32_t>(job.run.DegenerateCount, removed, "the degenerate corner count");
    }
    return face.NumVertices < 3;
}

void MakeTriangleFaces(Job& job) {
    job.run.CurrentProcedure = "in MakeTriangleFaces";
    job.run.CurrentAction = "Making Triangles from .OBJ faces";
    MeshStore& s = job.store;
    s.Triangles.assign(1, {});
    s.trianglesMadeUpToFace = 0;
    std::size_t expected = 1;
    for (int32_t f = 1; f <= s.FaceCount(); ++f) expected += static_cast<std::size_t>(std::max(s.Faces[f].NumVertices - 2, 0));
    if (expected - 1 > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) failOverflow("the triangle count");
    s.Triangles.reserve(expected);
    for (int32_t f = 1; f <= s.FaceCount(); ++f) {
        if (!DegenerateTriangle(job, f)) {
            const FaceRecord& face = s.Faces[f];
            for (int32_t j = 1; j + 1 < face.NumVertices; ++j)
                s.Triangles.push_back({{face.firstCorner, face.firstCorner + j, face.firstCorner + j + 1},
                                       face.MaterialIndex, face.GroupIndex});
        }
        s.trianglesMadeUpToFace = f;
    }
}

}  // namespace marlquin
