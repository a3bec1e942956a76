// The mesh include as one mesh2 object: the vertex, normal and texture coordinate lists, a texture
// list with one texture per material, and the triangles' index lists, all 0-based. Two dialects:
// MegaPOV 0.5's, and POV-Ray 3.7's, which has no version line, refuses an index of -1 (see
// Pov37Mesh for what it holds instead), and whose vertices are written from near the model's
// middle, the mesh translated back into place (see meshOffsetOf).
#include "pov/threaded_writers.h"

#include <optional>

#include "run/checked.h"
#include "mesh/job.h"
#include "pov/dialects.h"
#include "pov/list_writer.h"
#include "pov/model_include.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/framing.h"
#include "pov/pieces.h"
#include "pov/pov37_mesh.h"
#include "pov/statistics.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

// What the run state shows while a file is written: the procedure and the action.
struct DialectTexts {
    std::string_view procedure;
    std::string_view action;
};

// The views point at string literals, so they outlive the call and may be kept in the run state.
DialectTexts textsOf(Mesh2Dialect dialect) {
    if (dialect == Mesh2Dialect::MegaPov05) return {"in WriteuvPOVMesh2", "Writing to POV mesh2 .INC file"};
    return {"in WritePOV37Mesh2", "Writing to POV-Ray 3.7 mesh2 .INC file"};
}

// Which of the lists that may be left out the file holds.
struct OptionalLists {
    // Everything is on by default, so that a default OptionalLists gives the largest total;
    // WriteMesh2With uses that for its first check.
    bool normalVectors = true;
    bool uvVectors = true;
    bool normalIndices = true;
    bool uvIndices = true;
};

// The vector lists are left out when empty, but both index lists are written regardless; a corner
// without a normal or texture coordinate then holds -1.
OptionalLists megaPovLists(const MeshStore& s) { return {s.NormalCount() > 0, s.UVCount() > 0, true, true}; }

// Every entry of the lists written counts towards the progress reports.
int32_t mesh2ProgressTotal(const MeshStore& s, const OptionalLists& lists) {
    const char* what = "the number of mesh2 elements";
    // The total must match what the lists report. With 8 vertices, 1 material, 12 triangles, 6
    // normals and 4 texture coordinates, all lists on, it is 8 + 1 + 12 + 6 + 4 + 12 + 12 = 55.
    int32_t total = checkedAdd<int32_t>(s.VertexCount(), s.MaterialCount(), what);
    total = checkedAdd<int32_t>(total, s.TriangleCount(), what);
    if (lists.normalVectors) total = checkedAdd<int32_t>(total, s.NormalCount(), what);
    if (lists.uvVectors) total = checkedAdd<int32_t>(total, s.UVCount(), what);
    if (lists.normalIndices) total = checkedAdd<int32_t>(total, s.TriangleCount(), what);
    if (lists.uvIndices) total = checkedAdd<int32_t>(total, s.TriangleCount(), what);
    return total;
}

// "name{", the count, one line per entry with "," after all but the last, "}". putEntry(at, i)
// writes entry i at `at`, where it has room for maxEntryChars characters.
template <class PutEntry>
void writeList(OutputFile& out, ListWriter& lists, std::string_view name, int32_t count, std::size_t maxEntryChars,
               const PutEntry& putEntry) {
    out.line(name, "{");
    out.line(Bare{count}, ",");
    // The lambda may run on several worker threads at once, so putEntry may only read what the
    // entries share. Capturing by reference is fine, as write() returns or throws only when no
    // worker is still formatting.
    lists.write(count, [&](LineBuffer& text, int32_t i) {
        // The 3 extra characters are for the comma and the two of the line end. A putEntry that
        // writes more than maxEntryChars would run past the room asked for.
        char* at = putEntry(text.room(maxEntryChars + 3), i);
        if (i < count) *at++ = ',';
        *at++ = '\r';
        *at++ = '\n';
        // Tells the buffer where the entry ends, since entries are usually shorter than the room
        // taken.
        text.used(at);
    });
    out.line("}");
}

// offset: subtracted from every vertex, in POV-Ray's axes.
void writeVertexVectors(OutputFile& out, ListWriter& lists, const MeshStore& s, const Vector3& offset = {}, double unit = 1) {
    if (unit != 1) {
        // Offset first, then unit; writePov37End undoes them in reverse. With offset 5 and unit
        // 100, an x of 205 is written as 2, and 2 * 100 + 5 gives 205 again.
        const double perUnit = 1 / unit;
        writeList(out, lists, "vertex_vectors", s.VertexCount(), kPointChars + 1, [&](char* at, int32_t i) {
            const PointRecord& v = s.Vertices[i];
            return putItems(at, out.path(), '<', Signed{(v.X - offset.x) * perUnit}, ',', Bare{(v.Y - offset.y) * perUnit}, ',',
                            Bare{(-v.Z - offset.z) * perUnit}, '>');
        });
        return;
    }
    writeList(out, lists, "vertex_vectors", s.VertexCount(), kPointChars + 1, [&](char* at, int32_t i) {
        // The store's z runs opposite to POV-Ray's, so it is negated before the offset, already in
        // POV-Ray's axes, is taken off: a stored z of 3 with an offset of -2 gives -3 + 2 = -1.
        const PointRecord& v = s.Vertices[i];
        return putItems(at, out.path(), '<', Signed{v.X - offset.x}, ',', Bare{v.Y - offset.y}, ',', Bare{-v.Z - offset.z}, '>');
    });
}

// Writes the stored normals in store order, used or not, so that a stored index minus 1 is the
// position in this list.
void writeNormalVectors(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "normal_vectors", s.NormalCount(), kPointChars,
              [&](char* at, int32_t i) { return putPoint(at, s.Normals[i], out.path()); });
}

// Keeps store order for the same reason as the normals.
void writeUVVectors(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "uv_vectors", s.UVCount(), kUVChars,
              [&](char* at, int32_t i) { return putUV(at, s.UVs[i], out.path()); });
}

// Position 0 is the base texture, for triangles without a material; position k is material k's.
template <class Identifier>
void writeTextureList(Job& job, OutputFile& out, ProgressPacer& progress, const Identifier& identifier) {
    const int16_t count = job.store.MaterialCount();
    out.line("texture_list{");
    // One more than the materials, for the base texture. It is written without an itemDone,
    // because the progress totals count the materials alone.
    out.line(Bare{count + 1}, ",");
    out.line("texture{", identifier(int16_t{0}), "}", count > 0 ? "," : "");
    // An int counter, since an int16_t one could not step past a count of 32767.
    for (int m = 1; m <= count; ++m) {
        out.line("texture{", identifier(static_cast<int16_t>(m)), "}", m < count ? "," : "");
        progress.itemDone();
    }
    out.line("}");
}

// Three numbers and the four signs "<", ",", "," and ">".
constexpr std::size_t kIndexTripleChars = 3 * kMaxNumberChars + 4;

// "<i,j,k>" from a corner index of each corner of the triangle (the stored index minus 1, so
// none is -1).
template <class CornerIndex>
char* putIndexTriple(char* at, const MeshStore& s, const TriangleRecord& triangle, CornerIndex index,
                     const std::string& path) {
    return putItems(at, path, '<', Bare{index(s.corner(triangle, 0)) - 1}, ',', Bare{index(s.corner(triangle, 1)) - 1},
                    ',', Bare{index(s.corner(triangle, 2)) - 1}, '>');
}

// An entry reads "<i,j,k>,m". The material index m needs no minus 1: position 0 of the texture
// list is the base texture, so material m stands at position m.
void writeFaceIndices(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "face_indices", s.TriangleCount(), kIndexTripleChars + 1 + kMaxNumberChars,
              [&](char* at, int32_t t) {
                  const TriangleRecord& triangle = s.Triangles[t];
                  at = putIndexTriple(at, s, triangle, [](const Corner& c) { return c.vertex; }, out.path());
                  return putItems(at, out.path(), ',', Bare{int32_t{triangle.MaterialIndex}});
              });
}

// One entry per triangle in the order of face_indices, since entry t of each index list describes
// the same triangle.
void writeNormalIndices(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "normal_indices", s.TriangleCount(), kIndexTripleChars, [&](char* at, int32_t t) {
        return putIndexTriple(at, s, s.Triangles[t], [](const Corner& c) { return c.normal; }, out.path());
    });
}

void writeUVIndices(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "uv_indices", s.TriangleCount(), kIndexTripleChars, [&](char* at, int32_t t) {
        return putIndexTriple(at, s, s.Triangles[t], [](const Corner& c) { return c.uv; }, out.path());
    });
}

// POV-Ray 3.7's lists, as the Pov37Mesh gives them.
int32_t pov37ProgressTotal(const MeshStore& s, const Pov37Mesh& mesh) {
    // Must add up exactly the lists that writePov37Lists writes, under the same hasNormals and
    // hasUVs conditions. With 8 vertices, 1 material, 12 triangles, 6 normals and no texture
    // coordinates it is 8 + 1 + 12 + (6 + 12) = 39.
    const char* what = "the number of mesh2 elements";
    int32_t total = checkedAdd<int32_t>(s.VertexCount(), s.MaterialCount(), what);
    total = checkedAdd<int32_t>(total, mesh.triangleCount(), what);
    if (mesh.hasNormals()) total = checkedAdd<int32_t>(total, checkedAdd<int32_t>(mesh.normalCount(), mesh.triangleCount(), what), what);
    if (mesh.hasUVs()) total = checkedAdd<int32_t>(total, checkedAdd<int32_t>(mesh.uvCount(), mesh.triangleCount(), what), what);
    return total;
}

// Unlike putIndexTriple it subtracts nothing: index(k) for corners 0 to 2 must already be a
// 0-based position.
template <class Index>
char* putTriple(char* at, const std::string& path, const Index& index) {
    return putItems(at, path, '<', Bare{index(0)}, ',', Bare{index(1)}, ',', Bare{index(2)}, '>');
}

// identifiers is indexed by material number with the base texture at 0, so it needs MaterialCount
// + 1 entries. offset and unit must be the ones later given to writePov37End, or the mesh lands in
// the wrong place or size.
void writePov37Lists(Job& job, OutputFile& out, ListWriter& lists, ProgressPacer& progress, const Pov37Mesh& mesh,
                     const Vector3& offset, double unit, const std::vector<std::string>& identifiers) {
    const MeshStore& s = job.store;
    const std::string& path = out.path();
    writeVertexVectors(out, lists, s, offset, unit);
    if (mesh.hasNormals())
        writeList(out, lists, "normal_vectors", mesh.normalCount(), kPointChars,
                  [&](char* at, int32_t i) { return putPoint(at, mesh.normal(i - 1), path); });
    if (mesh.hasUVs())
        writeList(out, lists, "uv_vectors", mesh.uvCount(), kUVChars, [&](char* at, int32_t i) { return putUV(at, mesh.uv(i - 1), path); });
    writeTextureList(job, out, progress, [&](int16_t m) { return identifiers[static_cast<std::size_t>(m)]; });
    // Here i numbers the triangles written, not those stored; mesh.triangle(i) leads to the stored
    // one. The normal and texture coordinate indices below are asked for by the same i, which
    // keeps the three lists in step when triangles are left out.
    writeList(out, lists, "face_indices", mesh.triangleCount(), kIndexTripleChars + 1 + kMaxNumberChars, [&](char* at, int32_t i) {
        const TriangleRecord& triangle = s.Triangles[mesh.triangle(i)];
        at = putTriple(at, path, [&](int k) { return s.corner(triangle, k).vertex - 1; });
        return putItems(at, path, ',', Bare{int32_t{triangle.MaterialIndex}});
    });
    if (mesh.hasNormals())
        writeList(out, lists, "normal_indices", mesh.triangleCount(), kIndexTripleChars,
                  [&](char* at, int32_t i) { return putTriple(at, path, [&](int k) { return mesh.normalIndex(i, k); }); });
    if (mesh.hasUVs())
        writeList(out, lists, "uv_indices", mesh.triangleCount(), kIndexTripleChars,
                  [&](char* at, int32_t i) { return putTriple(at, path, [&](int k) { return mesh.uvIndex(i, k); }); });
}

// POV-Ray transforms the object in double precision: vertices written from near the middle and
// translated back keep the model whole, far from the origin too.
void writePov37End(OutputFile& out, const Vector3& offset, double unit) {
    // The closing line is put together in pieces. Scale has to stand before translate, because
    // POV-Ray applies transformations in the order written and the offset is in unscaled units.
    // With unit 100 and an offset of 5 along x it holds "scale 100" and then the translation by 5;
    // a unit of 1 or a zero offset adds nothing.
    out.append("uv_mapping");
    if (unit != 1) out.append(" scale ", Bare{unit});
    if (offset.x != 0 || offset.y != 0 || offset.z != 0)
        out.append(" translate <", Signed{offset.x}, ",", Signed{offset.y}, ",", Signed{offset.z}, ">");
    out.line("}");
}

void tellLeftOutCopies(Job& job, const Pov37Mesh& mesh) {
    if (mesh.leftOutCopies() == 0) return;
    job.ui.warning(platform::FileNamePart(job.run.SourceFile) + ": " + std::to_string(mesh.leftOutCopies()) +
                       " reversed copies of faces left out",
                   {});
}

// Takes neither offset nor unit: the vertices keep the store's coordinates, apart from the turned
// z. The texture names come from TextureIdentifier and not from a ModelIdentifiers, which is built
// for POV-Ray 3.7 alone.
void writeMegaPovLists(Job& job, OutputFile& out, ListWriter& listWriter, ProgressPacer& progress, const OptionalLists& lists) {
    const MeshStore& s = job.store;
    writeVertexVectors(out, listWriter, s);
    if (lists.normalVectors) writeNormalVectors(out, listWriter, s);
    if (lists.uvVectors) writeUVVectors(out, listWriter, s);
    writeTextureList(job, out, progress, [&](int16_t m) { return TextureIdentifier(job, m); });
    writeFaceIndices(out, listWriter, s);
    if (lists.normalIndices) writeNormalIndices(out, listWriter, s);
    if (lists.uvIndices) writeUVIndices(out, listWriter, s);
}

}  // namespace

// Both dialects share this path: ask about overwriting, check the mesh, open the file, write head,
// lists and end, close. The checks come before the OutputFile is made, so a mesh that fails them
// never gets as far as opening it.
void WriteMesh2With(Job& job, const std::string& outputBase, Mesh2Dialect dialect, const ListThreads& threads) {
    const DialectTexts texts = textsOf(dialect);
    job.run.CurrentProcedure = texts.procedure;
    const std::string path = MeshIncludePath(outputBase);
    job.run.CurrentAction = texts.action;
    CheckOverwrite(job, path);
    const MeshStore& s = job.store;
    // fails, before anything else, when no count could hold the total
    checkingMeshOf(job, [&] { return mesh2ProgressTotal(s, OptionalLists{}); });
    // Last look at the cancel flag in this function, before the costlier checks and before the
    // file is opened.
    if (job.run.Cancelled) return;
    const bool megaPov = dialect == Mesh2Dialect::MegaPov05;
    // Stays empty for MegaPOV; later code relies on it being filled for the other dialect.
    std::optional<Pov37Mesh> pov37;
    // Filling pov37 inside checkingMeshOf gives errors from building it the same handling as those
    // of the other checks. The lists returned are used for MegaPOV only, as Pov37Mesh decides for
    // itself which lists exist.
    const OptionalLists lists = checkingMeshOf(job, [&] {
        requireFaces(s);
        requireTriangles(s);
        if (megaPov)
            checkTriangleCorners(s, job.run.ThreadsPerFile);
        else
            pov37.emplace(s, job.run.SmoothingCrease, job.run.ThreadsPerFile);
        return megaPovLists(s);
    });

    std::optional<ModelIdentifiers> names;
    std::optional<ModelBox> box;
    if (!megaPov) {
        names = modelIdentifiersOf(job, modelIdentifierOf(job.run, outputBase));
        box = usedBoxOf(s, job.run.ThreadsPerFile);
    }
    OutputFile out(job, path, texts.procedure);
    if (megaPov) {
        out.line(kMegaPovVersionLine);
        writeStoreStatisticsIfAsked(job, out, outputBase, [&] { return trianglesOfStore(s); });
    } else {
        // The statistics are gathered from the triangles that will be written, so reversed copies
        // left out do not count. Without statistics in the mesh the loop is skipped and the head
        // gets a null pointer.
        std::optional<WrittenTriangles> written;
        if (inMesh(job.run.Statistics)) {
            written.emplace();
            for (int32_t i = 1; i <= pov37->triangleCount(); ++i) written->add(s, s.Triangles[pov37->triangle(i)]);
        }
        writeModelIncludeHead(job, out, *names, *box, path, written ? &*written : nullptr);
    }
    // Set again so that the run state names this procedure during the lists, whatever the calls
    // that wrote the head left there.
    job.run.CurrentProcedure = texts.procedure;
    out.line("mesh2{");
    ShowWritingTitle(job, path);
    // Cancel is not looked at while the lists are written: the file is always complete.
    ProgressPacer progress(job, megaPov ? mesh2ProgressTotal(s, lists) : pov37ProgressTotal(s, *pov37));
    // Declared after out and progress, so it is destroyed before them: its workers are joined
    // while both still exist, also when a list throws.
    ListWriter listWriter(out, progress, threads);
    if (megaPov) {
        writeMegaPovLists(job, out, listWriter, progress, lists);
        out.line("uv_mapping}");
    } else {
        // Both values come from the same box and go to the lists and to the end alike, which is
        // what lets the closing transformation restore the vertices.
        const Vector3 offset = meshOffsetOf(*box);
        const double unit = meshUnitOf(*box);
        writePov37Lists(job, out, listWriter, progress, *pov37, offset, unit, names->textures);
        writePov37End(out, offset, unit);
        writeModelIncludeEnd(job, out, *names);
    }
    out.close();
    // Told only once the file is closed, so a failure while writing is not preceded by this
    // warning.
    if (pov37) tellLeftOutCopies(job, *pov37);
}

// The thread settings come from the run's ThreadsPerFile; callers that want others use
// WriteMesh2With directly.
void WriteuvPOVMesh2(Job& job, const std::string& outputBase) {
    WriteMesh2With(job, outputBase, Mesh2Dialect::MegaPov05, listThreadsFor(job.run));
}

void WritePOV37Mesh2(Job& job, const std::string& outputBase) {
    WriteMesh2With(job, outputBase, Mesh2Dialect::PovRay37, listThreadsFor(job.run));
}

}  // namespace marlquin
