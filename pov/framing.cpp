#include "pov/framing.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "run/chunk_workers.h"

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

constexpr std::size_t kPerChunk = 65536;

// Runs each(chunk, first, end) on the stretches of kPerChunk numbers from 1 to end - 1, on the
// threads given; returns the number of chunks.
template <class Each>
std::size_t inChunks(std::size_t end, unsigned threads, const Each& each) {
    const std::size_t chunks = end / kPerChunk + 1;
    ChunkWorkers::runEach(chunks, threads, [&](std::size_t chunk, unsigned) {
        each(chunk, std::max<std::size_t>(1, chunk * kPerChunk), std::min(end, (chunk + 1) * kPerChunk));
    });
    return chunks;
}

// The vertices that some triangle uses: the corners of the faces split into triangles.
std::vector<uint8_t> usedVertices(const MeshStore& s, unsigned threads) {
    std::vector<uint8_t> used(s.Vertices.size(), 0);
    const int32_t vertices = s.VertexCount();
    inChunks(static_cast<std::size_t>(s.trianglesMadeUpToFace) + 1, threads, [&](std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t f = first; f < end; ++f) {
            const FaceRecord& face = s.Faces[f];
            if (face.NumVertices < 3) continue;
            const Corner* corners = s.corners(face);
            for (int k = 0; k < face.NumVertices; ++k)
                if (const int32_t v = corners[k].vertex; v >= 1 && v <= vertices)
                    std::atomic_ref(used[static_cast<std::size_t>(v)]).store(1, std::memory_order_relaxed);
        }
    });
    return used;
}

// The smallest and largest of each, keeping the earlier of equals (as std::min and std::max do),
// so that chunks joined in order give what one pass in order gives.
void widen(Box& box, const Vector3& low, const Vector3& high) {
    box.low = {std::min(box.low.x, low.x), std::min(box.low.y, low.y), std::min(box.low.z, low.z)};
    box.high = {std::max(box.high.x, high.x), std::max(box.high.y, high.y), std::max(box.high.z, high.z)};
}

Box boxOf(const MeshStore& s, const std::vector<uint8_t>& used, unsigned threads) {
    std::vector<Box> parts(used.size() / kPerChunk + 1);
    inChunks(used.size(), threads, [&](std::size_t chunk, std::size_t first, std::size_t end) {
        Box part;
        for (std::size_t v = first; v < end; ++v)
            if (used[v]) {
                const Vector3 p = povPoint(s.Vertices[v]);
                widen(part, p, p);
            }
        parts[chunk] = part;
    });
    Box box;
    for (const Box& part : parts) widen(box, part.low, part.high);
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

// How far the used vertices reach from the centre along the picture's right and up, 0 at least.
struct Reach {
    double left = 0, right = 0, bottom = 0, top = 0;
};

Reach reachOf(const MeshStore& s, const std::vector<uint8_t>& used, const Framing& f, const Vector3& centre, unsigned threads) {
    std::vector<Reach> parts(used.size() / kPerChunk + 1);
    inChunks(used.size(), threads, [&](std::size_t chunk, std::size_t first, std::size_t end) {
        Reach r;
        for (std::size_t v = first; v < end; ++v) {
            if (!used[v]) continue;
            const Vector3 p = minus(povPoint(s.Vertices[v]), centre);
            const double x = dot(p, f.right), y = dot(p, f.up);
            r.left = std::min(r.left, x), r.right = std::max(r.right, x);
            r.bottom = std::min(r.bottom, y), r.top = std::max(r.top, y);
        }
        parts[chunk] = r;
    });
    Reach reach;
    for (const Reach& r : parts) {
        reach.left = std::min(reach.left, r.left), reach.right = std::max(reach.right, r.right);
        reach.bottom = std::min(reach.bottom, r.bottom), reach.top = std::max(reach.top, r.top);
    }
    return reach;
}

// A vertex at depth z toward the camera and x across stays inside the fill at distances from
// z + |x| / (kFill / 2 * aspect) on, as the camera's right vector is aspect long.
constexpr double kAspects[] = {0.25, 0.5, 0.75, 1, 4.0 / 3, 16.0 / 9, 2, 3, 4};
constexpr std::size_t kAspectCount = std::size(kAspects);

// The farthest distance each aspect needs and the first vertex that needs it.
struct Fits {
    double height = -std::numeric_limits<double>::max();
    WidthFit best[kAspectCount];
    double bestDistance[kAspectCount];
    Fits() { std::fill(std::begin(bestDistance), std::end(bestDistance), -std::numeric_limits<double>::max()); }
};

Fits fitsOf(const MeshStore& s, const std::vector<uint8_t>& used, const Framing& f, unsigned threads) {
    double perAspectFactor[kAspectCount];
    for (std::size_t a = 0; a < kAspectCount; ++a) perAspectFactor[a] = 1 / kAspects[a];
    std::vector<Fits> parts(used.size() / kPerChunk + 1);
    inChunks(used.size(), threads, [&](std::size_t chunk, std::size_t first, std::size_t end) {
        Fits part;
        for (std::size_t v = first; v < end; ++v) {
            if (!used[v]) continue;
            const Vector3 p = minus(povPoint(s.Vertices[v]), f.target);
            const double z = dot(p, f.toCamera);
            part.height = std::max(part.height, z + std::abs(dot(p, f.up)) * (2 / kFill));
            const double perAspect = std::abs(dot(p, f.right)) * (2 / kFill);
            for (std::size_t a = 0; a < kAspectCount; ++a)
                if (const double distance = z + perAspect * perAspectFactor[a]; distance > part.bestDistance[a]) {
                    part.bestDistance[a] = distance;
                    part.best[a] = {z, perAspect};
                }
        }
        parts[chunk] = part;
    });
    Fits fits;
    for (const Fits& part : parts) {  // in order: a later chunk wins only with a farther distance
        fits.height = std::max(fits.height, part.height);
        for (std::size_t a = 0; a < kAspectCount; ++a)
            if (part.bestDistance[a] > fits.bestDistance[a]) {
                fits.bestDistance[a] = part.bestDistance[a];
                fits.best[a] = part.best[a];
            }
    }
    return fits;
}

// Directions spread evenly over the sphere (a Fibonacci lattice), and the axes and diagonals,
// along which a model's outline is taken.
std::vector<Vector3> outlineDirections() {
    std::vector<Vector3> directions;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
                if (x != 0 || y != 0 || z != 0) directions.push_back({double(x), double(y), double(z)});
    constexpr int kSpread = 72;
    const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
    for (int i = 0; i < kSpread; ++i) {
        const double y = 1 - (i + 0.5) * 2 / kSpread, r = std::sqrt(1 - y * y);
        directions.push_back({r * std::cos(golden * i), y, r * std::sin(golden * i)});
    }
    return directions;
}

// The farthest used vertex along each direction.
struct Farthest {
    std::vector<double> reach;
    std::vector<std::size_t> vertex;  // 0: none
    explicit Farthest(std::size_t directions)
        : reach(directions, -std::numeric_limits<double>::max()), vertex(directions, 0) {}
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

std::vector<PointRecord> outlineOf(const MeshStore& s, unsigned threads) {
    threads = threadsFor(threads);
    static const std::vector<Vector3> directions = outlineDirections();
    const std::vector<uint8_t> used = usedVertices(s, threads);
    std::vector<Farthest> parts(used.size() / kPerChunk + 1, Farthest(directions.size()));
    inChunks(used.size(), threads, [&](std::size_t chunk, std::size_t first, std::size_t end) {
        Farthest& part = parts[chunk];
        for (std::size_t v = first; v < end; ++v) {
            if (!used[v]) continue;
            const Vector3 p = povPoint(s.Vertices[v]);
            for (std::size_t d = 0; d < directions.size(); ++d)
                if (const double reach = dot(p, directions[d]); reach > part.reach[d]) {
                    part.reach[d] = reach;
                    part.vertex[d] = v;
                }
        }
    });
    Farthest all(directions.size());
    for (const Farthest& part : parts)
        for (std::size_t d = 0; d < directions.size(); ++d)
            if (part.vertex[d] != 0 && part.reach[d] > all.reach[d]) {
                all.reach[d] = part.reach[d];
                all.vertex[d] = part.vertex[d];
            }
    std::sort(all.vertex.begin(), all.vertex.end());
    all.vertex.erase(std::unique(all.vertex.begin(), all.vertex.end()), all.vertex.end());
    std::vector<PointRecord> outline;
    for (std::size_t v : all.vertex)
        if (v != 0) outline.push_back(s.Vertices[v]);
    return outline;
}

Framing framePoints(const std::vector<PointRecord>& points, CameraView view, unsigned threads) {
    return frameModel(storeOfPoints(points), view, threads);
}

Framing frameModel(const MeshStore& s, CameraView view, unsigned threads) {
    threads = threadsFor(threads);
    const std::vector<uint8_t> used = usedVertices(s, threads);
    Box box = boxOf(s, used, threads);
    if (box.empty()) box.low = box.high = {};
    Framing f;
    f.view = view == CameraView::Automatic ? automaticView(box) : view;
    aimFor(f);

    const Vector3 centre = times(0.5, plus(box.low, box.high));
    const Reach reach = reachOf(s, used, f, centre, threads);
    f.target = plus(centre, plus(times((reach.left + reach.right) / 2, f.right), times((reach.bottom + reach.top) / 2, f.up)));

    const Fits fits = fitsOf(s, used, f, threads);
    f.heightFit = fits.height <= 0 ? 1 : fits.height;  // 1 for a point, or nothing
    for (const WidthFit& fit : fits.best)
        if (std::none_of(f.widthFits.begin(), f.widthFits.end(),
                         [&](const WidthFit& w) { return w.at == fit.at && w.perAspect == fit.perAspect; }))
            f.widthFits.push_back(fit);
    return f;
}

}  // namespace marlquin
