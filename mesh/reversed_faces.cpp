#include "mesh/reversed_faces.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

#include "run/chunk_workers.h"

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
// The lists run through next_, by the faces' positions in the share.
class WaitingFaces {
public:
    // Room for the keys of faces at three quarters full at most.
    WaitingFaces(const MeshStore& s, const std::vector<int32_t>& faces)
        : s_(s), faces_(faces), slots_(std::bit_ceil(faces.size() + faces.size() / 3 + 2)), next_(faces.size() + 1, 0) {}

    // True when the face at the position (from 1) is the reversed copy of a waiting face, which
    // then waits no more; else it waits.
    bool pairOrWait(int32_t position) {
        const MeshStore& s = s_;
        const int32_t f = faces_[static_cast<std::size_t>(position) - 1];
        const FaceRecord& face = s.Faces[f];
        const CycleKeys keys = cycleKeys(s.corners(face), face.NumVertices);
        if (Slot* match = find(keys.forward); match != nullptr && match->last != 0) {
            // The faces of a list have one cycle, so the last one stands for them all.
            const FaceRecord& earlier = s.Faces[faces_[static_cast<std::size_t>(match->last) - 1]];
            if (earlier.NumVertices == face.NumVertices && isReversed(s.corners(earlier), s.corners(face), face.NumVertices)) {
                match->last = next_[static_cast<std::size_t>(match->last)];
                return true;
            }
        }
        Slot& wait = slotOf(keys.backward);
        next_[static_cast<std::size_t>(position)] = wait.last;
        wait.last = position;
        return false;
    }

private:
    struct Slot {
        uint64_t key = 0;  // 0 for an empty slot; keys are odd
        int32_t last = 0;  // the position of the face that waits last, 0 for none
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

    const MeshStore& s_;
    const std::vector<int32_t>& faces_;
    std::vector<Slot> slots_;
    std::vector<int32_t> next_;
};

constexpr int32_t kFacesPerChunk = 32768;

unsigned shareOf(uint32_t key, unsigned shares) { return (key >> 1) & (shares - 1); }

// The faces with triangles, split by the keys of their vertex sets into shares, each in face
// order: share k holds faces[start[k]] to faces[start[k + 1] - 1].
struct SharedFaces {
    std::unique_ptr<uint32_t[]> keys;  // by face number: odd, 0 for a face without triangles
    std::unique_ptr<int32_t[]> faces;
    std::vector<std::size_t> start;
};

// One pass over the faces computes their keys and counts each chunk's faces in each share, a
// second puts them in place.
SharedFaces shareFaces(const MeshStore& s, int32_t faces, unsigned shares, unsigned threads) {
    SharedFaces shared;
    shared.keys.reset(new uint32_t[static_cast<std::size_t>(faces) + 1]);
    shared.keys[0] = 0;
    const std::size_t chunks = static_cast<std::size_t>(faces / kFacesPerChunk) + 1;
    auto inChunk = [&](std::size_t chunk, const auto& each) {
        const int32_t first = std::max<int32_t>(1, static_cast<int32_t>(chunk) * kFacesPerChunk);
        const int32_t last = std::min<int32_t>(faces, static_cast<int32_t>(chunk + 1) * kFacesPerChunk - 1);
        for (int32_t f = first; f <= last; ++f) each(f);
    };
    std::vector<std::size_t> places(chunks * shares, 0);  // counts by chunk and share, then where they go
    ChunkWorkers::runEach(chunks, threads, [&](std::size_t chunk, unsigned) {
        std::vector<std::size_t> counts(shares, 0);
        inChunk(chunk, [&](int32_t f) {
            const FaceRecord& face = s.Faces[f];
            if (face.NumVertices < 3) {
                shared.keys[static_cast<std::size_t>(f)] = 0;
                return;
            }
            const uint32_t key = static_cast<uint32_t>(vertexSetKey(s.corners(face), face.NumVertices) >> 32) | 1;
            shared.keys[static_cast<std::size_t>(f)] = key;
            ++counts[shareOf(key, shares)];
        });
        std::copy(counts.begin(), counts.end(), places.begin() + static_cast<std::ptrdiff_t>(chunk * shares));
    });
    shared.start.assign(shares + 1, 0);
    std::size_t total = 0;
    for (unsigned share = 0; share < shares; ++share) {
        shared.start[share] = total;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) total += std::exchange(places[chunk * shares + share], total);
    }
    shared.start[shares] = total;
    shared.faces.reset(new int32_t[total]);
    ChunkWorkers::runEach(chunks, threads, [&](std::size_t chunk, unsigned) {
        std::vector<std::size_t> next(places.begin() + static_cast<std::ptrdiff_t>(chunk * shares),
                                      places.begin() + static_cast<std::ptrdiff_t>((chunk + 1) * shares));
        inChunk(chunk, [&](int32_t f) {
            if (const uint32_t key = shared.keys[static_cast<std::size_t>(f)]; key != 0) shared.faces[next[shareOf(key, shares)]++] = f;
        });
    });
    return shared;
}

// The faces of one share, searched apart from the other shares. Most faces have a vertex set that
// comes once: a bit for each key (its high bits) seen once and one for those seen twice pick the
// faces whose set may come again, and only they go through the table.
class Share {
public:
    Share(const SharedFaces& shared, unsigned share, unsigned shares)
        : keys_(shared.keys.get()), first_(shared.faces.get() + shared.start[share]), end_(shared.faces.get() + shared.start[share + 1]) {
        // 8 to 16 bits a face, above the share's bits and the low bit that is always set
        const std::size_t faces = static_cast<std::size_t>(end_ - first_) + 1;
        const unsigned bits = std::min(31u - static_cast<unsigned>(std::countr_zero(shares)), static_cast<unsigned>(std::bit_width(faces)) + 3);
        shift_ = 32 - bits;
        once_.assign((std::size_t{1} << bits) / 64 + 1, 0);
        twice_.assign(once_.size(), 0);
    }

    // The faces of the share that are reversed copies, in face order.
    std::vector<int32_t> copies(const MeshStore& s) {
        markRepeatedKeys();
        const std::vector<int32_t> candidates = mayComeTwice();
        std::vector<int32_t> found;
        WaitingFaces waiting(s, candidates);
        for (std::size_t position = 1; position <= candidates.size(); ++position)
            if (waiting.pairOrWait(static_cast<int32_t>(position))) found.push_back(candidates[position - 1]);
        return found;
    }

private:
    void markRepeatedKeys() {
        for (const int32_t* f = first_; f != end_; ++f) {
            const uint32_t at = keys_[*f] >> shift_;
            const uint64_t bit = uint64_t{1} << (at & 63);
            if (once_[at >> 6] & bit) twice_[at >> 6] |= bit;
            once_[at >> 6] |= bit;
        }
    }

    std::vector<int32_t> mayComeTwice() const {
        std::vector<int32_t> candidates;
        for (const int32_t* f = first_; f != end_; ++f) {
            const uint32_t at = keys_[*f] >> shift_;
            if (twice_[at >> 6] & (uint64_t{1} << (at & 63))) candidates.push_back(*f);
        }
        return candidates;
    }

    const uint32_t* keys_;
    const int32_t *first_, *end_;
    unsigned shift_ = 0;
    std::vector<uint64_t> once_, twice_;
};

// The copies, in face order. A face and its copy have the same vertex set, so the faces are split
// by it into shares that are searched apart, each in face order.
std::vector<int32_t> copyFacesOf(const MeshStore& s, int32_t faces, unsigned threads) {
    const unsigned shares = std::min(64u, std::bit_ceil(std::max(1u, threads)));
    const SharedFaces shared = shareFaces(s, faces, shares, threads);
    std::vector<std::vector<int32_t>> found(shares);
    ChunkWorkers::runEach(shares, threads, [&](std::size_t share, unsigned) {
        found[share] = Share(shared, static_cast<unsigned>(share), shares).copies(s);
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
