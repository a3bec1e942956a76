#include "mesh/triangulate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "run/checked.h"
#include "run/chunk_workers.h"
#include "mesh/job.h"

namespace marlquin {

namespace {

bool samePosition(const PointRecord& a, const PointRecord& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

bool namesListedVertices(const MeshStore& s, int32_t f) {
    const FaceRecord& face = s.Faces[f];
    const Corner* corners = s.corners(face);
    for (int k = 0; k < face.NumVertices; ++k)
        if (corners[k].vertex < 1 || corners[k].vertex > s.VertexCount()) return false;
    return true;
}

void checkVertexIndices(const MeshStore& s, int32_t f) {
    if (namesListedVertices(s, f)) return;
    const FaceRecord& face = s.Faces[f];
    const Corner* corners = s.corners(face);
    for (int k = 0; k < face.NumVertices; ++k) {
        int32_t v = corners[k].vertex;
        if (v < 1 || v > s.VertexCount())
            fail("face " + std::to_string(f) + " names vertex " + std::to_string(v) + ", outside the valid range 1 to " +
                 std::to_string(s.VertexCount()));
    }
}

// Which corners repeat the position of an earlier corner, as bits (corner k is bit k), for the
// faces of at most 32 corners that nearly every file has.
uint32_t repeatedCornersOfShortFace(const MeshStore& s, const Corner* corners, int n) {
    uint32_t repeated = 0;
    for (int j = 1; j < n; ++j) {
        const PointRecord& at = s.Vertices[corners[j].vertex];
        for (int i = 0; i < j; ++i)
            if (!(repeated >> i & 1) && samePosition(s.Vertices[corners[i].vertex], at)) {
                repeated |= uint32_t{1} << j;
                break;
            }
    }
    return repeated;
}

// The same for longer faces, by sorting the corners on their positions.
std::vector<bool> repeatedCornersOfLongFace(const MeshStore& s, const Corner* corners, int n) {
    std::vector<bool> repeated(static_cast<std::size_t>(n), false);
    auto position = [&](int k) -> const PointRecord& { return s.Vertices[corners[k].vertex]; };
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](int k) {
        const PointRecord& p = position(k);
        return std::tuple(p.X, p.Y, p.Z);  // -0 and 0 compare equal, as samePosition has them
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    for (std::size_t r = 1; r < order.size(); ++r)
        if (samePosition(position(order[r - 1]), position(order[r]))) repeated[order[r]] = true;
    return repeated;
}

// Keeps the corners that are not repeated, in order, and returns how many were removed.
template <class Repeated>
int removeRepeated(Corner* corners, int n, const Repeated& repeated) {
    int kept = 0;
    for (int k = 0; k < n; ++k)
        if (!repeated(k)) corners[kept++] = corners[k];
    return n - kept;
}

// Removes the corners of face f that lie at the position of an earlier corner and returns how
// many it removed. A corner survives exactly when no earlier corner lies at its position, which
// is what removing the repeats of corner 1, then of the next survivor, and so on, leaves.
int removeRepeatedCorners(MeshStore& s, int32_t f) {
    FaceRecord& face = s.Faces[f];
    const int n = face.NumVertices;
    constexpr int kShortFace = 32;
    int removed = 0;
    if (n <= kShortFace) {
        if (uint32_t repeated = repeatedCornersOfShortFace(s, s.corners(face), n); repeated != 0)
            removed = removeRepeated(s.editableCorners(f), n, [&](int k) { return (repeated >> k & 1) != 0; });
    } else {
        std::vector<bool> repeated = repeatedCornersOfLongFace(s, s.corners(face), n);
        if (std::find(repeated.begin(), repeated.end(), true) != repeated.end())
            removed = removeRepeated(s.editableCorners(f), n, [&](int k) { return repeated[k]; });
    }
    face.NumVertices = static_cast<int16_t>(n - removed);
    return removed;
}

int32_t fanSize(const FaceRecord& face) { return std::max(face.NumVertices - 2, 0); }

void writeFan(const FaceRecord& face, TriangleRecord* triangles) {
    for (int32_t j = 1; j + 1 < face.NumVertices; ++j)
        *triangles++ = {{face.firstCorner, face.firstCorner + j, face.firstCorner + j + 1}, face.MaterialIndex, face.GroupIndex};
}

// The faces split in chunks on several threads. Each face's split depends on nothing but its
// own corners, so the chunks give what splitting in order gives once they are joined in order:
// a first pass finds the first face that names no listed vertex (the split in order stops
// there with the error), a second removes the repeated corners of the faces before it and
// counts their triangles, a third writes the triangles where the counts put them.
class ChunkedTriangulation {
public:
    ChunkedTriangulation(Job& job, unsigned threads, int32_t facesPerChunk)
        : job_(job), s_(job.store), threads_(threads), removing_(job.run.RemoveDegenerates) {
        const int32_t faces = s_.FaceCount();
        for (int32_t first = 1; first <= faces; first += facesPerChunk)
            chunks_.push_back({first, std::min(first + facesPerChunk, faces + 1)});
    }

    // False when the faces are to be split in order instead: their corners are not laid out
    // one face after another, or the count of removed corners might overflow.
    bool split() {
        ChunkWorkers::runEach(chunks_.size(), threads_, [this](std::size_t k, unsigned) { check(chunks_[k]); }, servingEventsOf(job_));
        int32_t stop = s_.FaceCount() + 1;  // the first face not split
        for (const Chunk& chunk : chunks_)
            if (chunk.firstBad != 0) {
                stop = chunk.firstBad;
                break;
            }
        std::size_t corners = 0;
        bool laidOut = true;
        for (Chunk& chunk : chunks_) {
            chunk.last = std::max(chunk.first, std::min(chunk.last, stop));
            if (chunk.first == chunk.last) continue;
            laidOut = laidOut && chunk.laidOut;
            corners += chunk.corners;
        }
        if (!laidOut || (removing_ && corners > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - job_.run.DegenerateCount)))
            return false;
        ChunkWorkers::runEach(chunks_.size(), threads_, [this](std::size_t k, unsigned) { prepare(chunks_[k]); }, servingEventsOf(job_));
        std::size_t triangles = 0;
        int32_t removed = 0;
        for (Chunk& chunk : chunks_) {
            chunk.firstTriangle = 1 + triangles;
            triangles += chunk.triangles;
            removed += chunk.removed;
        }
        const ListGrowth triangleList[] = {growthOf(s_.Triangles, 1 + triangles)};
        growLists(triangleList, threads_, servingEventsOf(job_));
        ChunkWorkers::runEach(chunks_.size(), threads_, [this](std::size_t k, unsigned) { write(chunks_[k]); }, servingEventsOf(job_));
        job_.run.DegenerateCount += removed;
        s_.trianglesMadeUpToFace = stop - 1;
        if (s_.FaceCount() > 0) job_.run.CurrentProcedure = "in DegenerateTriangle";
        if (stop <= s_.FaceCount()) checkVertexIndices(s_, stop);
        return true;
    }

private:
    struct Chunk {
        int32_t first, last;  // faces [first, last)
        bool laidOut = true;  // its faces' corners follow one another without overlapping, up to firstBad
        int32_t firstBad = 0;  // the first face naming no listed vertex, 0 for none (only when removing)
        std::size_t corners = 0;  // of the faces before firstBad
        int32_t removed = 0;
        std::size_t triangles = 0;
        std::size_t firstTriangle = 0;
    };

    void check(Chunk& chunk) const {
        for (int32_t f = chunk.first; f < chunk.last; ++f) {
            const FaceRecord& face = s_.Faces[f];
            const std::size_t end = static_cast<std::size_t>(face.firstCorner) + static_cast<std::size_t>(face.NumVertices);
            const std::size_t next = f < s_.FaceCount() ? static_cast<std::size_t>(s_.Faces[f + 1].firstCorner) : s_.Corners.size();
            chunk.laidOut = chunk.laidOut && face.firstCorner >= 0 && face.NumVertices >= 0 && end <= next;
            if (removing_ && !namesListedVertices(s_, f)) {
                chunk.firstBad = f;
                return;
            }
            chunk.corners += static_cast<std::size_t>(face.NumVertices);
        }
    }

    // No triangle exists yet, so the faces' corners are edited in place (MeshStore::editableCorners).
    void prepare(Chunk& chunk) {
        for (int32_t f = chunk.first; f < chunk.last; ++f) {
            if (removing_) chunk.removed += removeRepeatedCorners(s_, f);
            chunk.triangles += static_cast<std::size_t>(fanSize(s_.Faces[f]));
        }
    }

    void write(const Chunk& chunk) {
        TriangleRecord* triangles = s_.Triangles.data() + chunk.firstTriangle;
        for (int32_t f = chunk.first; f < chunk.last; ++f) {
            writeFan(s_.Faces[f], triangles);
            triangles += fanSize(s_.Faces[f]);
        }
    }

    Job& job_;
    MeshStore& s_;
    const unsigned threads_;
    // Read once: while the workers run, the window serves events, and its options may change it.
    const bool removing_;
    std::vector<Chunk> chunks_;
};

}  // namespace

bool DegenerateTriangle(Job& job, int32_t f) {
    job.run.CurrentProcedure = "in DegenerateTriangle";
    if (!job.run.RemoveDegenerates) return false;
    MeshStore& s = job.store;
    checkVertexIndices(s, f);
    if (int removed = removeRepeatedCorners(s, f); removed > 0)
        job.run.DegenerateCount = checkedAdd<int32_t>(job.run.DegenerateCount, removed, "the degenerate corner count");
    return s.Faces[f].NumVertices < 3;
}

void MakeTriangleFaces(Job& job, const TriangulationThreads& threads) {
    job.run.CurrentProcedure = "in MakeTriangleFaces";
    job.run.CurrentAction = "Making Triangles from .OBJ faces";
    MeshStore& s = job.store;
    s.Triangles.assign(1, {});
    s.trianglesMadeUpToFace = 0;
    std::size_t expected = 1;
    for (int32_t f = 1; f <= s.FaceCount(); ++f) expected += static_cast<std::size_t>(fanSize(s.Faces[f]));
    if (expected - 1 > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) failOverflow("the triangle count");
    reserveLarge(s.Triangles, expected);
    const unsigned threadCount = threadsFor(threads.threads);
    if (threadCount >= kFewestThreadsForChunks && s.FaceCount() >= threads.smallestStore) {
        constexpr int32_t kChunksPerThread = 4;
        const int32_t facesPerChunk = threads.facesPerChunk != 0
                                          ? threads.facesPerChunk
                                          : std::max<int32_t>(1, s.FaceCount() / static_cast<int32_t>(threadCount * kChunksPerThread));
        if (ChunkedTriangulation(job, threadCount, facesPerChunk).split()) return;
    }
    for (int32_t f = 1; f <= s.FaceCount(); ++f) {
        if (!DegenerateTriangle(job, f)) {
            const FaceRecord& face = s.Faces[f];
            const std::size_t first = s.Triangles.size();
            s.Triangles.resize(first + static_cast<std::size_t>(fanSize(face)));
            writeFan(face, s.Triangles.data() + first);
        }
        s.trianglesMadeUpToFace = f;
    }
}

}  // namespace marlquin
