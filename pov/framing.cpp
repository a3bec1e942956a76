#include "pov/framing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

#include "run/chunk_workers.h"

namespace marlquin {

namespace {

// A model thinner than this share of its largest extent is a flat panel.
constexpr double kFlatShare = 0.02;

constexpr double kMost = std::numeric_limits<double>::max();

Vector3 povPoint(const PointRecord& p) { return {p.X, p.Y, -p.Z}; }

constexpr std::size_t kPerChunk = 65536;

// Runs each(chunk, worker, first, end) on the stretches of kPerChunk numbers from 1 to end - 1,
// on the threads given; worker is from 0 to threads - 1.
template <class Each>
void inChunks(std::size_t end, unsigned threads, const Each& each) {
    const std::size_t chunks = end / kPerChunk + 1;
    ChunkWorkers::runEach(chunks, threads, [&](std::size_t chunk, unsigned worker) {
        each(chunk, worker, std::max<std::size_t>(1, chunk * kPerChunk), std::min(end, (chunk + 1) * kPerChunk));
    });
}

// A coordinate that is no number is no place a camera could frame, nor one beyond farthest.
bool framable(const PointRecord& p, double farthest) {
    return std::abs(p.X) <= farthest && std::abs(p.Y) <= farthest && std::abs(p.Z) <= farthest;
}

// The vertices that some triangle uses, and that can be framed: the corners of the faces split
// into triangles.
std::vector<uint8_t> usedVertices(const MeshStore& s, unsigned threads, double farthest = kMost) {
    std::vector<uint8_t> used(s.Vertices.size(), 0);
    const int32_t vertices = s.VertexCount();
    inChunks(static_cast<std::size_t>(s.trianglesMadeUpToFace) + 1, threads, [&](std::size_t, unsigned, std::size_t first, std::size_t end) {
        for (std::size_t f = first; f < end; ++f) {
            const FaceRecord& face = s.Faces[f];
            if (face.NumVertices < 3) continue;
            const Corner* corners = s.corners(face);
            for (int k = 0; k < face.NumVertices; ++k)
                if (const int32_t v = corners[k].vertex; v >= 1 && v <= vertices && framable(s.Vertices[v], farthest))
                    std::atomic_ref(used[static_cast<std::size_t>(v)]).store(1, std::memory_order_relaxed);
        }
    });
    return used;
}

// The smallest and largest of each; the results do not depend on the order of the calls.
void widen(ModelBox& box, const Vector3& low, const Vector3& high) {
    box.low = {std::min(box.low.x, low.x), std::min(box.low.y, low.y), std::min(box.low.z, low.z)};
    box.high = {std::max(box.high.x, high.x), std::max(box.high.y, high.y), std::max(box.high.z, high.z)};
}

ModelBox boxOf(const MeshStore& s, const std::vector<uint8_t>& used, unsigned threads) {
    auto emptyBox = [] { return ModelBox{{kMost, kMost, kMost}, {-kMost, -kMost, -kMost}, true}; };
    std::vector<ModelBox> parts(threads, emptyBox());
    inChunks(used.size(), threads, [&](std::size_t, unsigned worker, std::size_t first, std::size_t end) {
        ModelBox& part = parts[worker];
        for (std::size_t v = first; v < end; ++v)
            if (used[v]) {
                const Vector3 p = povPoint(s.Vertices[v]);
                widen(part, p, p);
            }
    });
    ModelBox box = emptyBox();
    for (const ModelBox& part : parts) widen(box, part.low, part.high);
    box.empty = box.low.x > box.high.x;
    if (box.empty) box.low = box.high = {};
    return box;
}

Vector3 extentOf(const ModelBox& box) { return minus(box.high, box.low); }
double largestExtentOf(const ModelBox& box) {
    const Vector3 e = extentOf(box);
    return std::max({e.x, e.y, e.z});
}
Vector3 middleOf(const ModelBox& box) { return times(0.5, plus(box.low, box.high)); }

// The model's own axes in POV-Ray's: its right, its up, and the way its front faces.
struct ModelAxes {
    Vector3 right, up, front;
};

ModelAxes axesFor(UpAxis up) {
    if (up == UpAxis::Z) return {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}};  // +Z up, facing -Y
    return {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};                          // +Y up, facing +Z
}

// Each axis is one of POV-Ray's, so the box's extent along it is one of the box's extents.
double extentAlong(const Vector3& extent, const Vector3& axis) {
    return std::abs(extent.x * axis.x) + std::abs(extent.y * axis.y) + std::abs(extent.z * axis.z);
}

// Three-quarter from the front, unless the model is a panel: then the side that faces it.
CameraView automaticView(const ModelBox& box, const ModelAxes& axes) {
    const Vector3 extent = extentOf(box);
    const double largest = std::max({extent.x, extent.y, extent.z});
    if (largest <= 0) return CameraView::Front;
    const double across = extentAlong(extent, axes.right), upward = extentAlong(extent, axes.up),
                 deep = extentAlong(extent, axes.front);
    if (across < kFlatShare * largest && across < deep) return CameraView::Side;
    if (upward < kFlatShare * largest) return CameraView::Top;
    if (deep < kFlatShare * largest) return CameraView::Front;
    return CameraView::ThreeQuarter;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// From the front, turned toward the model's right by azimuth and up by elevation.
void aim(Framing& f, const ModelAxes& axes, double azimuth, double elevation) {
    const double a = radians(azimuth), e = radians(elevation);
    const Vector3 level = plus(times(std::sin(a), axes.right), times(std::cos(a), axes.front));
    f.toCamera = plus(times(std::cos(e), level), times(std::sin(e), axes.up));
    f.right = plus(times(std::cos(a), axes.right), times(-std::sin(a), axes.front));
    f.up = plus(times(-std::sin(e), level), times(std::cos(e), axes.up));
    f.sky = axes.up;
}

void aimFor(Framing& f, const ModelAxes& axes) {
    switch (f.view) {
        case CameraView::Automatic:
        case CameraView::Front: aim(f, axes, 0, 12); break;
        case CameraView::ThreeQuarter: aim(f, axes, 32, 18); break;
        case CameraView::Side: aim(f, axes, 90, 10); break;
        case CameraView::Top:
            f.toCamera = axes.up;
            f.right = axes.right;
            f.up = negated(axes.front);
            f.sky = f.up;
            break;
    }
}

// The used vertices measured from the box's middle along the picture's right and up, and
// toward the camera (their depth), gathered in slices of depth: in each slice the extremes
// across and up and the depths they lie between. The camera frames these slices, which is
// exact but for a slice's thickness, and never leaves a vertex out.
struct Slice {
    double acrossLow = kMost, acrossHigh = -kMost, upLow = kMost, upHigh = -kMost;
    double near = -kMost, far = kMost;  // the largest and smallest depth
    bool empty() const { return far > near; }
    void take(double across, double upward, double depth) {
        acrossLow = std::min(acrossLow, across), acrossHigh = std::max(acrossHigh, across);
        upLow = std::min(upLow, upward), upHigh = std::max(upHigh, upward);
        near = std::max(near, depth), far = std::min(far, depth);
    }
    void take(const Slice& s) {
        acrossLow = std::min(acrossLow, s.acrossLow), acrossHigh = std::max(acrossHigh, s.acrossHigh);
        upLow = std::min(upLow, s.upLow), upHigh = std::max(upHigh, s.upHigh);
        near = std::max(near, s.near), far = std::min(far, s.far);
    }
};

constexpr std::size_t kSlices = 256;

std::vector<Slice> slicesOf(const MeshStore& s, const std::vector<uint8_t>& used, const Framing& f, const ModelBox& box,
                            unsigned threads) {
    const Vector3 half = times(0.5, extentOf(box));
    const double deepest = half.x * std::abs(f.toCamera.x) + half.y * std::abs(f.toCamera.y) + half.z * std::abs(f.toCamera.z);
    const double perSlice = deepest > 0 ? kSlices / (2 * deepest) : 0;
    std::vector<std::vector<Slice>> parts(threads, std::vector<Slice>(kSlices));
    inChunks(used.size(), threads, [&](std::size_t, unsigned worker, std::size_t first, std::size_t end) {
        std::vector<Slice>& slices = parts[worker];
        for (std::size_t v = first; v < end; ++v) {
            if (!used[v]) continue;
            const Vector3 p = minus(povPoint(s.Vertices[v]), f.centre);
            const double depth = dot(p, f.toCamera);
            const double at = std::clamp((depth + deepest) * perSlice, 0.0, kSlices - 1.0);
            slices[static_cast<std::size_t>(at)].take(dot(p, f.right), dot(p, f.up), depth);
        }
    });
    std::vector<Slice> slices(kSlices);
    for (const std::vector<Slice>& part : parts)
        for (std::size_t i = 0; i < kSlices; ++i) slices[i].take(part[i]);
    std::erase_if(slices, [](const Slice& slice) { return slice.empty(); });
    return slices;
}

// A point of a slice's outline: at depth, reaching `reach` across (or up).
struct Outline {
    double depth, reach;
};

// Seen from a camera at depth d and offset c across, a point shows at (reach - c) / (d - depth)
// of the distance to the picture plane. Its largest value over the points is taken on their
// upper convex hull in (depth, reach), its smallest on their lower one: those hulls are all the
// framing needs.
std::vector<Outline> hullOf(const std::vector<Slice>& slices, double Slice::*reach, bool upper) {
    std::vector<Outline> points;
    for (const Slice& s : slices) {
        points.push_back({s.far, s.*reach});
        if (s.near > s.far) points.push_back({s.near, s.*reach});
    }
    std::vector<Outline> hull;
    for (const Outline& p : points) {  // in order of depth: monotone chain
        while (hull.size() >= 2) {
            const Outline& a = hull[hull.size() - 2];
            const Outline& b = hull.back();
            const double turn = (b.depth - a.depth) * (p.reach - a.reach) - (b.reach - a.reach) * (p.depth - a.depth);
            if (upper ? turn < 0 : turn > 0) break;
            hull.pop_back();
        }
        hull.push_back(p);
    }
    return hull;
}

// The outline of the model along one of the picture's axes.
struct AxisOutline {
    std::vector<Outline> high, low;  // upper and lower hulls
    double lowest = 0, highest = 0;

    // Where the points show, relative to the picture plane, from a camera at offset and depth.
    double highestShown(double offset, double depth) const {
        double most = -kMost;
        for (const Outline& p : high) most = std::max(most, (p.reach - offset) / (depth - p.depth));
        return most;
    }
    double lowestShown(double offset, double depth) const {
        double least = kMost;
        for (const Outline& p : low) least = std::min(least, (p.reach - offset) / (depth - p.depth));
        return least;
    }
    double spanShown(double offset, double depth) const { return highestShown(offset, depth) - lowestShown(offset, depth); }

    // The offset at which the points show as far on one side of the middle as on the other.
    double centredOffset(double depth) const {
        double a = lowest, b = highest;  // the balance falls as the offset grows
        for (int i = 0; i < 100 && a < b; ++i) {
            const double m = a + (b - a) / 2;
            if (m <= a || m >= b) break;
            (highestShown(m, depth) + lowestShown(m, depth) > 0 ? a : b) = m;
        }
        return a + (b - a) / 2;
    }
};

AxisOutline outlineOf(const std::vector<Slice>& slices, double Slice::*low, double Slice::*high) {
    AxisOutline outline{hullOf(slices, high, true), hullOf(slices, low, false), kMost, -kMost};
    for (const Slice& s : slices) outline.lowest = std::min(outline.lowest, s.*low), outline.highest = std::max(outline.highest, s.*high);
    return outline;
}

// The nearest depth from which the points fit in kFill of the picture, whose width is aspect
// times its height, the camera offset by across and upward. A point shows kLens times farther from
// the middle than on the plane at distance 1.
double fittingDepth(const AxisOutline& x, const AxisOutline& y, double aspect, double across, double upward, double nearest,
                    double size) {
    auto fits = [&](double depth) {
        return kLens * x.spanShown(across, depth) <= kFill * aspect && kLens * y.spanShown(upward, depth) <= kFill;
    };
    double near = nearest, far = nearest + size;
    while (!fits(far)) near = far, far = nearest + 2 * (far - nearest);
    for (int i = 0; i < 100; ++i) {
        const double m = near + (far - near) / 2;
        if (m <= near || m >= far) break;
        (fits(m) ? far : near) = m;
    }
    return far;
}

CameraPlace placeFor(const AxisOutline& x, const AxisOutline& y, double aspect, double nearest, double size) {
    CameraPlace place{aspect, (x.lowest + x.highest) / 2, (y.lowest + y.highest) / 2, 0};
    place.distance = fittingDepth(x, y, aspect, place.across, place.upward, nearest, size);
    // Centring and fitting depend on each other a little: a few rounds settle them.
    for (int round = 0; round < 12; ++round) {
        const double across = x.centredOffset(place.distance), upward = y.centredOffset(place.distance);
        const double distance = fittingDepth(x, y, aspect, across, upward, nearest, size);
        const bool settled = across == place.across && upward == place.upward && distance == place.distance;
        place = {aspect, across, upward, distance};
        if (settled) break;
    }
    return place;
}

// Turned from the direction toward the camera by the given angles toward the picture's right
// and up.
Vector3 turnedFromView(const Framing& f, double toRight, double toUp) {
    const double a = radians(toRight), e = radians(toUp);
    const Vector3 level = plus(times(std::sin(a), f.right), times(std::cos(a), f.toCamera));
    return unit(plus(times(std::cos(e), level), times(std::sin(e), f.up)));
}

double roundedToStep(double value, double step) {
    const double rounded = std::nearbyint(value / step) * step;
    return std::isfinite(rounded) ? rounded : 0;
}

// Directions spread evenly over half the sphere (a Fibonacci lattice), and the axes and
// diagonals of one half: with their opposites, those along which a model's outline is taken.
std::vector<Vector3> outlineDirections() {
    std::vector<Vector3> directions;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
                if (std::make_tuple(x, y, z) > std::make_tuple(0, 0, 0)) directions.push_back({double(x), double(y), double(z)});
    constexpr int kSpread = 40;
    const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
    for (int i = 0; i < kSpread / 2; ++i) {
        const double y = 1 - (i + 0.5) * 2 / kSpread, r = std::sqrt(1 - y * y);
        directions.push_back({r * std::cos(golden * i), y, r * std::sin(golden * i)});
    }
    return directions;
}

// The farthest used vertex along each direction, and along its opposite.
struct Farthest {
    std::vector<double> most, least;
    std::vector<std::size_t> atMost, atLeast;  // 0: none
    explicit Farthest(std::size_t directions)
        : most(directions, -std::numeric_limits<double>::max()),
          least(directions, std::numeric_limits<double>::max()),
          atMost(directions, 0),
          atLeast(directions, 0) {}
    void take(const Farthest& part) {
        for (std::size_t d = 0; d < most.size(); ++d) {
            if (part.atMost[d] != 0 && part.most[d] > most[d]) most[d] = part.most[d], atMost[d] = part.atMost[d];
            if (part.atLeast[d] != 0 && part.least[d] < least[d]) least[d] = part.least[d], atLeast[d] = part.atLeast[d];
        }
    }
};

MeshStore storeOfPoints(const std::vector<PointRecord>& points) {
    MeshStore s;
    for (const PointRecord& p : points) s.addVertex(p);
    // Faces of up to kCorners of the points each, all of them triangulated and so used.
    constexpr int32_t kCorners = 30000;
    for (int32_t first = 1; first <= s.VertexCount(); first += kCorners) {
        const int32_t count = std::min(kCorners, s.VertexCount() - first + 1);
        s.Faces.push_back({static_cast<int32_t>(s.Corners.size()), static_cast<int16_t>(std::max(count, 3)), 0, 0});
        for (int32_t k = 0; k < std::max(count, 3); ++k) s.Corners.push_back({first + std::min(k, count - 1), 0, 0});
    }
    s.trianglesMadeUpToFace = s.FaceCount();
    return s;
}

}  // namespace

ModelBox usedBoxOf(const MeshStore& s, unsigned threads) {
    threads = threadsFor(threads);
    return boxOf(s, usedVertices(s, threads), threads);
}

Vector3 meshOffsetOf(const ModelBox& box) {
    const double largest = largestExtentOf(box);
    if (box.empty || !(largest > 0) || !std::isfinite(largest)) return {};
    const double step = std::pow(10.0, std::ceil(std::log10(largest)) + 1);
    const Vector3 middle = middleOf(box);
    return {roundedToStep(middle.x, step), roundedToStep(middle.y, step), roundedToStep(middle.z, step)};
}

double meshUnitOf(const ModelBox& box) {
    const double largest = largestExtentOf(box);
    if (box.empty || !(largest > kLargestPlainMesh) || !std::isfinite(largest)) return 1;
    return std::pow(10.0, std::floor(std::log10(largest)));
}

ViewSpace viewSpaceOf(const Framing& f) {
    if (f.places.empty()) return {};
    double nearest = f.places.front().distance, farthest = nearest;
    for (const CameraPlace& place : f.places) nearest = std::min(nearest, place.distance), farthest = std::max(farthest, place.distance);
    const double out = std::max({std::abs(f.centre.x), std::abs(f.centre.y), std::abs(f.centre.z)}) + 3 * farthest;  // the lights
    // Well inside what POV-Ray sees, with room for the model's own depth and the lights.
    constexpr double kFarthestPlain = 1e5, kNearestPlain = 1e-2;
    if (!std::isfinite(out) || !(nearest > 0) || (out <= kFarthestPlain && nearest >= kNearestPlain)) return {};
    return {true, negated(f.centre), std::pow(10.0, -std::floor(std::log10(nearest)))};
}

std::string unrenderableReachOf(const Vector3& low, const Vector3& high) {
    const double reach = std::max({std::abs(low.x), std::abs(low.y), std::abs(low.z), std::abs(high.x), std::abs(high.y), std::abs(high.z)});
    if (!(reach > kFarthestRendered) || !std::isfinite(reach)) return {};
    char number[32];
    std::snprintf(number, sizeof number, "%.3g", reach);
    return "the model reaches " + std::string(number) +
           " units from the origin, and POV-Ray 3.7 renders nothing beyond about 1e10 units even when the scene moves the "
           "model into view; scale the model down (or move it nearer the origin) where it was made";
}

Framing inViewSpace(const Framing& f, const ViewSpace& space) {
    if (!space.moved) return f;
    Framing moved = f;
    moved.centre = times(space.scale, plus(f.centre, space.shift));
    for (CameraPlace& place : moved.places) {
        place.across *= space.scale;
        place.upward *= space.scale;
        place.distance *= space.scale;
    }
    return moved;
}

LightDirections lightDirectionsOf(const Framing& f) {
    return {turnedFromView(f, -25, 20), turnedFromView(f, 55, -10), turnedFromView(f, 165, 55)};
}

std::vector<PointRecord> outlineOf(const MeshStore& s, unsigned threads) {
    threads = threadsFor(threads);
    static const std::vector<Vector3> directions = outlineDirections();
    const std::size_t count = directions.size();
    std::vector<double> alongX(count), alongY(count), alongZ(count);  // apart, so that the reaches are worked out side by side
    for (std::size_t d = 0; d < count; ++d) alongX[d] = directions[d].x, alongY[d] = directions[d].y, alongZ[d] = directions[d].z;
    const std::vector<uint8_t> used = usedVertices(s, threads);
    std::vector<Farthest> parts(used.size() / kPerChunk + 1, Farthest(count));
    inChunks(used.size(), threads, [&](std::size_t chunk, unsigned, std::size_t first, std::size_t end) {
        Farthest& part = parts[chunk];
        std::vector<double> reach(count);
        for (std::size_t v = first; v < end; ++v) {
            if (!used[v]) continue;
            const Vector3 p = povPoint(s.Vertices[v]);
            for (std::size_t d = 0; d < count; ++d) reach[d] = p.x * alongX[d] + p.y * alongY[d] + p.z * alongZ[d];
            for (std::size_t d = 0; d < count; ++d) {
                const bool most = reach[d] > part.most[d], least = reach[d] < part.least[d];
                part.most[d] = most ? reach[d] : part.most[d];
                part.atMost[d] = most ? v : part.atMost[d];
                part.least[d] = least ? reach[d] : part.least[d];
                part.atLeast[d] = least ? v : part.atLeast[d];
            }
        }
    });
    Farthest all(count);
    for (const Farthest& part : parts) all.take(part);
    std::vector<std::size_t> vertices = all.atMost;
    vertices.insert(vertices.end(), all.atLeast.begin(), all.atLeast.end());
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    std::vector<PointRecord> outline;
    for (std::size_t v : vertices)
        if (v != 0) outline.push_back(s.Vertices[v]);
    return outline;
}

Framing framePoints(const std::vector<PointRecord>& points, CameraView view, UpAxis up, unsigned threads) {
    return frameModel(storeOfPoints(points), view, up, threads);
}

namespace {

// Places the camera of a framing whose picture axes are set.
void placeCamera(Framing& f, const MeshStore& s, const std::vector<uint8_t>& used, const ModelBox& box, unsigned threads) {
    f.centre = middleOf(box);

    const double size = largestExtentOf(box);
    const std::vector<Slice> slices = size > 0 ? slicesOf(s, used, f, box, threads) : std::vector<Slice>{};
    const AxisOutline x = outlineOf(slices, &Slice::acrossLow, &Slice::acrossHigh);
    const AxisOutline y = outlineOf(slices, &Slice::upLow, &Slice::upHigh);
    double deepest = -kMost;
    for (const Slice& slice : slices) deepest = std::max(deepest, slice.near);
    for (const double aspect : kFramedAspects)
        f.places.push_back(slices.empty() ? CameraPlace{aspect, 0, 0, 1}  // a point, or nothing
                                          : placeFor(x, y, aspect, deepest + 0.05 * size, size));
}

}  // namespace

Framing frameModel(const MeshStore& s, CameraView view, UpAxis up, unsigned threads, double farthest) {
    threads = threadsFor(threads);
    const std::vector<uint8_t> used = usedVertices(s, threads, farthest);
    const ModelBox box = boxOf(s, used, threads);
    const ModelAxes axes = axesFor(up);
    Framing f;
    f.view = view == CameraView::Automatic ? automaticView(box, axes) : view;
    aimFor(f, axes);
    placeCamera(f, s, used, box, threads);
    return f;
}

Framing frameModelAlong(const MeshStore& s, const Framing& aim, unsigned threads, double farthest) {
    threads = threadsFor(threads);
    const std::vector<uint8_t> used = usedVertices(s, threads, farthest);
    Framing f = aim;
    f.places.clear();
    placeCamera(f, s, used, boxOf(s, used, threads), threads);
    return f;
}

}  // namespace marlquin
