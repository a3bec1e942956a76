// The camera of the named views, of the 3D view's moves and of the command line: orbiting keeps the
// model's up axis upright and the distance, zooming keeps the point under the pointer where it
// shows, panning moves what shows by the share asked for, framing from any side fits the model as
// the named views do, points that are no numbers or lie far out are left out, and the text form
// reads back as the same camera.
#include "pov/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "mesh/triangulate.h"
#include "tests/support/recording_ui.h"

namespace marlquin::testing {
namespace {

// Where a point shows in the camera's picture, from -1 to 1 across and up.
struct Shown {
    double x, y;
};

Shown shownAt(const Camera& c, double aspect, const Vector3& p) {
    const Vector3 ahead = unit(minus(c.lookAt, c.location));
    const Vector3 right = unit(cross(ahead, c.up));
    const Vector3 up = cross(right, ahead);
    const Vector3 to = minus(p, c.location);
    const double half = std::tan(c.fieldOfView * std::numbers::pi / 360);
    return {dot(to, right) / dot(to, ahead) / (half * aspect), dot(to, up) / dot(to, ahead) / half};
}

double elevationOf(const Camera& c, UpAxis up) {
    const Vector3 offset = minus(c.location, c.lookAt);
    return std::asin(dot(unit(offset), upOf(up))) * 180 / std::numbers::pi;
}

void expectNear(const Vector3& a, const Vector3& b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A box from (-1, 0, -2) to (1, 3, 2) of twelve triangles, and whatever more the test adds.
void buildBox(JobFixture& f) {
    for (double x : {-1.0, 1.0})
        for (double y : {0.0, 3.0})
            for (double z : {-2.0, 2.0}) f.store.addVertex({x, y, z});
    const int32_t faces[6][4] = {{1, 2, 4, 3}, {5, 7, 8, 6}, {1, 5, 6, 2}, {3, 4, 8, 7}, {1, 3, 7, 5}, {2, 6, 8, 4}};
    for (const auto& face : faces) {
        f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), 4, 0, 0});
        for (int32_t v : face) f.store.Corners.push_back({v, 0, 0});
    }
}

void addTriangle(JobFixture& f, const PointRecord& a, const PointRecord& b, const PointRecord& c) {
    f.store.Vertices.insert(f.store.Vertices.end(), {a, b, c});
    const int32_t last = f.store.VertexCount();
    f.store.Faces.push_back({static_cast<int32_t>(f.store.Corners.size()), 3, 0, 0});
    for (int32_t v : {last - 2, last - 1, last}) f.store.Corners.push_back({v, 0, 0});
}

const Vector3 kBoxCorners[] = {{-1, 0, -2}, {1, 0, -2}, {-1, 3, -2}, {1, 3, -2}, {-1, 0, 2}, {1, 0, 2}, {-1, 3, 2}, {1, 3, 2}};

// The largest reach of the box's corners in the picture, across (in shares of the width) or up.
double largestReach(const Camera& c, double aspect) {
    double most = 0;
    for (const Vector3& p : kBoxCorners) {
        const Shown s = shownAt(c, aspect, p);
        most = std::max({most, std::abs(s.x), std::abs(s.y)});
    }
    return most;
}

TEST(view3dCamera, NamedViewsStandWhereTheirNamesSay) {
    JobFixture f;
    buildBox(f);
    MakeTriangleFaces(f.job);
    struct Case {
        CameraView view;
        UpAxis up;
        Vector3 side;  // the way from the box toward the camera, mostly
    };
    for (const Case& c : {Case{CameraView::Front, UpAxis::Y, {0, 0, 1}}, Case{CameraView::Side, UpAxis::Y, {1, 0, 0}},
                          Case{CameraView::Top, UpAxis::Y, {0, 1, 0}}, Case{CameraView::Front, UpAxis::Z, {0, -1, 0}},
                          Case{CameraView::Top, UpAxis::Z, {0, 0, 1}}}) {
        const Camera camera = namedView(f.store, c.view, c.up, 4.0 / 3);
        const Vector3 toward = unit(minus(camera.location, camera.lookAt));
        EXPECT_GT(dot(toward, c.side), 0.95) << static_cast<int>(c.view);
        EXPECT_NEAR(camera.fieldOfView, defaultFieldOfView(), 1e-12);
        // The model fills 85% of the picture's width or height, as the scene frames it.
        EXPECT_NEAR(largestReach(camera, 4.0 / 3), kFill, 0.01) << static_cast<int>(c.view);
        EXPECT_GT(dot(camera.up, c.view == CameraView::Top ? backOf(c.up) : upOf(c.up)), 0.99);
    }
}

TEST(view3dCamera, OrbitKeepsTheDistanceAndTheUpAxisUpright) {
    for (UpAxis up : {UpAxis::Y, UpAxis::Z}) {
        const Camera start = *cameraLookingAt({3, 4, 5}, {0.5, 1, -1}, up, 40);
        const double distance = length(minus(start.location, start.lookAt));
        Camera c = start;
        for (int i = 0; i < 50; ++i) {
            c = orbited(c, 17, 23, up);
            EXPECT_NEAR(length(minus(c.location, c.lookAt)), distance, 1e-9 * distance);
            EXPECT_LE(elevationOf(c, up), 89.5 + 1e-9);
            // Upright: the picture's right stays level.
            const Vector3 right = cross(minus(c.lookAt, c.location), c.up);
            EXPECT_NEAR(dot(unit(right), upOf(up)), 0, 1e-9);
            expectNear(c.lookAt, start.lookAt, 0, "the point looked at stays");
        }
        // Down as far as it goes, then back up by the same angle: short of the axis both ways.
        EXPECT_NEAR(elevationOf(orbited(start, 0, -400, up), up), -89.5, 1e-9);
    }
}

TEST(view3dCamera, OrbitTurnsTowardTheCamerasRightAndUp) {
    const Camera front = *cameraLookingAt({0, 0, 10}, {0, 0, 0}, UpAxis::Y, 30);
    expectNear(orbited(front, 90, 0, UpAxis::Y).location, {10, 0, 0}, 1e-9, "a quarter turn to the right");
    expectNear(orbited(front, 0, 30, UpAxis::Y).location, {0, 5, 10 * std::cos(std::numbers::pi / 6)}, 1e-9, "up");
    // From straight above (the top view), the first move turns from the way the picture's up
    // shows: the model's back is up, so the camera came from the front.
    const Camera top = *cameraLookingAt({0, 10, 0}, {0, 0, 0}, UpAxis::Y, 30);
    expectNear(top.up, backOf(UpAxis::Y), 0, "the back is up looking down");
    const Camera tilted = orbited(top, 0, -30, UpAxis::Y);
    EXPECT_GT(tilted.location.z, 0);
    EXPECT_NEAR(tilted.location.x, 0, 1e-9);
}

TEST(view3dCamera, ZoomKeepsThePointUnderThePointerWhereItShows) {
    const Camera c = *cameraLookingAt({2, 3, 9}, {0, 1, 0}, UpAxis::Y, 35);
    const double aspect = 16.0 / 9;
    // The point of the look-at plane under the pointer at (0.5, -0.25).
    const Vector3 ahead = unit(minus(c.lookAt, c.location));
    const Vector3 right = unit(cross(ahead, c.up)), up = cross(right, ahead);
    const double half = length(minus(c.lookAt, c.location)) * std::tan(35 * std::numbers::pi / 360);
    const Vector3 pointed = plus(c.lookAt, plus(times(0.5 * half * aspect, right), times(-0.25 * half, up)));
    for (double factor : {0.5, 0.9, 1.25}) {
        const Camera zoomed = zoomedToward(c, aspect, 0.5, -0.25, factor);
        const Shown s = shownAt(zoomed, aspect, pointed);
        EXPECT_NEAR(s.x, 0.5, 1e-9);
        EXPECT_NEAR(s.y, -0.25, 1e-9);
        EXPECT_NEAR(length(minus(zoomed.location, pointed)), factor * length(minus(c.location, pointed)), 1e-9);
        expectNear(unit(minus(zoomed.lookAt, zoomed.location)), ahead, 1e-12, "the direction stays");
    }
}

TEST(view3dCamera, PanMovesWhatShowsByTheShareAsked) {
    const Camera c = *cameraLookingAt({1, 2, 6}, {0, 1, 0}, UpAxis::Y, 30);
    const double aspect = 1.5;
    const Camera moved = panned(c, 0.1, -0.2);
    // A point at the look-at point's depth moves the other way, by that share of the height (2 in
    // the picture's units).
    const Shown s = shownAt(moved, aspect, c.lookAt);
    EXPECT_NEAR(s.x * aspect, -0.2, 1e-9);
    EXPECT_NEAR(s.y, 0.4, 1e-9);
}

TEST(view3dCamera, FramingFromAnySideFitsTheModel) {
    JobFixture f;
    buildBox(f);
    MakeTriangleFaces(f.job);
    Camera c = namedView(f.store, CameraView::Front, UpAxis::Y, 1);
    for (int i = 0; i < 6; ++i) {
        c = zoomedToward(orbited(c, 37, 11, UpAxis::Y), 1, 0.3, 0.2, i % 2 ? 0.2 : 4);
        const Camera framed = framedAlong(c, f.store, 1);
        expectNear(unit(minus(framed.lookAt, framed.location)), unit(minus(c.lookAt, c.location)), 1e-9, "its direction");
        EXPECT_NEAR(largestReach(framed, 1), kFill, 0.01);
    }
    // Framed from a named view's direction, it is that view.
    const Camera front = namedView(f.store, CameraView::ThreeQuarter, UpAxis::Y, 2);
    const Camera again = framedAlong(zoomedToward(front, 2, -0.5, 0.5, 3), f.store, 2);
    expectNear(again.location, front.location, 1e-6, "three-quarter");
}

TEST(view3dCamera, PointsThatAreNoNumbersOrFarOutAreNotFramed) {
    JobFixture plain;
    buildBox(plain);
    MakeTriangleFaces(plain.job);
    const Camera expected = namedView(plain.store, CameraView::ThreeQuarter, UpAxis::Y, 4.0 / 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const PointRecord& stray : {PointRecord{nan, 0, 0}, PointRecord{1e30, 1, 1}, PointRecord{0, -1e30, nan}}) {
        JobFixture f;
        buildBox(f);
        addTriangle(f, {0, 0, 0}, {1, 0, 0}, stray);
        MakeTriangleFaces(f.job);
        const Camera c = namedView(f.store, CameraView::ThreeQuarter, UpAxis::Y, 4.0 / 3);
        expectNear(c.location, expected.location, 1e-9, "the box alone");
        expectNear(framedAlong(c, f.store, 4.0 / 3).location, expected.location, 1e-6, "framed again");
    }
    // Nothing to frame: a camera all the same, of numbers.
    JobFixture empty;
    const Camera none = namedView(empty.store, CameraView::Front, UpAxis::Y, 1);
    EXPECT_TRUE(std::isfinite(length(minus(none.location, none.lookAt))));
    EXPECT_GT(length(minus(none.location, none.lookAt)), 0);
}

TEST(view3dCamera, TextReadsBackAsTheSameCamera) {
    const Camera c = orbited(*cameraLookingAt({0.1, 1e-7, -3e5}, {1.0 / 3, 2, 0}, UpAxis::Z, 27.5), 12.3, 4.5, UpAxis::Z);
    const std::optional<Camera> read = cameraFromText(textOf(c), UpAxis::Z);
    ASSERT_TRUE(read);
    expectNear(read->location, c.location, 0, "location");
    expectNear(read->lookAt, c.lookAt, 0, "look-at");
    expectNear(read->up, c.up, 0, "up");
    EXPECT_EQ(read->fieldOfView, c.fieldOfView);
    EXPECT_EQ(cameraFromText("0,1,5:0,1,0", UpAxis::Y)->fieldOfView, defaultFieldOfView());
    EXPECT_NEAR(cameraFromText("0,5,0:0,0,0", UpAxis::Y)->up.z, -1, 0) << "looking down the axis: the back up";
    for (const char* bad : {"", "1,2,3", "1,2,3:4,5", "1,2,3:4,5,6,7", "1,2,3:1,2,3", "1,2,3:4,5,6:0", "1,2,3:4,5,6:180",
                            "1,2,3:4,5,6:", "1,2,3:4,5,6:30:1", "nan,0,0:1,1,1", "inf,0,0:1,1,1", "1e400,0,0:1,1,1",
                            "1, 2,3:4,5,6", "a,2,3:4,5,6"})
        EXPECT_FALSE(cameraFromText(bad, UpAxis::Y)) << bad;
}

}  // namespace
}  // namespace marlquin::testing
