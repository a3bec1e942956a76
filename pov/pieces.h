#pragma once
// Pieces that several writers share: the bound declarations, vectors, the uvPOV triangle, and the
// checks a mesh passes before its include file is created, so that a mesh POV-Ray would refuse
// leaves no half-written file behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/error.h"
#include "mesh/job.h"
#include "mesh/store.h"
#include "pov/output.h"

namespace marlquin {

// The six "#declare Marlquin..." lines of the bounding box, in POV-Ray's axes.
void writeBoundsDeclarations(LineBuffer& out, const MeshStore& store);

// Where the scenes aim their cameras: the middle of the bounding box, in POV-Ray's axes, and the
// box's largest extent.
struct BoxCentre {
    double x, y, z;
    double largestExtent;
};
BoxCentre boxCentreOf(const MeshStore& store);

// "<X,Y,-Z>": a position or normal in POV-Ray's left-handed axes.
inline constexpr std::size_t kPointChars = 3 * kMaxNumberChars + 4;
char* putPoint(char* at, const PointRecord& point, const std::string& path);
inline void putPoint(LineBuffer& out, const PointRecord& point) {
    out.used(putPoint(out.room(kPointChars), point, out.path()));
}
// "<U,V>"
inline constexpr std::size_t kUVChars = 2 * kMaxNumberChars + 3;
char* putUV(char* at, const UVRecord& uv, const std::string& path);
inline void putUV(LineBuffer& out, const UVRecord& uv) { out.used(putUV(out.room(kUVChars), uv, out.path())); }

inline bool allHaveNormals(const Corner& a, const Corner& b, const Corner& c) {
    return a.normal != 0 && b.normal != 0 && c.normal != 0;
}
inline bool allHaveUVs(const Corner& a, const Corner& b, const Corner& c) { return a.uv != 0 && b.uv != 0 && c.uv != 0; }

// The texts of a store's positions, normals and texture coordinates, kept a while for the corners
// after that name them again: triangles mostly share their corners with the triangles just
// before, so each text is formatted once and copied after. Each thread keeps its own; a writer
// takes a new owner (newCornerTextsOwner) for each file, so that no text outlives its store.
class CornerTexts {
public:
    static CornerTexts& ofThisThread(uint64_t owner);

    void putVertex(LineBuffer& out, const MeshStore& store, int32_t vertex) { putPointOf(vertices_, out, store.Vertices, vertex); }
    void putNormal(LineBuffer& out, const MeshStore& store, int32_t normal) { putPointOf(normals_, out, store.Normals, normal); }
    void putUV(LineBuffer& out, const MeshStore& store, int32_t uv);

private:
    static constexpr std::size_t kSlots = 4096;  // each element in the slot its index picks
    struct Slot {
        int32_t element = -1;
        uint8_t length = 0;
        char text[59];
    };
    using Slots = Slot[kSlots];

    void putPointOf(Slots& slots, LineBuffer& out, const std::vector<PointRecord>& points, int32_t index);
    static void keep(Slot& slot, int32_t element, const char* text, const char* end);

    uint64_t owner_ = 0;
    Slots vertices_, normals_, uvs_;
};
uint64_t newCornerTextsOwner();

// One line: "smooth_triangle{" with the positions and normals when the corners name their normals
// and none of them is the zero vector, else "triangle{" with the positions; then the corners'
// "uv_vectors" when uvTail is asked for and every corner has a texture coordinate; then "}".
void writeUvPovTriangle(LineBuffer& out, const MeshStore& store, CornerTexts& texts, const Corner& a, const Corner& b,
                        const Corner& c, bool normalsNamed, bool uvTail);

// Fails unless the corner names an existing vertex, and a normal and a texture coordinate that
// exist or are 0 ("none"). The error names the owner, e.g. "triangle 7".
void checkCorner(const MeshStore& store, const Corner& corner, std::string_view owner, int32_t ownerNumber);
void checkCornerVertex(const MeshStore& store, const Corner& corner, std::string_view owner, int32_t ownerNumber);
// Whether every corner of every triangle names a normal, and a texture coordinate, and whether
// any corner names a normal.
struct CornerCoverage {
    bool allNormals = true;
    bool allUVs = true;
    bool anyNormals = false;
};
// Fails on the first triangle (in order) with a corner that names what is not there; threads: as
// for threadsFor.
CornerCoverage checkTriangleCorners(const MeshStore& store, unsigned threads = 1);

// Runs checks of the mesh; their errors name the file the mesh was read from, when there is one.
template <class Checks>
auto checkingMeshOf(Job& job, const Checks& checks) {
    try {
        return checks();
    } catch (const ConversionError& error) {
        if (job.run.SourceFile.empty()) throw;
        fail(job.run.SourceFile + ": " + error.description());
    }
}

// A mesh include needs faces, and POV-Ray refuses a mesh without triangles.
void requireFaces(const MeshStore& store);
[[noreturn]] void failNoTriangles();
inline void requireTriangles(const MeshStore& store) {
    if (store.TriangleCount() == 0) failNoTriangles();
}

}  // namespace marlquin
