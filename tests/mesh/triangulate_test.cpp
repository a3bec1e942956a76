#include "mesh/triangulate.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mesh/error.h"
#include "tests/support/recording_ui.h"

namespace marlquin {
namespace {

using testing::JobFixture;

// A store whose faces are given as lists of vertex positions; corner k of a face gets the
// texture index 100 + its vertex and the normal index 200 + its vertex, so moved corners show.
struct TriangulationTest : ::testing::Test, JobFixture {
    void addVertices(const std::vector<PointRecord>& positions) {
        for (const PointRecord& p : positions) store.addVertex(p);
    }
    int32_t addFace(const std::vector<int32_t>& vertices, int16_t group = 0, int16_t material = 0) {
        FaceRecord face;
        face.firstCorner = static_cast<int32_t>(store.Corners.size());
        face.NumVertices = static_cast<int16_t>(vertices.size());
        face.GroupIndex = group;
        face.MaterialIndex = material;
        for (int32_t v : vertices) store.Corners.push_back({v, 100 + v, 200 + v});
        store.Faces.push_back(face);
        return store.FaceCount();
    }
    std::vector<int32_t> faceVertices(int32_t f) const {
        std::vector<int32_t> vertices;
        const FaceRecord& face = store.Faces[f];
        for (int k = 0; k < face.NumVertices; ++k) {
            const Corner& c = store.corners(face)[k];
            EXPECT_EQ(c.uv, 100 + c.vertex);
            EXPECT_EQ(c.normal, 200 + c.vertex);
            vertices.push_back(c.vertex);
        }
        return vertices;
    }
    std::vector<std::array<int32_t, 3>> triangles() const {
        std::vector<std::array<int32_t, 3>> all;
        for (int32_t t = 1; t <= store.TriangleCount(); ++t) {
            const TriangleRecord& tri = store.Triangles[t];
            all.push_back({store.corner(tri, 0).vertex, store.corner(tri, 1).vertex, store.corner(tri, 2).vertex});
        }
        return all;
    }
    // Vertices 1 to n at distinct positions.
    void distinctVertices(int n) {
        for (int i = 1; i <= n; ++i) store.addVertex({static_cast<double>(i), 0, 0});
    }
};

using Triangles = std::vector<std::array<int32_t, 3>>;

TEST_F(TriangulationTest, FansFromTheFirstCorner) {
    distinctVertices(5);
    addFace({1, 2, 3, 4});
    addFace({1, 2, 3, 4, 5});
    MakeTriangleFaces(job);
    EXPECT_EQ(triangles(), (Triangles{{1, 2, 3}, {1, 3, 4}, {1, 2, 3}, {1, 3, 4}, {1, 4, 5}}));
    EXPECT_EQ(run.CurrentAction, "Making Triangles from .OBJ faces");
}

TEST_F(TriangulationTest, TriangleKeepsEveryIndexAndTheFaceNames) {
    distinctVertices(12);
    store.Corners = {{10, 20, 30}, {11, 21, 31}, {12, 22, 32}};
    store.Faces.push_back({0, 3, 4, 7});
    MakeTriangleFaces(job);
    ASSERT_EQ(store.TriangleCount(), 1);
    const TriangleRecord& t = store.Triangles[1];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(store.corner(t, k).vertex, 10 + k);
        EXPECT_EQ(store.corner(t, k).uv, 20 + k);
        EXPECT_EQ(store.corner(t, k).normal, 30 + k);
    }
    EXPECT_EQ(t.MaterialIndex, 4);
    EXPECT_EQ(t.GroupIndex, 7);
}

struct DegenerateCase {
    const char* name;
    std::vector<int32_t> positions;  // corner k lies at vertex position positions[k]
    std::vector<int32_t> kept;       // the corners left, by their position in the face (1-based)
    int removed;
};

class DegenerateTest : public TriangulationTest, public ::testing::WithParamInterface<DegenerateCase> {};

// Each corner gets its own vertex; vertices with the same letter share a position.
TEST_P(DegenerateTest, RemovesCornersAtTheSamePosition) {
    const DegenerateCase& c = GetParam();
    std::vector<int32_t> vertices;
    for (std::size_t k = 0; k < c.positions.size(); ++k) {
        store.addVertex({static_cast<double>(c.positions[k]), 1, 2});
        vertices.push_back(static_cast<int32_t>(k + 1));
    }
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removing" : "keeping");
        store.Faces.assign(1, {});
        store.Corners.clear();
        run.RemoveDegenerates = remove;
        run.DegenerateCount = 5;
        addFace(vertices);
        MakeTriangleFaces(job);
        std::vector<int32_t> expected = remove ? c.kept : vertices;
        EXPECT_EQ(faceVertices(1), expected);
        EXPECT_EQ(run.DegenerateCount, 5 + (remove ? c.removed : 0));
        EXPECT_EQ(store.TriangleCount(), std::max<int>(0, static_cast<int>(expected.size()) - 2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateTest,
    ::testing::Values(DegenerateCase{"QuadWithCorners1And3Together", {1, 2, 1, 3}, {1, 2, 4}, 1},
                      DegenerateCase{"TriangleWithTwoTogether", {1, 2, 2}, {1, 2}, 1},
                      DegenerateCase{"FourAtOnePosition", {1, 1, 1, 1}, {1}, 3},
                      DegenerateCase{"AAAB", {1, 1, 1, 2}, {1, 4}, 2},
                      DegenerateCase{"AABCA", {1, 1, 2, 3, 1}, {1, 3, 4}, 2},
                      DegenerateCase{"TwoCorners", {1, 2}, {1, 2}, 0},
                      DegenerateCase{"LongFaceWithRepeats",
                                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                      3, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 1, 34, 35, 36, 3, 37},
                                     {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 40},
                                     3}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TriangulationTest, NegativeZeroIsTheSamePositionAsZero) {
    addVertices({{0, 1, 0}, {-0.0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    addFace({1, 2, 3, 4});
    MakeTriangleFaces(job);
    EXPECT_EQ(faceVertices(1), (std::vector<int32_t>{1, 3, 4}));
}

TEST_F(TriangulationTest, TrianglesKeepTheirCornersWhenALaterTestEditsTheFace) {
    run.RemoveDegenerates = false;
    addVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    addFace({1, 2, 3, 4});
    MakeTriangleFaces(job);
    ASSERT_EQ(triangles(), (Triangles{{1, 2, 3}, {1, 3, 4}}));

    run.RemoveDegenerates = true;  // as a writer's own test of a face does
    EXPECT_FALSE(DegenerateTriangle(job, 1));
    EXPECT_EQ(faceVertices(1), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(triangles(), (Triangles{{1, 2, 3}, {1, 3, 4}}));
    EXPECT_EQ(run.CurrentProcedure, "in DegenerateTriangle");
}

TEST_F(TriangulationTest, VertexIndexOutsideTheListIsAnError) {
    distinctVertices(3);
    addFace({1, 2, 3});
    addFace({1, 0, 3});
    try {
        MakeTriangleFaces(job);
        ADD_FAILURE();
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.description()), "face 2 names vertex 0, outside the valid range 1 to 3");
    }
    EXPECT_EQ(run.CurrentProcedure, "in DegenerateTriangle");
}

TEST_F(TriangulationTest, ManyFacesGiveTheirFans) {
    distinctVertices(6);
    for (int i = 0; i < 1000; ++i) addFace({1, 2, 3, 4});
    MakeTriangleFaces(job);
    EXPECT_EQ(store.TriangleCount(), 2000);
    for (int i = 0; i < 1000; ++i) addFace({1, 2, 3, 4, 5, 6});
    MakeTriangleFaces(job);  // made anew from every face
    EXPECT_EQ(store.TriangleCount(), 2000 + 4000);
}

TEST_F(TriangulationTest, StoreWithoutFacesGivesNoTriangles) {
    MakeTriangleFaces(job);
    EXPECT_EQ(store.TriangleCount(), 0);
}

}  // namespace
}  // namespace marlquin
