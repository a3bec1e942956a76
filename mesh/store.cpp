#include "mesh/store.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "run/checked.h"
#include "run/chunk_workers.h"
#include "mesh/job.h"

namespace marlquin {

namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

void adviseLargePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t kWorthAdvising = std::size_t{4} << 20;
    constexpr uintptr_t kPage = 4096;
    if (bytes < kWorthAdvising) return;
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
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
#endif
}

void growLists(std::span<const ListGrowth> lists, unsigned threads, const std::function<void()>& serve) {
    constexpr std::size_t kSlice = std::size_t{4} << 20;
    std::vector<std::span<char>> slices;
    for (const ListGrowth& list : lists)
        for (std::span<char> fresh = list.makeRoom(); !fresh.empty(); fresh = fresh.subspan(std::min(kSlice, fresh.size())))
            slices.push_back(fresh.first(std::min(kSlice, fresh.size())));
    ChunkWorkers::runEach(slices.size(), threads, [&](std::size_t k, unsigned) { touchMemory(slices[k]); }, serve);
    ChunkWorkers::runEach(lists.size(), threads, [&](std::size_t k, unsigned) { lists[k].grow(); }, serve);
}

std::string asciiFolded(std::string_view text) {
    std::string key(text);
    for (char& c : key) c = foldAscii(c);
    return key;
}

bool asciiEqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

void NameList::clear() {
    names_.assign(1, std::string());
    positions_.clear();
}

int16_t NameList::add(std::string_view name) {
    auto [where, added] = positions_.try_emplace(asciiFolded(name), int16_t{0});
    if (!added) return where->second;
    if (names_.size() > static_cast<std::size_t>(std::numeric_limits<int16_t>::max())) {
        positions_.erase(where);
        failOverflow("the number of distinct names");
    }
    names_.emplace_back(name);
    where->second = count();
    return where->second;
}

template <class T>
void MeshStore::append(std::vector<T>& list, const T& element, const char* what) {
    if (list.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) failOverflow(what);
    list.push_back(element);
}

void MeshStore::addVertex(const PointRecord& v) {
    append(Vertices, v, "the vertex count");
    widenBounds(v);
}

void MeshStore::widenBounds(const PointRecord& v) {
    if (BoundsMaxX < v.X) BoundsMaxX = v.X;
    if (BoundsMinX > v.X) BoundsMinX = v.X;
    if (BoundsMaxY < v.Y) BoundsMaxY = v.Y;
    if (BoundsMinY > v.Y) BoundsMinY = v.Y;
    if (BoundsMaxZ < v.Z) BoundsMaxZ = v.Z;
    if (BoundsMinZ > v.Z) BoundsMinZ = v.Z;
}

Corner* MeshStore::editableCorners(int32_t f) {
    FaceRecord& face = Faces[f];
    if (f <= trianglesMadeUpToFace) {
        auto first = static_cast<std::size_t>(face.firstCorner);
        std::size_t moved = Corners.size();
        if (moved > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - face.NumVertices)
            failOverflow("the corner count");
        Corners.insert(Corners.end(), Corners.begin() + static_cast<std::ptrdiff_t>(first),
                       Corners.begin() + static_cast<std::ptrdiff_t>(first + face.NumVertices));
        face.firstCorner = static_cast<int32_t>(moved);
    }
    return Corners.data() + face.firstCorner;
}

template void MeshStore::append(std::vector<PointRecord>&, const PointRecord&, const char*);
template void MeshStore::append(std::vector<UVRecord>&, const UVRecord&, const char*);

void InitialiseDataStore(Job& job) {
    job.run.CurrentProcedure = "in InitialiseDataStore";
    MeshStore& s = job.store;
    s.Vertices.assign(1, {});
    s.Normals.assign(1, {});
    s.UVs.assign(1, {});
    s.Faces.assign(1, {});
    s.Corners.clear();
    s.Triangles.assign(1, {});
    s.Materials.clear();
    s.Groups.clear();
    s.MaterialLibraries.clear();
    s.Library = {};
    s.trianglesMadeUpToFace = 0;
    s.BoundsMaxX = s.BoundsMaxY = s.BoundsMaxZ = 0;
    s.BoundsMinX = s.BoundsMinY = s.BoundsMinZ = 0;
}

int16_t AddMaterial(Job& job, std::string_view name) {
    job.run.CurrentProcedure = "in AddMaterial";
    return job.store.Materials.add(name);
}

int16_t AddGroup(Job& job, std::string_view name) {
    job.run.CurrentProcedure = "in AddGroup";
    return job.store.Groups.add(name);
}

bool HasNormals(Job& job, const FaceRecord& face) {
    job.run.CurrentProcedure = "in HasNormals";
    const Corner* corners = job.store.corners(face);
    for (int k = 0; k < face.NumVertices; ++k)
        if (corners[k].normal == 0) return false;
    return true;
}

bool HasNormals(Job& job, const TriangleRecord& triangle) {
    job.run.CurrentProcedure = "in HasNormals";
    const MeshStore& s = job.store;
    return s.corner(triangle, 0).normal != 0 && s.corner(triangle, 1).normal != 0 && s.corner(triangle, 2).normal != 0;
}

}  // namespace marlquin
