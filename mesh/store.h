#pragma once
// The in-memory mesh: flat arrays, 1-based like the OBJ file (position 0 of every element list
// is a placeholder), faces and triangles as small records pointing into one corner array.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mesh/material_library.h"
#include "mesh/names.h"

namespace marlquin {

struct PointRecord {
    double X = 0, Y = 0, Z = 0;
};

struct UVRecord {
    double U = 0, V = 0;
};

// One corner of a face: indices into Vertices, UVs and Normals; 0 means "none".
struct Corner {
    int32_t vertex = 0;
    int32_t uv = 0;
    int32_t normal = 0;
};

struct FaceRecord {
    int32_t firstCorner = 0;  // position of corner 1 in MeshStore::Corners
    int16_t NumVertices = 0;
    int16_t MaterialIndex = 0;
    int16_t GroupIndex = 0;
};

// A triangle names three entries of MeshStore::Corners. Once triangles exist, a face whose
// corners are edited moves them first (see MeshStore::editableCorners), so triangles never change.
struct TriangleRecord {
    int32_t corner[3] = {0, 0, 0};
    int16_t MaterialIndex = 0;
    int16_t GroupIndex = 0;
};

class MeshStore {
public:
    std::vector<PointRecord> Vertices{1};
    std::vector<PointRecord> Normals{1};
    std::vector<UVRecord> UVs{1};
    std::vector<FaceRecord> Faces{1};
    std::vector<Corner> Corners;
    std::vector<TriangleRecord> Triangles{1};
    NameList Materials;
    NameList Groups;
    // The text after "mtllib" on each such line of the file read, in file order.
    std::vector<std::string> MaterialLibraries;
    // What those libraries define, read after the file (mesh/materials.h).
    MaterialLibrary Library;
    double BoundsMaxX = 0, BoundsMaxY = 0, BoundsMaxZ = 0;
    double BoundsMinX = 0, BoundsMinY = 0, BoundsMinZ = 0;
    // Faces 1 to this count have triangles made from their corners.
    int32_t trianglesMadeUpToFace = 0;

    int32_t VertexCount() const { return count(Vertices); }
    int32_t NormalCount() const { return count(Normals); }
    int32_t UVCount() const { return count(UVs); }
    int32_t FaceCount() const { return count(Faces); }
    int32_t TriangleCount() const { return count(Triangles); }
    int16_t MaterialCount() const { return Materials.count(); }
    int16_t GroupCount() const { return Groups.count(); }

    const Corner* corners(const FaceRecord& face) const { return Corners.data() + face.firstCorner; }
    const Corner& corner(const TriangleRecord& triangle, int k) const { return Corners[triangle.corner[k]]; }
    // The corners of face f, moved to the end of Corners first when triangles share them.
    Corner* editableCorners(int32_t f);

    // Appends an element, failing with an overflow past 2147483647 elements.
    void addVertex(const PointRecord& vertex);
    // Widens the bounding box, as each vertex stored does, to hold the vertex.
    void widenBounds(const PointRecord& vertex);
    void addNormal(const PointRecord& normal) { append(Normals, normal, "the normal count"); }
    void addUV(const UVRecord& uv) { append(UVs, uv, "the texture coordinate count"); }

private:
    template <class T>
    static int32_t count(const std::vector<T>& list) { return static_cast<int32_t>(list.size() - 1); }
    template <class T>
    static void append(std::vector<T>& list, const T& element, const char* what);
};

// Tells the system that the bytes will be filled soon and had best come in huge pages: on some
// machines touching fresh memory a small page at a time costs more than reading the file.
void adviseLargePages(const void* data, std::size_t bytes);

// Makes room for capacity elements in a list that may be large, in huge pages where it is.
template <class T>
void reserveLarge(std::vector<T>& list, std::size_t capacity) {
    if (capacity <= list.capacity()) return;
    list.reserve(capacity);
    adviseLargePages(list.data(), list.capacity() * sizeof(T));
}

// A list to be grown to a size, its new elements zero: the room made, and the growth itself.
struct ListGrowth {
    std::function<std::span<char>()> makeRoom;  // the fresh memory the new elements take
    std::function<void()> grow;
};
template <class T>
ListGrowth growthOf(std::vector<T>& list, std::size_t size) {
    return {[&list, size]() -> std::span<char> {
                const std::size_t before = list.size();
                reserveLarge(list, size);
                char* data = reinterpret_cast<char*>(list.data());
                return {data + before * sizeof(T), data + std::max(size, before) * sizeof(T)};
            },
            [&list, size] { list.resize(size); }};
}

// Grows the lists on several threads: their fresh memory is first touched a slice a thread, then
// each list is filled on a thread of its own. With serve, the calling thread serves events meanwhile.
void growLists(std::span<const ListGrowth> lists, unsigned threads, const std::function<void()>& serve);


}  // namespace marlquin
