// Reversed copies of faces: the triangles of each later reversed copy left out, quickly among many
// equal faces and alike with any number of threads.
#include "mesh/reversed_faces.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/triangulate.h"
#include "tests/support/recording_ui.h"

namespace marlquin {
namespace {

using testing::JobFixture;

struct CopiesCase {
    const char* title;
    std::vector<std::vector<int32_t>> faces;
    std::vector<int32_t> leftOut;  // triangle numbers
};

// GoogleTest finds this by argument-dependent lookup and prints the title for a failing case
// instead of the bytes of the struct.
void PrintTo(const CopiesCase& c, std::ostream* out) { *out << c.title; }

class ReversedCopiesTest : public ::testing::TestWithParam<CopiesCase> {};

TEST_P(ReversedCopiesTest, LeavesOutTheTrianglesOfEachLaterReversedCopy) {
    JobFixture f;
    // x is v itself, so no two vertices share a position and MakeTriangleFaces has no repeated
    // corners to remove.
    for (int v = 0; v < 8; ++v) f.store.addVertex({double(v), double(v * v % 5), double(v % 3)});
    for (const std::vector<int32_t>& vertices : GetParam().faces) {
        f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), static_cast<int16_t>(vertices.size()), 0, 0});
        for (int32_t v : vertices) f.store.Corners.push_back({v, 0, 0});
    }
    MakeTriangleFaces(f.job);
    for (unsigned threads : {1u, 4u}) {
        const ReversedCopies copies = findReversedCopies(f.store, threads);
        std::vector<int32_t> leftOut;
        // The index is the triangle number, counted from 1, so slot 0 belongs to no triangle.
        for (std::size_t t = 0; t < copies.triangleLeftOut.size(); ++t)
            if (copies.triangleLeftOut[t]) leftOut.push_back(static_cast<int32_t>(t));
        EXPECT_EQ(leftOut, GetParam().leftOut) << threads << " threads";
    }
}

// Where each earlier face pairs once, face 2 uses up face 1 and face 4 uses up face 3, so face 5
// finds no free partner and stays. A quad makes two triangles, which is why its copy is numbers 3
// and 4.
INSTANTIATE_TEST_SUITE_P(Cases, ReversedCopiesTest, ::testing::Values(
    CopiesCase{"a triangle and its reverse, from any corner", {{1, 2, 3}, {4, 5, 6}, {2, 1, 3}}, {3}},
    CopiesCase{"a quad's copy leaves out both its triangles", {{1, 2, 3, 4}, {3, 2, 1, 4}}, {3, 4}},
    CopiesCase{"the same order again is no copy", {{1, 2, 3}, {2, 3, 1}, {1, 2, 3}}, {}},
    CopiesCase{"the same vertices in another cycle are no copy", {{1, 2, 3, 4}, {4, 2, 3, 1}}, {}},
    CopiesCase{"each earlier face pairs once", {{1, 2, 3}, {3, 2, 1}, {3, 2, 1}, {1, 2, 3}, {1, 3, 2}}, {2, 4}},
    CopiesCase{"a copy before its face still counts as the later one", {{3, 2, 1}, {1, 2, 3}}, {2}},
    CopiesCase{"short faces have no triangles and no copies", {{1, 2}, {2, 1}, {5, 6, 7}}, {}}));

TEST(ReversedCopies, ManyEqualFacesAreFoundQuickly) {
    JobFixture f;
    for (int v = 0; v < 3; ++v) f.store.addVertex({double(v), double(v == 2), 0});
    constexpr int kPairs = 100000;  // all in one list: checked against each other, this would take minutes
    // The first 100000 faces run 1, 2, 3 and the next 100000 run 3, 2, 1, so each reversed face
    // has one forward face to pair with.
    for (int i = 0; i < 2 * kPairs; ++i) {
        f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), 3, 0, 0});
        for (int32_t v : i < kPairs ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{3, 2, 1}) f.store.Corners.push_back({v, 0, 0});
    }
    MakeTriangleFaces(f.job);
    EXPECT_EQ(findReversedCopies(f.store).faces, kPairs);
}

// Copies spread over many chunks of faces and shares of vertex sets, behind faces of sets that
// come once: every thread count finds exactly the copies, whichever share their set falls in.
TEST(ReversedCopies, CopiesAmongManyFacesAreFoundWithAnyThreads) {
    JobFixture f;
    constexpr int32_t kFaces = 150000;
    for (int32_t v = 0; v < kFaces + 2; ++v) f.store.addVertex({double(v), double(v % 7), double(v % 5)});
    auto addFace = [&](std::initializer_list<int32_t> vertices) {
        f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), static_cast<int16_t>(vertices.size()), 0, 0});
        for (int32_t v : vertices) f.store.Corners.push_back({v, 0, 0});
    };
    for (int32_t i = 1; i <= kFaces; ++i) addFace({i, i + 1, i + 2});
    std::vector<int32_t> expected;
    // i goes 150000, 149993 and so on down to 4, which makes 21429 copies. It misses 1, so the
    // extra face 1, 2, 3 added below has no reversed partner.
    for (int32_t i = kFaces; i >= 1; i -= 7) {  // from the last face back, each from another corner
        if (i % 3 == 0) addFace({i + 2, i + 1, i});
        else if (i % 3 == 1) addFace({i + 1, i, i + 2});
        else addFace({i, i + 2, i + 1});
        // Each face here is a single triangle, so its face number is also its triangle number; the
        // first copy is 150001.
        expected.push_back(f.store.FaceCount());
    }
    addFace({1, 2, 3});  // the same order again: no copy
    MakeTriangleFaces(f.job);
    for (unsigned threads : {1u, 3u, 16u}) {
        const ReversedCopies copies = findReversedCopies(f.store, threads);
        std::vector<int32_t> leftOut;
        for (std::size_t t = 0; t < copies.triangleLeftOut.size(); ++t)
            if (copies.triangleLeftOut[t]) leftOut.push_back(static_cast<int32_t>(t));
        EXPECT_EQ(copies.faces, static_cast<int32_t>(expected.size())) << threads << " threads";
        EXPECT_EQ(leftOut, expected) << threads << " threads";
    }
}

}  // namespace
}  // namespace marlquin
