// Triangulation: fans from the first corner, degenerate corners removed, bad indices as errors, and
// chunks triangulated at once that give what a run in order gives.
#include "mesh/triangulate.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "run/error.h"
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
    // Appends the corners to the end of Corners and gives back the face's number, which counts
    // from 1 because slot 0 of Faces is unused.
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
    // Also checks that each corner was moved as a whole: vertex 4 must still have texture index
    // 104 and normal index 204 after a corner before it was dropped.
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
    // Looks the vertices up through the corner indices in each triangle, so it shows what Corners
    // holds now and would reveal an entry overwritten after the split.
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
    // A face of n corners gives n - 2 triangles, each starting at the first corner: two for the
    // quad and three for the pentagon.
    EXPECT_EQ(triangles(), (Triangles{{1, 2, 3}, {1, 3, 4}, {1, 2, 3}, {1, 3, 4}, {1, 4, 5}}));
    EXPECT_EQ(run.CurrentAction, "Making Triangles from .OBJ faces");
}

TEST_F(TriangulationTest, TriangleKeepsEveryIndexAndTheFaceNames) {
    // Vertices 10 to 12 must exist, because the search for repeated corners looks up their
    // positions.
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

// One face and what must be left of it. The first corner at a position stays and later ones go,
// even if they are not neighbours: positions {1, 1, 2, 3, 1} keep corners 1, 3 and 4 and lose 2.
struct DegenerateCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other cases.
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
        // Corner k names vertex k + 1, so the vertices read back from the face tell which of the
        // original corners are left.
        vertices.push_back(static_cast<int32_t>(k + 1));
    }
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removing" : "keeping");
        // Drops the face of the round before but keeps the unused slot 0; the vertices serve both
        // rounds.
        store.Faces.assign(1, {});
        store.Corners.clear();
        run.RemoveDegenerates = remove;
        // A start other than 0 shows that removals are added to the count and do not replace it.
        run.DegenerateCount = 5;
        addFace(vertices);
        MakeTriangleFaces(job);
        std::vector<int32_t> expected = remove ? c.kept : vertices;
        EXPECT_EQ(faceVertices(1), expected);
        EXPECT_EQ(run.DegenerateCount, 5 + (remove ? c.removed : 0));
        // One or two corners make no triangle, hence the floor of 0: four corners at one position
        // leave 1, and 1 - 2 would be -1.
        EXPECT_EQ(store.TriangleCount(), std::max<int>(0, static_cast<int>(expected.size()) - 2));
    }
}

// The long face has 40 corners. Corners 21 and 39 repeat the position of corner 3, and corner 35
// that of corner 1, so 37 stay and give 35 triangles.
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
    // Vertices 1 and 2 are equal as numbers though the bits of their x differ, so a comparison of
    // bytes would wrongly keep corner 2.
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
    // The result is false because three corners are left. The face now reads 1, 2, 4, but both
    // triangles still need the old third corner, so the shortened face cannot be written over the
    // old entries.
    EXPECT_FALSE(DegenerateTriangle(job, 1));
    EXPECT_EQ(faceVertices(1), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(triangles(), (Triangles{{1, 2, 3}, {1, 3, 4}}));
    EXPECT_EQ(run.CurrentProcedure, "in DegenerateTriangle");
}

TEST_F(TriangulationTest, VertexIndexOutsideTheListIsAnError) {
    distinctVertices(3);
    addFace({1, 2, 3});
    // Vertices are numbered from 1, so 0 is refused just as a number past the end of the list is.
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
    // The quads give 2000 triangles and the hexagons 4 each. If the triangles of the first call
    // were kept, the total would be 8000 and not 6000.
    MakeTriangleFaces(job);  // made anew from every face
    EXPECT_EQ(store.TriangleCount(), 2000 + 4000);
}

TEST_F(TriangulationTest, StoreWithoutFacesGivesNoTriangles) {
    MakeTriangleFaces(job);
    EXPECT_EQ(store.TriangleCount(), 0);
}


// Splitting in chunks on several threads gives exactly what splitting in order gives: the
// triangles, the faces left by the removal of repeated corners, the counts, and the error
// report of the first face that names no listed vertex, with the faces after it untouched.
struct ChunkedTriangulationTest : ::testing::Test {
    // A store with its run, and the text of the error that its split ended in, which stays empty
    // if it went through.
    struct Split {
        JobFixture f;
        std::string error;
    };

    // A store of random faces over a few positions, so that corners repeat; with badFace, that
    // face names a vertex past the list.
    static void fill(MeshStore& s, uint32_t seed, int32_t faces, int32_t badFace) {
        std::mt19937 random(seed);
        // Eight vertices lie at five positions: vertices 1 and 6 both have x = 0, one with y = 0.0
        // and the other with y = -0.0, which count as the same place.
        for (int i = 0; i < 8; ++i) s.addVertex({static_cast<double>(i % 5), i % 2 ? -0.0 : 0.0, 1});
        for (int32_t f = 1; f <= faces; ++f) {
            FaceRecord face;
            face.firstCorner = static_cast<int32_t>(s.Corners.size());
            // About one face in seven gets 0 to 44 corners and the others 3 to 5. The bad face
            // always gets 3 to 5, since its second corner must exist to name vertex 9, one past
            // the list.
            face.NumVertices = static_cast<int16_t>(random() % 7 == 0 && f != badFace ? random() % 45 : 3 + random() % 3);
            face.GroupIndex = static_cast<int16_t>(f % 3);
            face.MaterialIndex = static_cast<int16_t>(f % 4);
            for (int k = 0; k < face.NumVertices; ++k) {
                int32_t v = 1 + static_cast<int32_t>(random() % 8);
                s.Corners.push_back({f == badFace && k == 1 ? 9 : v, 100 + k, 200 + k});
            }
            s.Faces.push_back(face);
        }
    }

    // Keeps the error as a result to be compared, so a failed split does not end the test. The
    // count starts at 7 to show that it is added to.
    static void split(Split& split, const TriangulationThreads& threads) {
        split.f.run.DegenerateCount = 7;
        try {
            MakeTriangleFaces(split.f.job, threads);
        } catch (const ConversionError& error) {
            split.error = error.description();
        }
    }

    // Sizes are asserted before the loops so that the indexing stays in range in both stores. A
    // failed ASSERT leaves only this function, and the calling test goes on.
    static void expectSame(const Split& a, const Split& b) {
        EXPECT_EQ(a.error, b.error);
        EXPECT_EQ(a.f.run.DegenerateCount, b.f.run.DegenerateCount);
        EXPECT_EQ(a.f.run.CurrentProcedure, b.f.run.CurrentProcedure);
        EXPECT_EQ(a.f.store.trianglesMadeUpToFace, b.f.store.trianglesMadeUpToFace);
        const MeshStore& s = a.f.store;
        const MeshStore& t = b.f.store;
        ASSERT_EQ(s.FaceCount(), t.FaceCount());
        for (int32_t f = 1; f <= s.FaceCount(); ++f) {
            ASSERT_EQ(s.Faces[f].NumVertices, t.Faces[f].NumVertices) << "face " << f;
            // Edited corners must also end up at the same index, not merely hold the same
            // vertices.
            ASSERT_EQ(s.Faces[f].firstCorner, t.Faces[f].firstCorner) << "face " << f;
        }
        ASSERT_EQ(s.Corners.size(), t.Corners.size());
        for (std::size_t c = 0; c < s.Corners.size(); ++c) {
            ASSERT_EQ(s.Corners[c].vertex, t.Corners[c].vertex) << "corner " << c;
            ASSERT_EQ(s.Corners[c].uv, t.Corners[c].uv) << "corner " << c;
        }
        ASSERT_EQ(s.TriangleCount(), t.TriangleCount());
        for (int32_t i = 1; i <= s.TriangleCount(); ++i) {
            const TriangleRecord& x = s.Triangles[i];
            const TriangleRecord& y = t.Triangles[i];
            ASSERT_TRUE(x.corner[0] == y.corner[0] && x.corner[1] == y.corner[1] && x.corner[2] == y.corner[2] &&
                        x.GroupIndex == y.GroupIndex && x.MaterialIndex == y.MaterialIndex)
                << "triangle " << i;
        }
    }
};

TEST_F(ChunkedTriangulationTest, ChunksGiveWhatTheSplitInOrderGives) {
    struct Case {
        const char* name;
        int32_t faces, badFace;
        bool removing;
    } cases[] = {{"Clean", 300, 0, true}, {"BadFaceInTheMiddle", 300, 137, true}, {"BadFirstFace", 50, 1, true},
                 {"BadLastFace", 50, 50, true}, {"KeepingRepeats", 300, 137, false}, {"OneFace", 1, 0, true},
                 {"NoFace", 0, 0, true}};
    for (const Case& c : cases) {
        // 300 is a multiple of neither 7 nor 64, so the faces do not divide evenly, and 64 is more
        // than all the faces of the smaller stores.
        for (int32_t facesPerChunk : {1, 7, 64}) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(facesPerChunk));
            Split inOrder, chunked;
            // Inside this loop the name split is the pointer and hides the function; after the
            // loop it means the function again.
            for (Split* split : {&inOrder, &chunked}) {
                fill(split->f.store, 3, c.faces, c.badFace);
                split->f.run.RemoveDegenerates = c.removing;
            }
            split(inOrder, {1, 0, 0});
            split(chunked, {3, 0, facesPerChunk});
            expectSame(inOrder, chunked);
            // Vertex numbers are checked during the removal of repeated corners, so face 137
            // causes no error when removal is off.
            EXPECT_EQ(chunked.error.empty(), c.badFace == 0 || !c.removing);
        }
    }
}

// Faces whose corners do not follow one another (as a writer's edit leaves them) split in order.
TEST_F(ChunkedTriangulationTest, FacesEditedAfterASplitSplitAsInOrder) {
    Split inOrder, chunked;
    for (Split* split : {&inOrder, &chunked}) {
        fill(split->f.store, 5, 40, 0);
        split->f.run.RemoveDegenerates = false;
        // This first split has to come before the edit: its triangles refer to the corners, which
        // is why the shortened face goes to the end of the list.
        MakeTriangleFaces(split->f.job);
        split->f.run.RemoveDegenerates = true;
        DegenerateTriangle(split->f.job, 12);  // moves face 12's corners to the end
    }
    split(inOrder, {1, 0, 0});
    split(chunked, {3, 0, 4});
    expectSame(inOrder, chunked);
}

// Faces that share corners see each other's removals, in the order of the faces: the face that
// reads corners 2 to 4 of the one before sees them after its repeated corner was removed.
TEST_F(ChunkedTriangulationTest, FacesSharingCornersSplitAsInOrder) {
    Split inOrder, chunked;
    for (Split* split : {&inOrder, &chunked}) {
        MeshStore& s = split->f.store;
        // Vertices 1 and 2 share a position. The first face of a pair drops vertex 2, so its slots
        // read 1, 3, 4 and a left-over 4. The second face starts one slot later, reads 3, 4, 4 and
        // shrinks to two corners. Each pair thus gives one triangle, 200 in all; a second face
        // that missed the removal would read 2, 3, 4 and add another.
        for (double x : {0.0, 0.0, 1.0, 2.0}) s.addVertex({x, 0, 0});
        for (int32_t pair = 0; pair < 200; ++pair) {
            const int32_t first = static_cast<int32_t>(s.Corners.size());
            for (int32_t v = 1; v <= 4; ++v) s.Corners.push_back({v, v, v});
            s.Faces.push_back({first, 4, 0, 0});
            s.Faces.push_back({first + 1, 3, 0, 0});
        }
    }
    split(inOrder, {1, 0, 0});
    // With one face to a chunk, the two faces of a pair fall into different chunks, where their
    // order could be lost.
    split(chunked, {4, 0, 1});
    expectSame(inOrder, chunked);
    EXPECT_EQ(chunked.f.store.TriangleCount(), 200);
}

}  // namespace
}  // namespace marlquin
