#include "pov/framing.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace marlquin {

namespace {

// A model thinner than this share of its largest extent is a flat panel.
constexpr double kFlatShare = 0.02;

Vector3 povPoint(const PointRecord& p) { return {p.X, p.Y, -p.Z}; }
double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 times(double k, const Vector3& a) { return {k * a.x, k * a.y, k * a.z}; }

struct Box {
    Vector3 low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    Vector3 high{-low.x, -low.y, -low.z};
    bool empty() const { return low.x > high.x; }
};

// The vertices that some triangle uses: the corners of the faces split into triangles, read in
// the order they are stored.
std::vector<uint8_t> usedVertices(const MeshStore& s) {
    std::vector<uint8_t> used(s.Vertices.size(), 0);
    const int32_t vertices = s.VertexCount();
    for (int32_t f = 1; f <= s.trianglesMadeUpToFace; ++f) {
        const FaceRecord& face = s.Faces[f];
        if (face.NumVertices < 3) continue;
        const Corner* corners = s.corners(face);
        for (int k = 0; k < face.NumVertices; ++k)
            if (corners[k].vertex >= 1 && corners[k].vertex <= vertices) used[static_cast<std::size_t>(corners[k].vertex)] = 1;
    }
    return used;
}

Box boxOf(const MeshStore& s, const std::vector<uint8_t>& used) {
    Box box;
    for (std::size_t v = 1; v < used.size(); ++v) {
        if (!used[v]) continue;
        const Vector3 p = povPoint(s.Vertices[v]);
        box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
        box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
    }
    return box;
}

// The front, unless the model is a panel that the front shows edge-on.
CameraView automaticView(const Box& box) {
    const Vector3 extent = minus(box.high, box.low);
    const double largest = std::max({extent.x, extent.y, extent.z});
    if (largest <= 0) return CameraView::Front;
    if (extent.x < kFlatShare * largest && extent.x < extent.z) return CameraView::Side;
    if (extent.y < kFlatShare * largest) return CameraView::Top;
    return CameraView::Front;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// From the front (POV-Ray's -z side), turned to the right by azimuth and up by elevation.
void aim(Framing& f, double azimuth, double elevation) {
    const double a = radians(azimuth), e = radians(elevation);
    f.toCamera = {std::sin(a) * std::cos(e), std::sin(e), -std::cos(a) * std::cos(e)};
    f.right = {std::cos(a), 0, std::sin(a)};
    const Vector3& d = f.toCamera;  // up = forward x right, forward = -d
    f.up = {-(d.y * f.right.z - d.z * f.right.y), -(d.z * f.right.x - d.x * f.right.z), -(d.x * f.right.y - d.y * f.right.x)};
}

void aimFor(Framing& f) {
    switch (f.view) {
        case CameraView::Automatic:
        case CameraView::Front: aim(f, 0, 12); break;
        case CameraView::ThreeQuarter: aim(f, 35, 20); break;
        case CameraView::Side: aim(f, 90, 10); break;
        case CameraView::Top:
            f.toCamera = {0, 1, 0};
            f.right = {1, 0, 0};
            f.up = {0, 0, 1};
            f.skyIsZ = true;
            break;
    }
}

}  // namespace

Framing frameModel(const MeshStore& s, CameraView view) {
    const std::vector<uint8_t> used = usedVertices(s);
    Box box = boxOf(s, used);
    if (box.empty()) box.low = box.high = {};
    Framing f;
    f.view = view == CameraView::Automatic ? automaticView(box) : view;
    aimFor(f);

    const Vector3 centre = times(0.5, plus(box.low, box.high));
    double left = 0, right = 0, bottom = 0, top = 0;
    for (std::size_t v = 1; v < used.size(); ++v) {
        if (!used[v]) continue;
        const Vector3 p = minus(povPoint(s.Vertices[v]), centre);
        const double x = dot(p, f.right), y = dot(p, f.up);
        left = std::min(left, x), right = std::max(right, x);
        bottom = std::min(bottom, y), top = std::max(top, y);
    }
    f.target = plus(centre, plus(times((left + right) / 2, f.right), times((bottom + top) / 2, f.up)));

    // A vertex at depth z toward the camera and x across stays inside the fill at distances from
    // z + |x| / (kFill / 2 * aspect) on, as the camera's right vector is aspect long.
    constexpr double kAspects[] = {0.25, 0.5, 0.75, 1, 4.0 / 3, 16.0 / 9, 2, 3, 4};
    double perAspectFactor[std::size(kAspects)];
    for (std::size_t a = 0; a < std::size(kAspects); ++a) perAspectFactor[a] = 1 / kAspects[a];
    std::vector<WidthFit> best(std::size(kAspects));
    std::vector<double> bestDistance(std::size(kAspects), -std::numeric_limits<double>::max());
    double heightFit = -std::numeric_limits<double>::max();
    for (std::size_t v = 1; v < used.size(); ++v) {
        if (!used[v]) continue;
        const Vector3 p = minus(povPoint(s.Vertices[v]), f.target);
        const double z = dot(p, f.toCamera);
        heightFit = std::max(heightFit, z + std::abs(dot(p, f.up)) * (2 / kFill));
        const double perAspect = std::abs(dot(p, f.right)) * (2 / kFill);
        for (std::size_t a = 0; a < std::size(kAspects); ++a)
            if (const double distance = z + perAspect * perAspectFactor[a]; distance > bestDistance[a]) {
                bestDistance[a] = distance;
                best[a] = {z, perAspect};
            }
    }
    if (heightFit <= 0) heightFit = 1;  // a point, or nothing
    f.heightFit = heightFit;
    for (const WidthFit& fit : best)
        if (std::none_of(f.widthFits.begin(), f.widthFits.end(),
                         [&](const WidthFit& w) { return w.at == fit.at && w.perAspect == fit.perAspect; }))
            f.widthFits.push_back(fit);
    return f;
}

}  // namespace marlquin
