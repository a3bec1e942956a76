/*
 * Memory handling and checked growth for the mesh arrays. Large lists get their room first, have
 * its pages touched in slices on several threads, and are then filled. Single elements go through
 * a checked append, and a face's corners are moved before editing once triangles refer to them.
 */
#include "mesh/store.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "run/checked.h"
#include "run/chunk_workers.h"

namespace marlquin {

void adviseLargePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t kWorthAdvising = std::size_t{4} << 20;
    constexpr uintptr_t kPage = 4096;
    if (bytes < kWorthAdvising) return;
    // madvise needs a page-aligned start. Rounding inwards keeps to whole pages of the block:
    // bytes 4100 to 12300 become 8192 to 12288.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // only advice: failing costs nothing
#else
    (void)data;
    (void)bytes;
#endif
}

// Has the system back the memory with pages now, as writing it would; failing costs nothing.
void touchMemory(std::span<char> memory) {
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(memory.data()) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(memory.data() + memory.size())) & ~(kPage - 1);
    // A slice inside one page, say bytes 100 to 200, gives first 4096 and last 0; the unsigned
    // difference would wrap to a huge length.
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
#endif
}

void growLists(std::span<const ListGrowth> lists, unsigned threads, const std::function<void()>& serve) {
    constexpr std::size_t kSlice = std::size_t{4} << 20;
    std::vector<std::span<char>> slices;
    // makeRoom reserves here, on the calling thread. 10 MiB of fresh memory gives slices of 4, 4
    // and 2 MiB.
    for (const ListGrowth& list : lists)
        for (std::span<char> fresh = list.makeRoom(); !fresh.empty(); fresh = fresh.subspan(std::min(kSlice, fresh.size())))
            slices.push_back(fresh.first(std::min(kSlice, fresh.size())));
    ChunkWorkers::runEach(slices.size(), threads, [&](std::size_t k, unsigned) { touchMemory(slices[k]); }, serve);
    // The room is already reserved, so resizing moves no list and finds most pages present.
    ChunkWorkers::runEach(lists.size(), threads, [&](std::size_t k, unsigned) { lists[k].grow(); }, serve);
}

template <class T>
void MeshStore::append(std::vector<T>& list, const T& element, const char* what) {
    // The size counts the placeholder, so the last element accepted gets index 2147483647, the
    // largest an int32_t holds.
    if (list.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) failOverflow(what);
    list.push_back(element);
}

void MeshStore::addVertex(const PointRecord& v) {
    append(Vertices, v, "the vertex count");
    widenBounds(v);
}

void MeshStore::widenBounds(const PointRecord& v) {
    // A NaN coordinate fails both comparisons and leaves the bounds alone.
    if (BoundsMaxX < v.X) BoundsMaxX = v.X;
    if (BoundsMinX > v.X) BoundsMinX = v.X;
    if (BoundsMaxY < v.Y) BoundsMaxY = v.Y;
    if (BoundsMinY > v.Y) BoundsMinY = v.Y;
    if (BoundsMaxZ < v.Z) BoundsMaxZ = v.Z;
    if (BoundsMinZ > v.Z) BoundsMinZ = v.Z;
}

Corner* MeshStore::editableCorners(int32_t f) {
    FaceRecord& face = Faces[f];
    // Triangles hold positions in Corners, so editing in place would change them too. Later faces
    // have no triangles yet and keep their place.
    if (f <= trianglesMadeUpToFace) {
        auto first = static_cast<std::size_t>(face.firstCorner);
        std::size_t moved = Corners.size();
        // Keeps every position of the moved corners within int32_t.
        if (moved > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - face.NumVertices)
            failOverflow("the corner count");
        Corners.insert(Corners.end(), Corners.begin() + static_cast<std::ptrdiff_t>(first),
                       Corners.begin() + static_cast<std::ptrdiff_t>(first + face.NumVertices));
        face.firstCorner = static_cast<int32_t>(moved);
    }
    // Valid only until Corners next grows, which another call here may cause.
    return Corners.data() + face.firstCorner;
}

// The header's inline addNormal and addUV call append, whose body is only here; other files could
// not link without these instantiations.
template void MeshStore::append(std::vector<PointRecord>&, const PointRecord&, const char*);
template void MeshStore::append(std::vector<UVRecord>&, const UVRecord&, const char*);

}  // namespace marlquin
