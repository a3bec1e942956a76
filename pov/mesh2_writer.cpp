// The mesh include as one mesh2 object: the vertex, normal and texture coordinate lists, a texture
// list with one texture per material, and the triangles' index lists, all 0-based. Two dialects:
// MegaPOV 0.5's, and POV-Ray 3.7's, which has no version line and refuses an index of -1, so it
// holds the normals and the texture coordinates only when every triangle has all three.
#include "pov/threaded_writers.h"

#include "mesh/checked.h"
#include "mesh/job.h"
#include "pov/list_writer.h"
#include "pov/pieces.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

struct DialectTexts {
    std::string_view procedure;
    std::string_view action;
};

DialectTexts textsOf(Mesh2Dialect dialect) {
    if (dialect == Mesh2Dialect::MegaPov05) return {"in WriteuvPOVMesh2", "Writing to POV mesh2 .INC file"};
    return {"in WritePOV37Mesh2", "Writing to POV-Ray 3.7 mesh2 .INC file"};
}

// Which of the lists that may be left out the file holds.
struct OptionalLists {
    bool normalVectors = true;
    bool uvVectors = true;
    bool normalIndices = true;
    bool uvIndices = true;
};

OptionalLists listsOf(Mesh2Dialect dialect, const MeshStore& s, CornerCoverage coverage) {
    if (dialect == Mesh2Dialect::MegaPov05) return {s.NormalCount() > 0, s.UVCount() > 0, true, true};
    return {coverage.allNormals, coverage.allUVs, coverage.allNormals, coverage.allUVs};
}

// Every entry of the lists written counts towards the progress reports.
int32_t mesh2ProgressTotal(const MeshStore& s, const OptionalLists& lists) {
    const char* what = "the number of mesh2 elements";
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
    lists.write(count, [&](LineBuffer& text, int32_t i) {
        char* at = putEntry(text.room(maxEntryChars + 3), i);
        if (i < count) *at++ = ',';
        *at++ = '\r';
        *at++ = '\n';
        text.used(at);
    });
    out.line("}");
}

void writeVertexVectors(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "vertex_vectors", s.VertexCount(), kPointChars + 1, [&](char* at, int32_t i) {
        const PointRecord& v = s.Vertices[i];
        return putItems(at, out.path(), '<', Signed{v.X}, ',', Bare{v.Y}, ',', Bare{-v.Z}, '>');
    });
}

void writeNormalVectors(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "normal_vectors", s.NormalCount(), kPointChars,
              [&](char* at, int32_t i) { return putPoint(at, s.Normals[i], out.path()); });
}

void writeUVVectors(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "uv_vectors", s.UVCount(), kUVChars,
              [&](char* at, int32_t i) { return putUV(at, s.UVs[i], out.path()); });
}

// Position 0 is the base texture, for triangles without a material; position k is material k's.
void writeTextureList(Job& job, OutputFile& out, ProgressPacer& progress) {
    const int16_t count = job.store.MaterialCount();
    out.line("texture_list{");
    out.line(Bare{count + 1}, ",");
    out.line("texture{", kBaseTexture, "}", count > 0 ? "," : "");
    for (int m = 1; m <= count; ++m) {
        out.line("texture{", TextureIdentifier(job, static_cast<int16_t>(m)), "}", m < count ? "," : "");
        progress.itemDone();
    }
    out.line("}");
}

constexpr std::size_t kIndexTripleChars = 3 * kMaxNumberChars + 4;

// "<i,j,k>" from a corner index of each corner of the triangle (the stored index minus 1, so
// none is -1).
template <class CornerIndex>
char* putIndexTriple(char* at, const MeshStore& s, const TriangleRecord& triangle, CornerIndex index,
                     const std::string& path) {
    return putItems(at, path, '<', Bare{index(s.corner(triangle, 0)) - 1}, ',', Bare{index(s.corner(triangle, 1)) - 1},
                    ',', Bare{index(s.corner(triangle, 2)) - 1}, '>');
}

void writeFaceIndices(OutputFile& out, ListWriter& lists, const MeshStore& s) {
    writeList(out, lists, "face_indices", s.TriangleCount(), kIndexTripleChars + 1 + kMaxNumberChars,
              [&](char* at, int32_t t) {
                  const TriangleRecord& triangle = s.Triangles[t];
                  at = putIndexTriple(at, s, triangle, [](const Corner& c) { return c.vertex; }, out.path());
                  return putItems(at, out.path(), ',', Bare{int32_t{triangle.MaterialIndex}});
              });
}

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

}  // namespace

void WriteMesh2With(Job& job, const std::string& outputBase, Mesh2Dialect dialect, const ListThreads& threads) {
    const DialectTexts texts = textsOf(dialect);
    job.run.CurrentProcedure = texts.procedure;
    const std::string path = MeshIncludePath(outputBase);
    job.run.CurrentAction = texts.action;
    CheckOverwrite(job, path);
    const MeshStore& s = job.store;
    // fails, before anything else, when no count could hold the total
    checkingMeshOf(job, [&] { return mesh2ProgressTotal(s, OptionalLists{}); });
    if (job.run.Cancelled) return;
    const OptionalLists lists = checkingMeshOf(job, [&] {
        requireFaces(s);
        requireTriangles(s);
        return listsOf(dialect, s, checkTriangleCorners(s));
    });

    OutputFile out(job, path);
    if (dialect == Mesh2Dialect::MegaPov05) out.line("#version unofficial MegaPOV 0.5;");
    out.line("mesh2{");
    ShowWritingTitle(job, path);
    // Cancel is not looked at while the lists are written: the file is always complete.
    ProgressPacer progress(job, mesh2ProgressTotal(s, lists));
    ListWriter listWriter(out, progress, threads);
    writeVertexVectors(out, listWriter, s);
    if (lists.normalVectors) writeNormalVectors(out, listWriter, s);
    if (lists.uvVectors) writeUVVectors(out, listWriter, s);
    writeTextureList(job, out, progress);
    writeFaceIndices(out, listWriter, s);
    if (lists.normalIndices) writeNormalIndices(out, listWriter, s);
    if (lists.uvIndices) writeUVIndices(out, listWriter, s);
    out.line("uv_mapping}");
    out.close();
}

void WriteuvPOVMesh2(Job& job, const std::string& outputBase) {
    WriteMesh2With(job, outputBase, Mesh2Dialect::MegaPov05, listThreadsFor(job.run));
}

void WritePOV37Mesh2(Job& job, const std::string& outputBase) {
    WriteMesh2With(job, outputBase, Mesh2Dialect::PovRay37, listThreadsFor(job.run));
}

}  // namespace marlquin
