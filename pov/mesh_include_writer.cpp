// The mesh include written from the triangle list, in two dialects: TriMap, whose triangles are
// calls of the uv_smooth_triangle macro of the outside file "Trimap.mcr", and uvPOV, a mesh of
// smooth_triangle and triangle objects with uv_vectors. Each run of triangles with the same group
// and material is one mesh.
#include "mesh/job.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "pov/list_writer.h"
#include "pov/pieces.h"
#include "pov/statistics.h"
#include "pov/threaded_writers.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

class MeshIncludeWriter {
public:
    MeshIncludeWriter(Job& job, OutputFile& out)
        : job_(job), s_(job.store), out_(out), triMap_(dialectOf(job.run.MeshType).triMapMacros), identifiers_(TextureIdentifiers(s_)) {}

    void write(const std::string& outputBase, const ListThreads& threads) {
        ProgressPacer progress(job_, s_.TriangleCount());
        progress.reportNow();
        writeStoreStatisticsIfAsked(job_, out_, outputBase, [this] { return trianglesOfStore(s_); });
        const TriangleRecord& first = s_.Triangles[1];
        writeBlockComments(out_, first.GroupIndex, first.MaterialIndex);
        writeHead(out_, triMap_ ? TextureIdentifier(job_, first.MaterialIndex) : std::string());
        ShowWritingTitle(job_, out_.path());
        int32_t last = 1;
        if (!job_.run.Cancelled) {
            ListWriter triangles(out_, progress, threads);
            last = triangles.writeUntil(
                s_.TriangleCount(), [this](LineBuffer& text, int32_t i) { writeTriangleEntry(text, i); },
                [this](int32_t) {
                    // The texts are made apart from the run state, which shows what asking
                    // HasNormals about each triangle leaves.
                    job_.run.CurrentProcedure = "in HasNormals";
                    return job_.run.Cancelled;
                });
        }
        const int16_t material = s_.Triangles[last].MaterialIndex;
        writeCloser(out_, triMap_ ? std::string() : TextureIdentifier(job_, material));
    }

private:
    void writeBlockComments(LineBuffer& out, int16_t group, int16_t material) const {
        if (group != 0) writeComment(out, "//Group ", s_.Groups[group]);
        if (material != 0) writeComment(out, "//Texture ", s_.Materials[material]);
    }

    static void writeComment(LineBuffer& out, std::string_view start, std::string_view name) {
        const CommentName shown = commentName(name);
        out.line(start, shown.kept, shown.cutMark);
    }

    void writeHead(LineBuffer& out, std::string_view texture) const {
        if (triMap_)
            out.line("mesh{#declare uv_texture = texture {", texture, "}");
        else
            out.line("mesh{");
    }

    void writeCloser(LineBuffer& out, std::string_view texture) const {
        if (triMap_)
            out.line("}");
        else
            out.line("uv_mapping texture{", texture, "}}");
    }

    // Triangle i, after the end of its predecessor's mesh and the start of its own when its group
    // or its material differs.
    void writeTriangleEntry(LineBuffer& out, int32_t i) const {
        const TriangleRecord& triangle = s_.Triangles[i];
        if (i > 1) {
            const TriangleRecord& before = s_.Triangles[i - 1];
            if (triangle.GroupIndex != before.GroupIndex || triangle.MaterialIndex != before.MaterialIndex) {
                writeCloser(out, identifiers_[before.MaterialIndex]);
                writeBlockComments(out, triangle.GroupIndex, triangle.MaterialIndex);
                if (triMap_) writeComment(out, "//", s_.Groups[triangle.GroupIndex]);
                writeHead(out, identifiers_[triangle.MaterialIndex]);
            }
        }
        const Corner& a = s_.corner(triangle, 0);
        const Corner& b = s_.corner(triangle, 1);
        const Corner& c = s_.corner(triangle, 2);
        const bool normalsNamed = allHaveNormals(a, b, c);
        CornerTexts& texts = CornerTexts::ofThisThread(textsOwner_);
        if (!triMap_)
            writeUvPovTriangle(out, s_, texts, a, b, c, normalsNamed, true);
        else if (normalsNamed && allHaveUVs(a, b, c))
            writeMacroCall(out, a, b, c);
        else  // the macro needs normals and texture coordinates; plain POV-Ray serves the rest
            writeUvPovTriangle(out, s_, texts, a, b, c, normalsNamed, false);
    }

    void writeMacroCall(LineBuffer& out, const Corner& a, const Corner& b, const Corner& c) const {
        out.put("uv_smooth_triangle(");
        putMacroCorner(out, a);
        out.put(',');
        putMacroCorner(out, b);
        out.put(',');
        putMacroCorner(out, c);
        out.line(")");
    }

    void putMacroCorner(LineBuffer& out, const Corner& corner) const {
        putPoint(out, s_.Vertices[corner.vertex]);
        out.put(',');
        putPoint(out, s_.Normals[corner.normal]);
        out.put(',');
        putUV(out, s_.UVs[corner.uv]);
    }

    Job& job_;
    const MeshStore& s_;
    OutputFile& out_;
    const bool triMap_;
    const std::vector<std::string> identifiers_;  // of every material, for the triangles' texts
    const uint64_t textsOwner_ = newCornerTextsOwner();
};

}  // namespace

void ExportPOVMesh(Job& job, const std::string& outputBase) {
    ExportPOVMeshWith(job, outputBase, listThreadsFor(job.run));
}

void ExportPOVMeshWith(Job& job, const std::string& outputBase, const ListThreads& threads) {
    job.run.CurrentProcedure = "in ExportPOVMesh";
    job.run.CurrentAction =
        dialectOf(job.run.MeshType).triMapMacros ? "Writing to POV TriMap macro mesh .INC file" : "Writing to uvPOV mesh .INC file";
    const std::string path = MeshIncludePath(outputBase);
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;
    checkingMeshOf(job, [&] {
        requireFaces(job.store);
        requireTriangles(job.store);
        checkTriangleCorners(job.store, job.run.ThreadsPerFile);
    });

    OutputFile out(job, path, "in ExportPOVMesh");
    MeshIncludeWriter(job, out).write(outputBase, threads);
    out.close();
}

}  // namespace marlquin
