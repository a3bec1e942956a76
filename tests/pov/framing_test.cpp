// The camera's framing reads the used vertices in chunks on several threads: spread over many
// chunks, among unused vertices far away, the same points must give the same framing as in one
// chunk, to the last bit.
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
    const Framing expected = frameModel(compact.store, GetParam(), 1);
    for (unsigned threads : {1u, 4u, 16u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        const Framing f = frameModel(spread.store, GetParam(), threads);
        EXPECT_EQ(f.view, expected.view);
        expectSame(f.target, expected.target, "target");
        expectSame(f.toCamera, expected.toCamera, "toCamera");
        expectSame(f.up, expected.up, "up");
        EXPECT_EQ(f.heightFit, expected.heightFit);
        ASSERT_EQ(f.widthFits.size(), expected.widthFits.size());
        for (std::size_t i = 0; i < f.widthFits.size(); ++i) {
            EXPECT_EQ(f.widthFits[i].at, expected.widthFits[i].at) << i;
            EXPECT_EQ(f.widthFits[i].perAspect, expected.widthFits[i].perAspect) << i;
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
    const Framing expected = frameModel(both.store, GetParam(), 1);
    const Framing f = framePoints(outlines, GetParam(), 1);
    EXPECT_EQ(f.view, expected.view);
    EXPECT_NEAR(f.target.x, expected.target.x, 0.02);
    EXPECT_NEAR(f.target.y, expected.target.y, 0.02);
    EXPECT_NEAR(f.target.z, expected.target.z, 0.02);
    EXPECT_LE(f.heightFit, expected.heightFit);
    EXPECT_GT(f.heightFit, 0.99 * expected.heightFit);
}

INSTANTIATE_TEST_SUITE_P(Views, SpreadFraming, ::testing::Values(CameraView::Automatic, CameraView::ThreeQuarter, CameraView::Top));

}  // namespace
}  // namespace marlquin::testing
