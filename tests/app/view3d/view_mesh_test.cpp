// What the 3D view hands to the GPU: every triangle once, in one range for each material, corners
// that join the same position, normal and texture coordinate one vertex; the normals of the 3.7
// mesh (smooth for a mesh without any); positions far from the origin kept exact in single
// precision; triangles with a corner that is no number or lies far out left out.
#include "app/view3d/view_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh/triangulate.h"
#include "tests/support/recording_ui.h"

namespace marlquin::testing {
namespace {

using view3d::ViewMesh;
using view3d::viewMeshOf;

// Two quads side by side of material a, one of b between them, and one with no material.
void buildStrip(JobFixture& f, double offset) {
    for (int x = 0; x <= 4; ++x)
        for (int y = 0; y <= 1; ++y) f.store.addVertex({offset + x, offset + y, offset});
    auto quad = [&](int x, int16_t material) {
        const int32_t first = 2 * x + 1;
        f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), 4, material, 0});
        for (int32_t v : {first, first + 2, first + 3, first + 1}) f.store.Corners.push_back({v, 0, 0});
    };
    const int16_t a = AddMaterial(f.job, "a"), b = AddMaterial(f.job, "b");
    quad(0, a);
    quad(1, b);
    quad(2, a);
    quad(3, 0);
    MakeTriangleFaces(f.job);
}

TEST(view3dMesh, EachMaterialIsOneRangeOfItsTriangles) {
    JobFixture f;
    buildStrip(f, 0);
    const ViewMesh mesh = viewMeshOf(f.store);
    ASSERT_TRUE(mesh.problem.empty()) << mesh.problem;
    ASSERT_EQ(mesh.indices.size(), 8u * 3);
    EXPECT_EQ(mesh.vertices.size(), 10u) << "the strip's corners, smoothed, one each";
    ASSERT_EQ(mesh.ranges.size(), 3u);
    const int16_t materials[] = {0, 1, 2};
    const int32_t counts[] = {6, 12, 6};
    int32_t first = 0;
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(mesh.ranges[r].material, materials[r]);
        EXPECT_EQ(mesh.ranges[r].first, first);
        EXPECT_EQ(mesh.ranges[r].count, counts[r]);
        first += counts[r];
    }
    // Material a's quads are those at x 0 and 2, b's at x 1.
    for (int32_t i = mesh.ranges[1].first; i < mesh.ranges[1].first + mesh.ranges[1].count; ++i) {
        const float x = mesh.vertices[mesh.indices[static_cast<std::size_t>(i)]].position[0] + float(mesh.origin.x);
        EXPECT_TRUE((x >= 0 && x <= 1) || (x >= 2 && x <= 3)) << x;
    }
    // A flat strip without normals: smoothed, every normal along the quads' side.
    for (const view3d::ViewVertex& v : mesh.vertices) EXPECT_NEAR(std::abs(v.normal[2]), 1, 1e-6);
}

TEST(view3dMesh, AModelFarFromTheOriginKeepsItsShape) {
    JobFixture f;
    buildStrip(f, 1e9);
    const ViewMesh mesh = viewMeshOf(f.store);
    EXPECT_EQ(mesh.origin.x, 1e9 + 2);
    for (const view3d::ViewVertex& v : mesh.vertices) {
        EXPECT_EQ(v.position[0], std::round(v.position[0]));  // whole units from the middle, as the model has them
        EXPECT_LE(std::abs(v.position[0]), 2);
    }
}

TEST(view3dMesh, CornersThatAreNoNumbersOrFarOutLeaveTheirTrianglesOut) {
    JobFixture f;
    buildStrip(f, 0);
    for (const PointRecord& stray : {PointRecord{std::numeric_limits<double>::quiet_NaN(), 0, 0}, PointRecord{0, 1e30, 0}}) {
        f.store.addVertex(stray);
        f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), 3, 0, 0});
        for (int32_t v : {1, 2, f.store.VertexCount()}) f.store.Corners.push_back({v, 0, 0});
    }
    MakeTriangleFaces(f.job);
    const ViewMesh mesh = viewMeshOf(f.store);
    EXPECT_EQ(mesh.leftOut, 2);
    EXPECT_EQ(mesh.indices.size(), 8u * 3);
    EXPECT_EQ(mesh.origin.x, 2);
    for (const view3d::ViewVertex& v : mesh.vertices)
        for (float p : v.position) EXPECT_TRUE(std::isfinite(p));
}

TEST(view3dMesh, FlatTrianglesAndSeamsHaveVerticesOfTheirOwn) {
    // Two quads with normals of their own, at an edge (the vertices there have two normals), and a
    // texture seam along it (two texture coordinates): four corners there, two elsewhere.
    JobFixture f;
    for (const PointRecord& p : {PointRecord{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, -1}, {1, 1, -1}}) f.store.addVertex(p);
    f.store.addNormal({0, 0, 1});
    f.store.addNormal({1, 0, 0});
    for (const UVRecord& uv : {UVRecord{0, 0}, {1, 0}, {1, 1}, {0, 1}}) f.store.addUV(uv);
    f.store.Faces.push_back({0, 4, 0, 0});
    f.store.Corners.insert(f.store.Corners.end(), {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}});
    f.store.Faces.push_back({4, 4, 0, 0});
    f.store.Corners.insert(f.store.Corners.end(), {{2, 1, 2}, {5, 2, 2}, {6, 3, 2}, {3, 4, 2}});
    MakeTriangleFaces(f.job);
    const ViewMesh mesh = viewMeshOf(f.store);
    EXPECT_EQ(mesh.indices.size(), 12u);
    EXPECT_EQ(mesh.vertices.size(), 8u);
}

TEST(view3dMesh, ACornerOfNothingIsAProblemNotACrash) {
    JobFixture f;
    buildStrip(f, 0);
    f.store.Corners[0].vertex = 999;
    const ViewMesh mesh = viewMeshOf(f.store);
    EXPECT_FALSE(mesh.problem.empty());
    EXPECT_TRUE(mesh.vertices.empty());
}

}  // namespace
}  // namespace marlquin::testing
