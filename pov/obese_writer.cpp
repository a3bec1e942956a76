// The diagnostic scene "Obese.pov": every face of five or more corners outlined with thin
// cylinders, shaded from dark to light in corner order, the closing edge white. The scene has its
// own camera and full ambient light, so it renders on its own.
#include "mesh/job.h"
#include "mesh/triangulate.h"
#include "pov/conventions.h"
#include "pov/pieces.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

bool isObese(int16_t corners) { return corners > 4 && corners < 32001; }

void writeCamera(OutputFile& out, const MeshStore& s) {
    const BoxCentre centre = boxCentreOf(s);
    const double distance = 2 * centre.largestExtent;
    const double cx = centre.x, cy = centre.y, lookAtZ = centre.z;
    out.line("camera {");
    out.line("    location <", Printed{cx}, ",", Printed{cy}, ",", Printed{lookAtZ - distance}, ">");
    out.line("    look_at <", Printed{cx}, ",", Printed{cy}, ",", Printed{lookAtZ}, ">");
    out.line("}");
    out.line("default {finish {ambient 1 }}");
    out.line("background {rgb<0.5,0.5,0.75>}");
}

double cylinderRadius(const MeshStore& s) {
    return ((s.BoundsMaxX - s.BoundsMinX) + (s.BoundsMaxY - s.BoundsMinY) + (s.BoundsMaxZ - s.BoundsMinZ)) / 2000;
}

class ObeseFaceWriter {
public:
    ObeseFaceWriter(Job& job, OutputFile& out)
        : job_(job), s_(job.store), out_(out), radius_(cylinderRadius(job.store)) {}

    // The names come from the face when either differs from the current one; they are compared
    // only when the face's positions differ from those of the names, so a long name costs
    // nothing per face.
    void nameFace(const FaceRecord& face) {
        if (face.GroupIndex == groupIndex_ && face.MaterialIndex == materialIndex_) return;
        std::string_view group = s_.Groups[face.GroupIndex];
        std::string_view material = s_.Materials[face.MaterialIndex];
        if (!asciiEqualFolded(group, group_) || !asciiEqualFolded(material, material_)) {
            group_ = group;
            material_ = material;
            groupIndex_ = face.GroupIndex;
            materialIndex_ = face.MaterialIndex;
        }
    }

    void write(int32_t f) {
        const FaceRecord& face = s_.Faces[f];
        const Corner* corners = s_.corners(face);
        const int n = face.NumVertices;
        checkingMeshOf(job_, [&] {
            for (int k = 0; k < n; ++k) checkCornerVertex(s_, corners[k], "face", f);
        });
        const CommentName group = commentName(group_), material = commentName(material_);
        out_.line("// Group ", group.kept, group.cutMark);
        out_.line("// Material ", material.kept, material.cutMark);
        out_.line("//Face Number ", Bare{f});
        const double shadeStep = 1.0 / n;
        for (int i = 1; i < n; ++i) {
            putCylinder(corners[i - 1], corners[i]);
            out_.line(" pigment{rgb ", Bare{static_cast<float>(i * shadeStep)}, "}}");
        }
        putCylinder(corners[0], corners[n - 1]);
        out_.line(" pigment{rgb 1}}");
    }

private:
    void putCylinder(const Corner& from, const Corner& to) {
        out_.put("cylinder {");
        putPoint(out_, s_.Vertices[from.vertex]);
        out_.put(',');
        putPoint(out_, s_.Vertices[to.vertex]);
        out_.append(',', Bare{radius_});
    }

    Job& job_;
    const MeshStore& s_;
    OutputFile& out_;
    const double radius_;
    std::string_view group_;
    std::string_view material_;
    int16_t groupIndex_ = -1;  // the positions the names were taken from; none before the first face
    int16_t materialIndex_ = -1;
};

}  // namespace

void WritePOV_ObeseFaces(Job& job, const std::string& base) {
    job.run.CurrentProcedure = "in WritePOV_ObeseFaces";
    job.run.CurrentAction = "Writing Obese Faces to POV mesh";
    const std::string path = ObeseScenePath(base);
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;

    const MeshStore& s = job.store;
    OutputFile out(job, path, "in WritePOV_ObeseFaces");
    writeBoundsDeclarations(out, s);
    writeCamera(out, s);
    ObeseFaceWriter faces(job, out);
    const int32_t faceCount = s.FaceCount();
    job.run.AppTitle = "Writing Obese POV - Marlquin";
    ProgressPacer progress(job, faceCount);
    for (int32_t f = 1; f <= faceCount; ++f) {
        progress.itemDone();
        faces.nameFace(s.Faces[f]);
        if (!DegenerateTriangle(job, f) && isObese(s.Faces[f].NumVertices)) faces.write(f);
        if (job.run.Cancelled) break;
    }
    out.close();
}

}  // namespace marlquin
