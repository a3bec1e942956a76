// The mesh include written from the triangle list, in two dialects: TriMap, whose triangles are
// calls of the uv_smooth_triangle macro of the outside file "Trimap.mcr", and uvPOV, a mesh of
// smooth_triangle and triangle objects with uv_vectors. Each run of triangles with the same group
// and material is one mesh.
#include "mesh/job.h"
#include "pov/conventions.h"
#include "pov/pieces.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

class MeshIncludeWriter {
public:
    MeshIncludeWriter(Job& job, OutputFile& out) : job_(job), s_(job.store), out_(out), triMap_(job.run.MeshType == 0) {}

    void write() {
        ProgressPacer progress(job_, s_.TriangleCount());
        progress.reportNow();
        int16_t group = s_.Triangles[1].GroupIndex;
        int16_t material = s_.Triangles[1].MaterialIndex;
        writeBlockComments(group, material);
        writeHead(material);
        ShowWritingTitle(job_, out_.path());
        for (int32_t i = 1; i <= s_.TriangleCount() && !job_.run.Cancelled; ++i) {
            progress.itemDone();
            const TriangleRecord& triangle = s_.Triangles[i];
            if (triangle.GroupIndex != group || triangle.MaterialIndex != material) {
                writeCloser(material);
                group = triangle.GroupIndex;
                material = triangle.MaterialIndex;
                writeBlockComments(group, material);
                if (triMap_) out_.line("//", s_.Groups[group]);
                writeHead(material);
            }
            writeTriangle(triangle);
        }
        writeCloser(material);
    }

private:
    void writeBlockComments(int16_t group, int16_t material) {
        if (group != 0) out_.line("//Group ", s_.Groups[group]);
        if (material != 0) out_.line("//Texture ", s_.Materials[material]);
    }

    void writeHead(int16_t material) {
        if (triMap_)
            out_.line("mesh{#declare uv_texture = texture {", TextureIdentifier(job_, material), "}");
        else
            out_.line("mesh{");
    }

    void writeCloser(int16_t material) {
        if (triMap_)
            out_.line("}");
        else
            out_.line("uv_mapping texture{", TextureIdentifier(job_, material), "}}");
    }

    void writeTriangle(const TriangleRecord& triangle) {
        const bool normalsNamed = HasNormals(job_, triangle);
        const Corner& a = s_.corner(triangle, 0);
        const Corner& b = s_.corner(triangle, 1);
        const Corner& c = s_.corner(triangle, 2);
        if (!triMap_)
            writeUvPovTriangle(out_, s_, a, b, c, normalsNamed, true);
        else if (normalsNamed && allHaveUVs(a, b, c))
            writeMacroCall(a, b, c);
        else  // the macro needs normals and texture coordinates; plain POV-Ray serves the rest
            writeUvPovTriangle(out_, s_, a, b, c, normalsNamed, false);
    }

    void writeMacroCall(const Corner& a, const Corner& b, const Corner& c) {
        out_.put("uv_smooth_triangle(");
        putMacroCorner(a);
        out_.put(',');
        putMacroCorner(b);
        out_.put(',');
        putMacroCorner(c);
        out_.line(")");
    }

    void putMacroCorner(const Corner& corner) {
        putPoint(out_, s_.Vertices[corner.vertex]);
        out_.put(',');
        putPoint(out_, s_.Normals[corner.normal]);
        out_.put(',');
        putUV(out_, s_.UVs[corner.uv]);
    }

    Job& job_;
    const MeshStore& s_;
    OutputFile& out_;
    const bool triMap_;
};

}  // namespace

void ExportPOVMesh(Job& job, const std::string& outputBase) {
    job.run.CurrentProcedure = "in ExportPOVMesh";
    job.run.CurrentAction =
        job.run.MeshType == 0 ? "Writing to POV TriMap macro mesh .INC file" : "Writing to uvPOV mesh .INC file";
    const std::string path = MeshIncludePath(outputBase);
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;
    requireFaces(job.store);
    requireTriangles(job.store);
    checkTriangleCorners(job.store);

    OutputFile out(job, path);
    MeshIncludeWriter(job, out).write();
    out.close();
}

}  // namespace marlquin
