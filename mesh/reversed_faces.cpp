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

// The same for every order of the same vertices, so that a face and its copy fall in one share.
uint64_t vertexSetKey(const Corner* corners, int n) {
    uint64_t key = static_cast<uint64_t>(n) * 0x9e3779b97f4a7c15ULL;
    for (int k = 0; k < n; ++k) key += mixed(static_cast<uint32_t>(corners[k].vertex));
    return key;
}

// The face's cycle of vertices read from its smallest one on, forward and backward, hashed: a
// face's backward key is the forward key of its reversed copy, and faces with the same cycle
// share both keys.
struct CycleKeys {
    uint64_t forward, backward;
};

CycleKeys cycleKeys(const Corner* corners, int n) {
    constexpr uint64_t kStep = 0x9e3779b97f4a7c15ULL;
    int low = 0;
    for (int k = 1; k < n; ++k)
        if (corners[k].vertex < corners[low].vertex) low = k;
    uint64_t forward = static_cast<uint64_t>(n), backward = forward;
    for (int k = 0, ahead = low, behind = low; k < n; ++k) {
        forward = (forward + static_cast<uint32_t>(corners[ahead].vertex)) * kStep;
        backward = (backward + static_cast<uint32_t>(corners[behind].vertex)) * kStep;
        ahead = ahead + 1 == n ? 0 : ahead + 1;
        behind = behind == 0 ? n - 1 : behind - 1;
    }
    return {mixed(forward), mixed(backward)};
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

// The faces of one share that wait for their reversed copy, by their backward key: faces of the
// same cycle wait in one list, so that a model of many equal faces costs no more than others.
// The lists run through next, by face number, which the shares share (each writes its own faces).
class WaitingFaces {
public:
    // Room for faces keys at three quarters full at most.
    WaitingFaces(std::size_t faces, std::vector<int32_t>& next) : slots_(std::bit_ceil(faces + faces / 3 + 2)), next_(next) {}

    // True when f is the reversed copy of a waiting face, which then waits no more; else f waits.
    bool pairOrWait(const MeshStore& s, int32_t f) {
        const FaceRecord& face = s.Faces[f];
        const CycleKeys keys = cycleKeys(s.corners(face), face.NumVertices);
        if (Slot* match = find(keys.forward); match != nullptr && match->last != 0) {
            // The faces of a list have one cycle, so the last one stands for them all.
            const FaceRecord& earlier = s.Faces[match->last];
            if (earlier.NumVertices == face.NumVertices && isReversed(s.corners(earlier), s.corners(face), face.NumVertices)) {
                match->last = next_[static_cast<std::size_t>(match->last)];
                return true;
            }
        }
        Slot& wait = slotOf(keys.backward);
        next_[static_cast<std::size_t>(f)] = wait.last;
        wait.last = f;
        return false;
    }

private:
    struct Slot {
        uint64_t key = 0;  // 0 for an empty slot; keys are odd
        int32_t last = 0;  // the face that waits last, 0 for none
    };

    Slot* find(uint64_t key) {
        key |= 1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(key >> 6) & mask;; at = (at + 1) & mask) {
            if (slots_[at].key == 0) return nullptr;
            if (slots_[at].key == key) return &slots_[at];
        }
    }

    // The key's slot, made when it is not there yet (at most one a face, so the table never fills).
    Slot& slotOf(uint64_t key) {
        key |= 1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(key >> 6) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.key == 0) slot.key = key;
            if (slot.key == key) return slot;
        }
    }

    std::vector<Slot> slots_;
    std::vector<int32_t>& next_;
};

constexpr int32_t kFacesPerChunk = 65536;
constexpr unsigned kSetBits = 24;  // of a vertex set's key, telling which sets may come twice

// The key of each face's vertex set, 0 for a face without triangles.
std::vector<uint32_t> setKeysOf(const MeshStore& s, int32_t faces, unsigned threads) {
    std::vector<uint32_t> keys(static_cast<std::size_t>(faces) + 1, 0);
    const std::size_t chunks = static_cast<std::size_t>(faces / kFacesPerChunk) + 1;
    ChunkWorkers::runEach(chunks, threads, [&](std::size_t chunk, unsigned) {
        const int32_t first = std::max<int32_t>(1, static_cast<int32_t>(chunk) * kFacesPerChunk);
        const int32_t last = std::min<int32_t>(faces, static_cast<int32_t>(chunk + 1) * kFacesPerChunk - 1);
        for (int32_t f = first; f <= last; ++f) {
            const FaceRecord& face = s.Faces[f];
            if (face.NumVertices >= 3)
                keys[static_cast<std::size_t>(f)] = static_cast<uint32_t>(vertexSetKey(s.corners(face), face.NumVertices) >> 32) | 1;
        }
    });
    return keys;
}

// The faces whose vertex set may come again (its key's low bits do), split into shares by the
// key's other bits, each in face order. Most models have few: the rest need no table.
std::vector<std::vector<int32_t>> candidatesOf(const std::vector<uint32_t>& keys, unsigned shares) {
    constexpr uint32_t kMask = (uint32_t{1} << kSetBits) - 1;
    std::vector<uint64_t> once(std::size_t{1} << (kSetBits - 6), 0), twice(once.size(), 0);
    auto bit = [](std::vector<uint64_t>& bits, uint32_t at) -> std::pair<uint64_t&, uint64_t> {
        return {bits[at >> 6], uint64_t{1} << (at & 63)};
    };
    for (uint32_t key : keys) {
        if (key == 0) continue;
        auto [seen, mask] = bit(once, key & kMask);
        if (seen & mask) {
            auto [again, againMask] = bit(twice, key & kMask);
            again |= againMask;
        }
        seen |= mask;
    }
    std::vector<std::vector<int32_t>> candidates(shares);
    for (std::size_t f = 1; f < keys.size(); ++f) {
        const uint32_t key = keys[f];
        if (key == 0) continue;
        auto [again, mask] = bit(twice, key & kMask);
        if (again & mask) candidates[(key >> kSetBits) & (shares - 1)].push_back(static_cast<int32_t>(f));
    }
    return candidates;
}

// The copies, in face order. A face and its copy have the same vertex set, so the faces are split
// by it into shares that are searched apart, each in face order.
std::vector<int32_t> copyFacesOf(const MeshStore& s, int32_t faces, unsigned threads) {
    const unsigned shares = std::min(64u, std::bit_floor(std::max(1u, threads)));
    const std::vector<std::vector<int32_t>> candidates = candidatesOf(setKeysOf(s, faces, threads), shares);
    std::vector<std::vector<int32_t>> found(shares);
    std::vector<int32_t> next(static_cast<std::size_t>(faces) + 1, 0);
    ChunkWorkers::runEach(shares, threads, [&](std::size_t mine, unsigned) {
        WaitingFaces waiting(candidates[mine].size(), next);
        for (int32_t f : candidates[mine])
            if (waiting.pairOrWait(s, f)) found[mine].push_back(f);
    });
    std::vector<int32_t> copies;
    for (const std::vector<int32_t>& part : found) copies.insert(copies.end(), part.begin(), part.end());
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
