#include "mesh/reversed_faces.h"

#include <algorithm>
#include <bit>

#include "mesh/chunk_workers.h"

namespace marlquin {

namespace {

uint64_t mixed(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

// The same for every order of the same vertices, so a face and its reverse meet in the table.
uint64_t vertexSetKey(const Corner* corners, int n) {
    uint64_t key = static_cast<uint64_t>(n) * 0x9e3779b97f4a7c15ULL;
    for (int k = 0; k < n; ++k) key += mixed(static_cast<uint32_t>(corners[k].vertex));
    return key;
}

bool isReversed(const Corner* earlier, const Corner* later, int n) {
    for (int start = 0; start < n; ++start) {
        if (later[start].vertex != earlier[0].vertex) continue;
        int k = 1;
        while (k < n && later[(start - k + n) % n].vertex == earlier[k].vertex) ++k;
        if (k == n) return true;
    }
    return false;
}

// Open addressing over the faces of one share of the keys: a slot holds a face number and the
// key's top bits; a face paired with its copy is marked by a negative number and pairs no more.
class FaceTable {
public:
    explicit FaceTable(std::size_t faces) : slots_(std::bit_ceil(faces * 2 + 2)) {}

    // True when f reverses an earlier unpaired face, which is then paired; else f is added.
    bool pairOrAdd(const MeshStore& s, int32_t f, uint64_t key) {
        const FaceRecord& face = s.Faces[f];
        const uint32_t tag = static_cast<uint32_t>(key >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(key >> 8) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.face == 0) {
                slot = {tag, f};
                return false;
            }
            if (slot.tag != tag || slot.face < 0) continue;
            const FaceRecord& earlier = s.Faces[slot.face];
            if (earlier.NumVertices == face.NumVertices && isReversed(s.corners(earlier), s.corners(face), face.NumVertices)) {
                slot.face = -slot.face;
                return true;
            }
        }
    }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t face = 0;
    };
    std::vector<Slot> slots_;
};

constexpr int32_t kFacesPerChunk = 65536;

// The key of every face that has triangles; 0 for the others.
std::vector<uint64_t> faceKeys(const MeshStore& s, int32_t faces, unsigned threads) {
    std::vector<uint64_t> keys(static_cast<std::size_t>(faces) + 1, 0);
    const std::size_t chunks = static_cast<std::size_t>(faces / kFacesPerChunk) + 1;
    ChunkWorkers::runEach(chunks, threads, [&](std::size_t chunk, unsigned) {
        const int32_t first = std::max<int32_t>(1, static_cast<int32_t>(chunk) * kFacesPerChunk);
        const int32_t last = std::min<int32_t>(faces, static_cast<int32_t>(chunk + 1) * kFacesPerChunk - 1);
        for (int32_t f = first; f <= last; ++f) {
            const FaceRecord& face = s.Faces[f];
            if (face.NumVertices >= 3) keys[static_cast<std::size_t>(f)] = vertexSetKey(s.corners(face), face.NumVertices) | 1;
        }
    });
    return keys;
}

// The copies, in face order. A face and its copy have the same key, so the faces are split by
// their keys' low bits into shares that are searched apart, each in face order.
std::vector<int32_t> copyFacesOf(const MeshStore& s, int32_t faces, unsigned threads) {
    const std::vector<uint64_t> keys = faceKeys(s, faces, threads);
    const unsigned shares = std::bit_floor(std::max(1u, threads));
    std::vector<std::vector<int32_t>> found(shares);
    ChunkWorkers::runEach(shares, threads, [&](std::size_t share, unsigned) {
        FaceTable table(static_cast<std::size_t>(faces) / shares + 1);
        for (int32_t f = 1; f <= faces; ++f) {
            const uint64_t key = keys[static_cast<std::size_t>(f)];
            if (key != 0 && ((key >> 1) & (shares - 1)) == share && table.pairOrAdd(s, f, key)) found[share].push_back(f);
        }
    });
    std::vector<int32_t> copies;
    for (const std::vector<int32_t>& share : found) copies.insert(copies.end(), share.begin(), share.end());
    std::sort(copies.begin(), copies.end());
    return copies;
}

}  // namespace

ReversedCopies findReversedCopies(const MeshStore& s, unsigned threads) {
    ReversedCopies copies;
    const int32_t faces = s.trianglesMadeUpToFace;
    const std::vector<int32_t> copyFaces = copyFacesOf(s, faces, threadsFor(threads));
    if (copyFaces.empty()) return copies;

    // A face's triangles follow one another, a fan of NumVertices - 2 of them.
    copies.triangleLeftOut.assign(static_cast<std::size_t>(s.TriangleCount()) + 1, false);
    std::size_t nextCopy = 0;
    int32_t t = 1;
    for (int32_t f = 1; f <= faces && nextCopy < copyFaces.size(); ++f) {
        const int32_t fan = std::max(s.Faces[f].NumVertices - 2, 0);
        if (fan > 0 && (t + fan - 1 > s.TriangleCount() || s.Triangles[t].corner[0] != s.Faces[f].firstCorner))
            return {};  // the triangles were not made from these faces
        if (f == copyFaces[nextCopy]) {
            for (int32_t k = 0; k < fan; ++k) copies.triangleLeftOut[static_cast<std::size_t>(t + k)] = true;
            ++nextCopy;
        }
        t += fan;
    }
    copies.faces = static_cast<int32_t>(copyFaces.size());
    return copies;
}

}  // namespace marlquin
