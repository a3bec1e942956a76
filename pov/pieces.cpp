/*
 * Formats the parts of POV-Ray text that several writers put together, and checks the mesh those
 * parts are read from. The checks have to come first, because the formatting functions index the
 * store's vectors with a corner's numbers as they stand. A writer then takes an owner number, gets
 * its thread's CornerTexts with it, and passes that to writeUvPovTriangle for each triangle.
 * Elements count from 1, and 0 stands for a normal or texture coordinate that a corner does not
 * name. Z changes sign on the way out, in vectors and bounds alike.
 */
#include "pov/pieces.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "numbers/to_text.h"
#include "run/chunk_workers.h"
#include "run/error.h"

namespace marlquin {

namespace {

bool isZeroVector(const PointRecord& p) { return p.X == 0 && p.Y == 0 && p.Z == 0; }

void putPositionAndNormal(LineBuffer& out, const MeshStore& store, CornerTexts& texts, const Corner& corner) {
    texts.putVertex(out, store, corner.vertex);
    out.put(' ');
    texts.putNormal(out, store, corner.normal);
}

// Leaves the brace open, as putFlatCorners does: putUVTail or writeUvPovTriangle closes it.
void putSmoothCorners(LineBuffer& out, const MeshStore& store, CornerTexts& texts, const Corner& a, const Corner& b,
                      const Corner& c) {
    out.put("smooth_triangle{");
    putPositionAndNormal(out, store, texts, a);
    out.put(',');
    putPositionAndNormal(out, store, texts, b);
    out.put(',');
    putPositionAndNormal(out, store, texts, c);
}

void putFlatCorners(LineBuffer& out, const MeshStore& store, CornerTexts& texts, const Corner& a, const Corner& b,
                    const Corner& c) {
    out.put("triangle{");
    texts.putVertex(out, store, a.vertex);
    out.put(',');
    texts.putVertex(out, store, b.vertex);
    out.put(',');
    texts.putVertex(out, store, c.vertex);
}

void putUVTail(LineBuffer& out, const MeshStore& store, CornerTexts& texts, const Corner& a, const Corner& b,
               const Corner& c) {
    out.put("uv_vectors ");
    texts.putUV(out, store, a.uv);
    out.put(',');
    texts.putUV(out, store, b.uv);
    out.put(',');
    texts.putUV(out, store, c.uv);
    out.put('}');
}

// Builds, for example, "triangle 7 names vertex 12, outside the valid range 1 to 8"; an empty list
// gets its own wording, since "1 to 0" would be no range.
[[noreturn]] void failIndex(int32_t index, int32_t count, const char* kind, const char* kinds, std::string_view owner,
                            int32_t ownerNumber) {
    std::string description = std::string(owner) + " " + std::to_string(ownerNumber) + " names " + kind + " " +
                              std::to_string(index);
    if (count == 0)
        description += ", but the mesh has no " + std::string(kinds);
    else
        description += ", outside the valid range 1 to " + std::to_string(count);
    fail(description);
}

bool inRange(int32_t index, int32_t count) { return index >= 1 && index <= count; }

}  // namespace

// With X from 4 to 10, dx is 6 and the middle 10 - 3 = 7. With Z from 2 to 8 the middle is -5, as
// the axis is turned round; the extents do not depend on that sign.
BoxCentre boxCentreOf(const MeshStore& s) {
    const double dx = s.BoundsMaxX - s.BoundsMinX;
    const double dy = s.BoundsMaxY - s.BoundsMinY;
    const double dz = s.BoundsMaxZ - s.BoundsMinZ;
    double largest = dz;
    if (dx > largest) largest = dx;
    if (dy > largest) largest = dy;
    return {s.BoundsMaxX - dx / 2, s.BoundsMaxY - dy / 2, -(s.BoundsMaxZ + s.BoundsMinZ) / 2, largest};
}

void writeBoundsDeclarations(LineBuffer& out, const MeshStore& s) {
    out.line("#declare MarlquinmaxX = ", Signed{s.BoundsMaxX}, ";");
    out.line("#declare MarlquinminX = ", Signed{s.BoundsMinX}, ";");
    out.line("#declare MarlquinmaxY = ", Signed{s.BoundsMaxY}, ";");
    out.line("#declare MarlquinminY = ", Signed{s.BoundsMinY}, ";");
    // Negating Z swaps its ends: stored bounds 2 to 8 become -8 to -2, so the maximum comes from
    // BoundsMinZ.
    out.line("#declare MarlquinmaxZ = ", Signed{-s.BoundsMinZ}, ";");
    out.line("#declare MarlquinminZ = ", Signed{-s.BoundsMaxZ}, ";");
}

// The caller has made room for kPointChars: three numbers of at most kMaxNumberChars each, and
// four characters for the brackets and commas.
char* putPoint(char* at, const PointRecord& point, const std::string& path) {
    return putItems(at, path, '<', Bare{point.X}, ',', Bare{point.Y}, ',', Bare{-point.Z}, '>');
}

char* putUV(char* at, const UVRecord& uv, const std::string& path) {
    return putItems(at, path, '<', Bare{uv.U}, ',', Bare{uv.V}, '>');
}

// The first number given is 1, so none equals the 0 a fresh CornerTexts starts with. The counter
// is atomic, so writers on different threads get different numbers.
uint64_t newCornerTextsOwner() {
    static std::atomic<uint64_t> owners{0};
    return ++owners;
}

// The texts returned belong to the owner last asked for on this thread. A reference kept from an
// earlier owner points to the same object, so two files written in turn on one thread must each
// call this again at every switch.
CornerTexts& CornerTexts::ofThisThread(uint64_t owner) {
    thread_local std::unique_ptr<CornerTexts> texts;
    if (!texts) texts = std::make_unique<CornerTexts>();
    if (texts->owner_ != owner) {
        // Clearing the element numbers is enough, since a slot's text and length are read only
        // when its element matches.
        for (Slots* slots : {&texts->vertices_, &texts->normals_, &texts->uvs_})
            for (Slot& slot : *slots) slot.element = -1;
        texts->owner_ = owner;
    }
    return *texts;
}

void CornerTexts::keep(Slot& slot, int32_t element, const char* text, const char* end) {
    const auto length = static_cast<std::size_t>(end - text);
    // The text array holds 59 characters, so a text of 59 is kept and one of 60 is not. The check
    // also makes the length fit its uint8_t.
    if (length > sizeof slot.text) return;  // such a text is made each time
    std::copy(text, end, slot.text);
    slot.length = static_cast<uint8_t>(length);
    slot.element = element;
}

void CornerTexts::putPointOf(Slots& slots, LineBuffer& out, const std::vector<PointRecord>& points, int32_t index) {
    // Elements 5 and 4101 share slot 5, and the later one replaces the earlier. The slot stores
    // the full index, so a clash costs a new formatting but never gives the wrong text.
    Slot& slot = slots[static_cast<std::size_t>(index) % kSlots];
    if (slot.element == index) return out.put(std::string_view(slot.text, slot.length));
    char* text = out.room(kPointChars);
    char* end = putPoint(text, points[index], out.path());
    out.used(end);
    // The text is copied from the line buffer itself, so this must come before anything else is
    // put there: a later put may flush or move the buffer.
    keep(slot, index, text, end);
}

void CornerTexts::putUV(LineBuffer& out, const MeshStore& store, int32_t uv) {
    Slot& slot = uvs_[static_cast<std::size_t>(uv) % kSlots];
    if (slot.element == uv) return out.put(std::string_view(slot.text, slot.length));
    char* text = out.room(kUVChars);
    // Qualified because the member of the same name hides the free function inside this class.
    char* end = marlquin::putUV(text, store.UVs[uv], out.path());
    out.used(end);
    keep(slot, uv, text, end);
}

void writeUvPovTriangle(LineBuffer& out, const MeshStore& store, CornerTexts& texts, const Corner& a, const Corner& b,
                        const Corner& c, bool normalsNamed, bool uvTail) {
    // The normals are looked up only when normalsNamed is true, so the caller may set it only if
    // all three corners name one. A single zero normal makes the whole triangle flat.
    bool smooth = normalsNamed && !isZeroVector(store.Normals[a.normal]) && !isZeroVector(store.Normals[b.normal]) &&
                  !isZeroVector(store.Normals[c.normal]);
    if (smooth)
        putSmoothCorners(out, store, texts, a, b, c);
    else
        putFlatCorners(out, store, texts, a, b, c);
    if (uvTail && allHaveUVs(a, b, c))
        putUVTail(out, store, texts, a, b, c);
    else
        out.put('}');
    out.endLine();
}

void checkCornerVertex(const MeshStore& store, const Corner& corner, std::string_view owner, int32_t ownerNumber) {
    if (!inRange(corner.vertex, store.VertexCount()))
        failIndex(corner.vertex, store.VertexCount(), "vertex", "vertices", owner, ownerNumber);
}

// A vertex is required, so 0 fails there, while 0 passes for a normal or a texture coordinate.
void checkCorner(const MeshStore& store, const Corner& corner, std::string_view owner, int32_t ownerNumber) {
    checkCornerVertex(store, corner, owner, ownerNumber);
    if (corner.normal != 0 && !inRange(corner.normal, store.NormalCount()))
        failIndex(corner.normal, store.NormalCount(), "normal", "normals", owner, ownerNumber);
    if (corner.uv != 0 && !inRange(corner.uv, store.UVCount()))
        failIndex(corner.uv, store.UVCount(), "texture coordinate", "texture coordinates", owner, ownerNumber);
}

CornerCoverage checkTriangleCorners(const MeshStore& store, unsigned threads) {
    constexpr int32_t kPerChunk = 65536;
    const int32_t triangles = store.TriangleCount();
    // Triangles are numbered from 1 up to and including the count, hence the extra part: 65536
    // triangles make two chunks, 1 to 65535 and then 65536 alone. Without triangles the one chunk
    // has nothing to loop over, and the coverage keeps its starting values.
    std::vector<CornerCoverage> parts(static_cast<std::size_t>(triangles / kPerChunk) + 1);
    // The chunks' failures come back in chunk order: the error names the first bad triangle.
    ChunkWorkers::runEach(parts.size(), threadsFor(threads), [&](std::size_t chunk, unsigned) {
        CornerCoverage coverage;  // here, not in parts: chunks side by side would share cache lines
        const int32_t first = std::max<int32_t>(1, static_cast<int32_t>(chunk) * kPerChunk);
        const int32_t last = std::min<int32_t>(triangles, static_cast<int32_t>(chunk + 1) * kPerChunk - 1);
        for (int32_t t = first; t <= last; ++t)
            for (int k = 0; k < 3; ++k) {
                const Corner& corner = store.corner(store.Triangles[t], k);
                checkCorner(store, corner, "triangle", t);
                // Each flag can change only one way from its starting value, so the parts can be
                // merged below with the same operators.
                coverage.allNormals &= corner.normal != 0;
                coverage.allUVs &= corner.uv != 0;
                coverage.anyNormals |= corner.normal != 0;
            }
        parts[chunk] = coverage;
    });
    CornerCoverage coverage;
    for (const CornerCoverage& part : parts) {
        coverage.allNormals &= part.allNormals;
        coverage.allUVs &= part.allUVs;
        coverage.anyNormals |= part.anyNormals;
    }
    return coverage;
}

void requireFaces(const MeshStore& store) {
    if (store.FaceCount() != 0) return;
    const int32_t points = store.VertexCount();
    // Worded without a file name, which checkingMeshOf puts in front when the check runs through
    // it.
    fail("no faces to write (it holds " + groupedCount(points) + (points == 1 ? " point" : " points") + " and no faces)");
}

void failNoTriangles() { fail("no triangles to write"); }

}  // namespace marlquin
