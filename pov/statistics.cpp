/*
 * Turns measurements of a mesh into POV-Ray comments and #declare lines. The triangle count and
 * area are summed first, in a WrittenTriangles, and passed in finished, so they can be written
 * ahead of the mesh itself. The other counts are read from the store, and the extents come from a
 * box that the caller supplies or that is worked out here from the store.
 */
#include "pov/statistics.h"

#include <cmath>

#include "pov/conventions.h"

namespace marlquin {

namespace {

void declareNumber(LineBuffer& out, std::string_view name, int32_t value) { out.line("#declare ", name, " = ", Bare{value}, ";"); }

void declareVector(LineBuffer& out, std::string_view name, const Vector3& v) {
    out.line("#declare ", name, " = <", Signed{v.x}, ",", Signed{v.y}, ",", Signed{v.z}, ">;");
}

}  // namespace

void writeExtents(LineBuffer& out, const ModelIdentifiers& names, const ModelBox& box) {
    declareVector(out, names.low, box.low);
    declareVector(out, names.high, box.high);
    declareVector(out, names.centre,
                  {(box.low.x + box.high.x) / 2, (box.low.y + box.high.y) / 2, (box.low.z + box.high.z) / 2});
}

// Half the length of the cross product of the edges from a to b and from a to c. Corners (0,0,0),
// (3,0,0) and (0,4,0) give (0,0,12), so 6 is added. Corner order and the sign of z do not change
// the result. A triangle with no area still counts. The indices are used unchecked, so they must
// be valid.
void WrittenTriangles::add(const MeshStore& s, int32_t a, int32_t b, int32_t c) {
    const PointRecord& p = s.Vertices[a];
    const PointRecord& q = s.Vertices[b];
    const PointRecord& r = s.Vertices[c];
    const double ux = q.X - p.X, uy = q.Y - p.Y, uz = q.Z - p.Z;
    const double vx = r.X - p.X, vy = r.Y - p.Y, vz = r.Z - p.Z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    area += std::sqrt(cx * cx + cy * cy + cz * cz) / 2;
    ++count;
}

void WrittenTriangles::add(const MeshStore& s, const TriangleRecord& triangle) {
    add(s, s.corner(triangle, 0).vertex, s.corner(triangle, 1).vertex, s.corner(triangle, 2).vertex);
}

WrittenTriangles trianglesOfStore(const MeshStore& s) {
    WrittenTriangles written;
    // Triangles are numbered from 1, so the last index is the count itself.
    for (int32_t t = 1; t <= s.TriangleCount(); ++t) written.add(s, s.Triangles[t]);
    return written;
}

void writeMeshStatistics(LineBuffer& out, const MeshStore& s, const ModelIdentifiers& names, const ModelBox& box,
                         const WrittenTriangles& written) {
    out.line("// The statistics of ", names.model, ": the counts of the OBJ file as read, but for the triangles: the ",
             Bare{written.count}, " this");
    out.line("// file writes. The extents of the vertices they use, in POV-Ray's axes (the OBJ file's z negated), and");
    out.line("// the surface area: the sum of the triangles' areas, in the model's units.");
    declareNumber(out, names.vertices, s.VertexCount());
    declareNumber(out, names.normals, s.NormalCount());
    declareNumber(out, names.uvs, s.UVCount());
    declareNumber(out, names.faces, s.FaceCount());
    // Taken from the triangles passed in, not from the store's list, because the uvPOV writer fans
    // faces directly.
    declareNumber(out, names.triangles, written.count);
    declareNumber(out, names.groups, s.GroupCount());
    declareNumber(out, names.materials, s.MaterialCount());
    writeExtents(out, names, box);
    // A box from -1 to 3 along an axis gives 4; a flat model gives 0 on one.
    declareVector(out, names.size, {box.high.x - box.low.x, box.high.y - box.low.y, box.high.z - box.low.z});
    out.line("#declare ", names.area, " = ", Bare{written.area}, ";");
}

void writeStoreStatistics(Job& job, LineBuffer& out, const std::string& outputBase, const WrittenTriangles& written) {
    const ModelIdentifiers names = modelIdentifiersOf(job, modelIdentifierOf(job.run, outputBase));
    writeMeshStatistics(out, job.store, names, usedBoxOf(job.store, job.run.ThreadsPerFile), written);
}

}  // namespace marlquin
