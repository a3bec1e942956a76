#include "mesh/reversed_faces.h"

#include <algorithm>
#include <bit>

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

// Open addressing over the faces seen so far: a slot holds a face number and the key's top bits;
// a face paired with its copy is marked by a negative number and pairs no more.
class FaceTable {
public:
    explicit FaceTable(int32_t faces) : slots_(std::bit_ceil(static_cast<std::size_t>(faces) * 2 + 2)) {}

    // The earlier unpaired face that f reverses, which is then paired; else f is added, and 0.
    int32_t pairOrAdd(const MeshStore& s, int32_t f, uint64_t key) {
        const FaceRecord& face = s.Faces[f];
        const uint32_t tag = static_cast<uint32_t>(key >> 32);
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>(key) & mask;
        for (;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.face == 0) {
                slot = {tag, f};
                return 0;
            }
            if (slot.tag != tag || slot.face < 0) continue;
            const FaceRecord& earlier = s.Faces[slot.face];
            if (earlier.NumVertices == face.NumVertices && isReversed(s.corners(earlier), s.corners(face), face.NumVertices)) {
                const int32_t paired = slot.face;
                slot.face = -paired;
                return paired;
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

}  // namespace

ReversedCopies findReversedCopies(const MeshStore& s) {
    ReversedCopies copies;
    const int32_t faces = s.trianglesMadeUpToFace;
    std::vector<int32_t> copyFaces;
    FaceTable table(faces);
    for (int32_t f = 1; f <= faces; ++f) {
        const FaceRecord& face = s.Faces[f];
        if (face.NumVertices < 3) continue;
        if (table.pairOrAdd(s, f, vertexSetKey(s.corners(face), face.NumVertices)) != 0) copyFaces.push_back(f);
    }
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
