// The uvPOV mesh include written straight from the faces, each fanned into triangles from its
// first corner. Each run of faces whose group and material names match is one mesh, textured at
// its end. A mesh only starts in the file with its first triangle, since POV-Ray refuses a mesh
// without one.
#include <vector>

#include "mesh/job.h"
#include "mesh/triangulate.h"
#include "pov/conventions.h"
#include "pov/pieces.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

enum class FaceFate : uint8_t { Skipped, WrongCornerCount, Written };

bool fansIntoTriangles(int16_t corners) { return corners > 2 && corners < 32001; }

// Removes repeated corners from every face (as the option asks) and checks the corners of the
// faces to be written, all before the file is created; fails when no face gives a triangle.
std::vector<FaceFate> prepareFaces(Job& job) {
    const MeshStore& s = job.store;
    std::vector<FaceFate> fates(static_cast<std::size_t>(s.FaceCount()) + 1, FaceFate::Skipped);
    bool anyTriangle = false;
    for (int32_t f = 1; f <= s.FaceCount(); ++f) {
        if (DegenerateTriangle(job, f)) continue;
        const FaceRecord& face = s.Faces[f];
        if (!fansIntoTriangles(face.NumVertices)) {
            fates[f] = FaceFate::WrongCornerCount;
            continue;
        }
        const Corner* corners = s.corners(face);
        for (int k = 0; k < face.NumVertices; ++k) checkCorner(s, corners[k], "face", f);
        fates[f] = FaceFate::Written;
        anyTriangle = true;
    }
    if (!anyTriangle) failNoTriangles();
    return fates;
}

class UvPovMeshWriter {
public:
    UvPovMeshWriter(Job& job, OutputFile& out) : job_(job), s_(job.store), out_(out) {}

    void write(const std::vector<FaceFate>& fates) {
        if (job_.run.MeshType != 0) out_.line("#version unofficial MegaPOV 0.5;");
        const FaceRecord& first = s_.Faces[1];
        std::string_view group = s_.Groups[first.GroupIndex];
        std::string_view material = s_.Materials[first.MaterialIndex];
        ShowWritingTitle(job_, out_.path());
        ProgressPacer progress(job_, s_.FaceCount());
        const int32_t faceCount = s_.FaceCount();
        for (int32_t f = 1; f <= faceCount; ++f) {
            progress.itemDone();
            const FaceRecord& face = s_.Faces[f];
            std::string_view faceGroup = s_.Groups[face.GroupIndex];
            std::string_view faceMaterial = s_.Materials[face.MaterialIndex];
            if (!asciiEqualFolded(faceGroup, group) || !asciiEqualFolded(faceMaterial, material)) {
                closeBlock();
                blockStart_ = f;
                group = faceGroup;
                material = faceMaterial;
            }
            blockMaterial_ = face.MaterialIndex;
            if (fates[f] == FaceFate::WrongCornerCount)
                job_.ui.message("Wrong number of vertices! (" + bareNumber(face.NumVertices) + ")");
            else if (fates[f] == FaceFate::Written)
                writeFan(face);
            if (job_.run.Cancelled) break;
        }
        closeBlock();
    }

private:
    void writeFan(const FaceRecord& face) {
        if (!blockOpen_) openBlock();
        const Corner* corners = s_.corners(face);
        for (int i = 1; i + 1 < face.NumVertices; ++i) {
            const Corner& a = corners[0];
            const Corner& b = corners[i];
            const Corner& c = corners[i + 1];
            writeUvPovTriangle(out_, s_, a, b, c, allHaveNormals(a, b, c), true);
        }
    }

    // The comments and head of the block, held back until its first triangle.
    void openBlock() {
        const FaceRecord& face = s_.Faces[blockStart_];
        if (blockStart_ == 1) {
            out_.line("//Group ", s_.Groups[face.GroupIndex]);
            out_.line("//Material ", s_.Materials[face.MaterialIndex]);
        } else {
            if (face.GroupIndex != 0) out_.line("//", s_.Groups[face.GroupIndex]);
            if (face.MaterialIndex != 0) out_.line("//Material ", s_.Materials[face.MaterialIndex]);
        }
        out_.line("mesh{");
        blockOpen_ = true;
    }

    // Textures the block by the material of its last face.
    void closeBlock() {
        if (!blockOpen_) return;
        out_.line("uv_mapping texture{", TextureIdentifier(job_, blockMaterial_), "}}");
        blockOpen_ = false;
    }

    Job& job_;
    const MeshStore& s_;
    OutputFile& out_;
    int32_t blockStart_ = 1;
    int16_t blockMaterial_ = 0;
    bool blockOpen_ = false;
};

}  // namespace

void WriteuvPOVMesh(Job& job, const std::string& outputBase) {
    job.run.CurrentProcedure = "in WriteuvPOVMesh";
    const std::string path = MeshIncludePath(outputBase);
    job.run.CurrentAction = "Writing to POV mesh .INC file";
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;
    requireFaces(job.store);
    const std::vector<FaceFate> fates = prepareFaces(job);

    OutputFile out(job, path);
    UvPovMeshWriter(job, out).write(fates);
    out.close();
}

}  // namespace marlquin
