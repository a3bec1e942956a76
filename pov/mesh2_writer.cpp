// The mesh include as one mesh2 object: the vertex, normal and texture coordinate lists, a texture
// list with one texture per material, and the triangles' index lists, all 0-based.
#include "mesh/checked.h"
#include "mesh/job.h"
#include "pov/conventions.h"
#include "pov/pieces.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

// The lines of every list entry written count towards the progress reports.
int32_t mesh2ProgressTotal(const MeshStore& s) {
    const char* what = "the number of mesh2 elements";
    int32_t total = checkedAdd<int32_t>(s.NormalCount(), s.VertexCount(), what);
    total = checkedAdd<int32_t>(total, s.UVCount(), what);
    total = checkedAdd<int32_t>(total, s.MaterialCount(), what);
    for (int k = 0; k < 3; ++k) total = checkedAdd<int32_t>(total, s.TriangleCount(), what);
    return total;
}

// "name{", the count, one line per entry with "," after all but the last, "}".
template <class PutEntry>
void writeList(OutputFile& out, ProgressPacer& progress, std::string_view name, int32_t count, PutEntry putEntry) {
    out.line(name, "{");
    out.line(Bare{count}, ",");
    for (int32_t i = 1; i <= count; ++i) {
        putEntry(i);
        if (i < count) out.put(',');
        out.endLine();
        progress.itemDone();
    }
    out.line("}");
}

void putVertex(OutputFile& out, const PointRecord& v) {
    out.append('<', Signed{v.X}, ',', Bare{v.Y}, ',', Bare{-v.Z}, '>');
}

void writeVertexVectors(OutputFile& out, ProgressPacer& progress, const MeshStore& s) {
    writeList(out, progress, "vertex_vectors", s.VertexCount(), [&](int32_t i) { putVertex(out, s.Vertices[i]); });
}

void writeNormalVectors(OutputFile& out, ProgressPacer& progress, const MeshStore& s) {
    writeList(out, progress, "normal_vectors", s.NormalCount(), [&](int32_t i) { putPoint(out, s.Normals[i]); });
}

void writeUVVectors(OutputFile& out, ProgressPacer& progress, const MeshStore& s) {
    writeList(out, progress, "uv_vectors", s.UVCount(), [&](int32_t i) { putUV(out, s.UVs[i]); });
}

// Position 0 is the base texture, for triangles without a material; position k is material k's.
void writeTextureList(Job& job, OutputFile& out, ProgressPacer& progress) {
    const int16_t count = job.store.MaterialCount();
    out.line("texture_list{");
    out.line(Bare{count + 1}, ",");
    out.line("texture{", kBaseTexture, "}", count > 0 ? "," : "");
    for (int16_t m = 1; m <= count; ++m) {
        out.line("texture{", TextureIdentifier(job, m), "}", m < count ? "," : "");
        progress.itemDone();
    }
    out.line("}");
}

// One "<i,j,k>" line per triangle from a corner index (the stored index minus 1, so none is -1).
template <class CornerIndex, class PutAfter>
void writeTriangleIndices(OutputFile& out, ProgressPacer& progress, const MeshStore& s, std::string_view name,
                          CornerIndex index, PutAfter putAfter) {
    writeList(out, progress, name, s.TriangleCount(), [&](int32_t t) {
        const TriangleRecord& triangle = s.Triangles[t];
        out.append('<', Bare{index(s.corner(triangle, 0)) - 1}, ',', Bare{index(s.corner(triangle, 1)) - 1}, ',',
                   Bare{index(s.corner(triangle, 2)) - 1}, '>');
        putAfter(triangle);
    });
}

void writeFaceIndices(OutputFile& out, ProgressPacer& progress, const MeshStore& s) {
    writeTriangleIndices(
        out, progress, s, "face_indices", [](const Corner& c) { return c.vertex; },
        [&](const TriangleRecord& triangle) { out.append(',', Bare{int32_t{triangle.MaterialIndex}}); });
}

void writeNormalIndices(OutputFile& out, ProgressPacer& progress, const MeshStore& s) {
    writeTriangleIndices(
        out, progress, s, "normal_indices", [](const Corner& c) { return c.normal; }, [](const TriangleRecord&) {});
}

void writeUVIndices(OutputFile& out, ProgressPacer& progress, const MeshStore& s) {
    writeTriangleIndices(
        out, progress, s, "uv_indices", [](const Corner& c) { return c.uv; }, [](const TriangleRecord&) {});
}

}  // namespace

void WriteuvPOVMesh2(Job& job, const std::string& outputBase) {
    job.run.CurrentProcedure = "in WriteuvPOVMesh2";
    const std::string path = MeshIncludePath(outputBase);
    job.run.CurrentAction = "Writing to POV mesh2 .INC file";
    CheckOverwrite(job, path);
    const MeshStore& s = job.store;
    const int32_t total = mesh2ProgressTotal(s);
    if (job.run.Cancelled) return;
    requireFaces(s);
    requireTriangles(s);
    checkTriangleCorners(s);

    OutputFile out(job, path);
    out.line("#version unofficial MegaPOV 0.5;");
    out.line("mesh2{");
    ShowWritingTitle(job, path);
    // Cancel is not looked at while the lists are written: the file is always complete.
    ProgressPacer progress(job, total);
    writeVertexVectors(out, progress, s);
    if (s.NormalCount() > 0) writeNormalVectors(out, progress, s);
    if (s.UVCount() > 0) writeUVVectors(out, progress, s);
    writeTextureList(job, out, progress);
    writeFaceIndices(out, progress, s);
    writeNormalIndices(out, progress, s);
    writeUVIndices(out, progress, s);
    out.line("uv_mapping}");
    out.close();
}

}  // namespace marlquin
