// The camera's framing reads the used vertices in chunks on several threads: spread over many
// chunks, among unused vertices far away, the same points must give the same framing as in one
// chunk, to the last bit. A model thinner than a share of its size is a panel, seen face-on.
#include "pov/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mesh/triangulate.h"
#include "tests/support/recording_ui.h"

namespace marlquin::testing {
namespace {

std::vector<PointRecord> scatteredPoints(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-3, 3);
    std::vector<PointRecord> points;
    for (int i = 0; i < count; ++i) points.push_back({coordinate(random), coordinate(random) * 2, coordinate(random)});
    points.push_back(points[5]);  // an extreme point may come twice
    return points;
}

// The points as triangles, each point after `unusedBefore` vertices that no face names.
void buildModel(JobFixture& f, const std::vector<PointRecord>& points, int unusedBefore) {
    std::vector<int32_t> used;
    for (const PointRecord& p : points) {
        for (int k = 0; k < unusedBefore; ++k) f.store.addVertex({1e6, -1e6, 1e6});
        f.store.addVertex(p);
        used.push_back(f.store.VertexCount());
    }
    for (std::size_t i = 0; i < used.size(); i += 3) {
        f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), 3, 0, 0});
        for (std::size_t k = 0; k < 3; ++k) f.store.Corners.push_back({used[std::min(i + k, used.size() - 1)], 0, 0});
    }
    MakeTriangleFaces(f.job);
}

void expectSame(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

class SpreadFraming : public ::testing::TestWithParam<CameraView> {};

TEST_P(SpreadFraming, IsTheFramingOfTheSamePointsInOneChunk) {
    const std::vector<PointRecord> points = scatteredPoints(1500);
    JobFixture compact, spread;
    buildModel(compact, points, 0);
    buildModel(spread, points, 150);  // about 225,000 vertices
    const Framing expected = frameModel(compact.store, GetParam(), UpAxis::Y, 1);
    for (unsigned threads : {1u, 4u, 16u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        const Framing f = frameModel(spread.store, GetParam(), UpAxis::Y, threads);
        EXPECT_EQ(f.view, expected.view);
        expectSame(f.centre, expected.centre, "centre");
        expectSame(f.toCamera, expected.toCamera, "toCamera");
        expectSame(f.up, expected.up, "up");
        ASSERT_EQ(f.places.size(), expected.places.size());
        for (std::size_t i = 0; i < f.places.size(); ++i) {
            EXPECT_EQ(f.places[i].across, expected.places[i].across) << i;
            EXPECT_EQ(f.places[i].upward, expected.places[i].upward) << i;
            EXPECT_EQ(f.places[i].distance, expected.places[i].distance) << i;
        }
    }
}

// Several models framed together through their outlines: about as all their vertices frame them,
// and never tighter than the vertices need.
TEST_P(SpreadFraming, OfOutlinesIsThatOfAllTheirVertices) {
    const std::vector<PointRecord> points = scatteredPoints(3000);
    JobFixture first, second, both;
    const std::vector<PointRecord> firstHalf(points.begin(), points.begin() + 1500), secondHalf(points.begin() + 1500, points.end());
    buildModel(first, firstHalf, 2);
    buildModel(second, secondHalf, 0);
    buildModel(both, points, 0);
    std::vector<PointRecord> outlines = outlineOf(first.store, 4);
    const std::vector<PointRecord> outline2 = outlineOf(second.store, 1);
    EXPECT_LT(outlines.size(), 200u);
    outlines.insert(outlines.end(), outline2.begin(), outline2.end());
    const Framing expected = frameModel(both.store, GetParam(), UpAxis::Y, 1);
    const Framing f = framePoints(outlines, GetParam(), UpAxis::Y, 1);
    EXPECT_EQ(f.view, expected.view);
    expectSame(f.centre, expected.centre, "centre: the outlines hold the extremes along the axes");
    ASSERT_EQ(f.places.size(), expected.places.size());
    for (std::size_t i = 0; i < f.places.size(); ++i) {
        // within half a percent of the model's size, 12
        EXPECT_NEAR(f.places[i].across, expected.places[i].across, 0.06) << i;
        EXPECT_NEAR(f.places[i].upward, expected.places[i].upward, 0.06) << i;
        EXPECT_LE(f.places[i].distance, expected.places[i].distance) << i;
        EXPECT_GT(f.places[i].distance, 0.99 * expected.places[i].distance) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, SpreadFraming, ::testing::Values(CameraView::Automatic, CameraView::ThreeQuarter, CameraView::Top));

// A slab 2 by 1.5 and `thin` thick along one axis: a panel when it is thinner than 2% of its
// largest extent, seen face-on; anything thicker is seen from three-quarter front.
struct SlabCase {
    const char* what;
    PointRecord size;  // in the OBJ file's axes
    UpAxis up;
    CameraView view;
};

void PrintTo(const SlabCase& c, std::ostream* out) { *out << c.what; }

class Slab : public ::testing::TestWithParam<SlabCase> {};

TEST_P(Slab, IsAPanelWhenThinnerThanTwoPercentOfItsSize) {
    const SlabCase& c = GetParam();
    std::vector<PointRecord> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? c.size.X : 0, i & 2 ? c.size.Y : 0, i & 4 ? c.size.Z : 0});
    JobFixture f;
    buildModel(f, corners, 0);
    EXPECT_EQ(frameModel(f.store, CameraView::Automatic, c.up, 1).view, c.view);
}

constexpr double kJustUnder = 0.0399, kJustOver = 0.0401;  // of 2, the largest extent

INSTANTIATE_TEST_SUITE_P(Thresholds, Slab, ::testing::Values(
    SlabCase{"thin front to back", {2, 1.5, kJustUnder}, UpAxis::Y, CameraView::Front},
    SlabCase{"thick front to back", {2, 1.5, kJustOver}, UpAxis::Y, CameraView::ThreeQuarter},
    SlabCase{"thin across", {kJustUnder, 1.5, 2}, UpAxis::Y, CameraView::Side},
    SlabCase{"thick across", {kJustOver, 1.5, 2}, UpAxis::Y, CameraView::ThreeQuarter},
    SlabCase{"thin upward", {2, kJustUnder, 1.5}, UpAxis::Y, CameraView::Top},
    SlabCase{"thick upward", {2, kJustOver, 1.5}, UpAxis::Y, CameraView::ThreeQuarter},
    SlabCase{"thin front to back, Z up", {2, kJustUnder, 1.5}, UpAxis::Z, CameraView::Front},
    SlabCase{"thick front to back, Z up", {2, kJustOver, 1.5}, UpAxis::Z, CameraView::ThreeQuarter},
    SlabCase{"thin upward, Z up", {2, 1.5, kJustUnder}, UpAxis::Z, CameraView::Top},
    SlabCase{"thick upward, Z up", {2, 1.5, kJustOver}, UpAxis::Z, CameraView::ThreeQuarter}));

}  // namespace
}  // namespace marlquin::testing
