// The uvPOV mesh include written straight from the faces, each fanned into triangles from its
// first corner. Each run of faces whose group and material names match is one mesh, textured at
// its end. A mesh only starts in the file with its first triangle, since POV-Ray refuses a mesh
// without one.
#include <vector>

#include "run/chunk_workers.h"
#include "mesh/job.h"
#include "mesh/triangulate.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "pov/list_writer.h"
#include "pov/pieces.h"
#include "pov/statistics.h"
#include "pov/threaded_writers.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

enum class FaceFate : uint8_t { Skipped, WrongCornerCount, Written };

// What a face's text needs to know of the faces before it.
struct FacePlan {
    int32_t blockStart = 1;  // the first face of its run of faces whose group and material names match
    FaceFate fate = FaceFate::Skipped;
    bool openBefore = false;  // an earlier face of the run has put the run's mesh in the file
    bool openAfter() const { return openBefore || fate == FaceFate::Written; }
};

bool fansIntoTriangles(int16_t corners) { return corners > 2 && corners < 32001; }

// Names are compared only when their positions differ, so that a long name costs nothing per face.
bool sameName(const NameList& names, int16_t a, int16_t b) { return a == b || asciiEqualFolded(names[a], names[b]); }

void writeComment(LineBuffer& out, std::string_view start, std::string_view name) {
    const CommentName shown = commentName(name);
    out.line(start, shown.kept, shown.cutMark);
}

// Removes repeated corners from every face (as the option asks), checks the corners of the faces
// to be written and finds the runs of faces, all before the file is created; fails when no face
// gives a triangle.
std::vector<FacePlan> prepareFaces(Job& job) {
    const MeshStore& s = job.store;
    std::vector<FacePlan> plans(static_cast<std::size_t>(s.FaceCount()) + 1);
    bool anyTriangle = false;
    for (int32_t f = 1; f <= s.FaceCount(); ++f) {
        FacePlan& plan = plans[f];
        if (f > 1) {
            const FacePlan& before = plans[f - 1];
            const FaceRecord& face = s.Faces[f];
            const FaceRecord& start = s.Faces[before.blockStart];
            const bool sameRun = sameName(s.Groups, face.GroupIndex, start.GroupIndex) &&
                                 sameName(s.Materials, face.MaterialIndex, start.MaterialIndex);
            plan.blockStart = sameRun ? before.blockStart : f;
            plan.openBefore = sameRun && before.openAfter();
        }
        if (DegenerateTriangle(job, f)) continue;
        const FaceRecord& face = s.Faces[f];
        if (!fansIntoTriangles(face.NumVertices)) {
            plan.fate = FaceFate::WrongCornerCount;
            continue;
        }
        const Corner* corners = s.corners(face);
        for (int k = 0; k < face.NumVertices; ++k) checkCorner(s, corners[k], "face", f);
        plan.fate = FaceFate::Written;
        anyTriangle = true;
    }
    if (!anyTriangle) failNoTriangles();
    return plans;
}

// The plans made on a thread of its own while the window serves its events, on a copy of the
// run state, since the options the window may change meanwhile take effect after this stretch.
std::vector<FacePlan> planFacesAside(Job& job) {
    RunState working = job.run;
    Job aside{job.store, working, job.ui, job.files, job.unit};
    struct TakeBack {
        RunState& run;
        const RunState& working;
        ~TakeBack() {
            run.DegenerateCount = working.DegenerateCount;
            run.CurrentProcedure = working.CurrentProcedure;
        }
    } takeBack{job.run, working};
    std::vector<FacePlan> plans;
    ChunkWorkers::runAside(
        [&] {
            plans = checkingMeshOf(aside, [&] {
                requireFaces(aside.store);
                return prepareFaces(aside);
            });
        },
        servingEventsOf(job));
    return plans;
}

class UvPovMeshWriter {
public:
    UvPovMeshWriter(Job& job, OutputFile& out, std::vector<FacePlan> plans)
        : job_(job), s_(job.store), out_(out), plans_(std::move(plans)), identifiers_(TextureIdentifiers(s_)) {}

    void write(const std::string& outputBase, const ListThreads& threads) {
        if (!dialectOf(job_.run.MeshType).triMapMacros) out_.line(kMegaPovVersionLine);
        writeStoreStatisticsIfAsked(job_, out_, outputBase, [this] { return trianglesWritten(); });
        ShowWritingTitle(job_, out_.path());
        ProgressPacer progress(job_, s_.FaceCount());
        ListWriter faces(out_, progress, threads);
        const int32_t last = faces.writeUntil(
            s_.FaceCount(), [this](LineBuffer& text, int32_t f) { writeFaceEntry(text, f); },
            [this](int32_t f) { return visitFace(f); });
        if (plans_[last].openAfter()) closeBlock(out_, TextureIdentifier(job_, s_.Faces[last].MaterialIndex));
    }

private:
    // The fans of the faces written.
    WrittenTriangles trianglesWritten() const {
        WrittenTriangles written;
        for (int32_t f = 1; f <= s_.FaceCount(); ++f) {
            if (plans_[f].fate != FaceFate::Written) continue;
            const FaceRecord& face = s_.Faces[f];
            const Corner* corners = s_.corners(face);
            for (int i = 1; i + 1 < face.NumVertices; ++i) written.add(s_, corners[0].vertex, corners[i].vertex, corners[i + 1].vertex);
        }
        return written;
    }

    // Face f: the end of the run before it, when it starts a run; its fan of triangles, after the
    // start of its run's mesh when it is the first of the run to have triangles.
    void writeFaceEntry(LineBuffer& out, int32_t f) const {
        const FacePlan& plan = plans_[f];
        if (endsRunBefore(f)) closeBlock(out, identifiers_[s_.Faces[f - 1].MaterialIndex]);
        if (plan.fate != FaceFate::Written) return;
        if (!plan.openBefore) openBlock(out, plan.blockStart);
        writeFan(out, s_.Faces[f]);
    }

    // What the writing thread does for face f besides its text.
    bool visitFace(int32_t f) {
        if (endsRunBefore(f) && s_.Faces[f - 1].MaterialIndex != 0)
            job_.run.CurrentProcedure = "in StripToAlphaNumerals";  // where naming the run's texture leaves it
        const FaceRecord& face = s_.Faces[f];
        if (plans_[f].fate == FaceFate::WrongCornerCount)
            job_.ui.warning("Wrong number of vertices! (" + bareNumber(face.NumVertices) + ")", {job_.run.SourceFile});
        return job_.run.Cancelled;
    }

    bool endsRunBefore(int32_t f) const { return f > 1 && plans_[f].blockStart == f && plans_[f - 1].openAfter(); }

    void writeFan(LineBuffer& out, const FaceRecord& face) const {
        CornerTexts& texts = CornerTexts::ofThisThread(textsOwner_);
        const Corner* corners = s_.corners(face);
        for (int i = 1; i + 1 < face.NumVertices; ++i) {
            const Corner& a = corners[0];
            const Corner& b = corners[i];
            const Corner& c = corners[i + 1];
            writeUvPovTriangle(out, s_, texts, a, b, c, allHaveNormals(a, b, c), true);
        }
    }

    // The comments and head of the run's mesh, held back until its first triangle.
    void openBlock(LineBuffer& out, int32_t blockStart) const {
        const FaceRecord& face = s_.Faces[blockStart];
        if (blockStart == 1) {
            writeComment(out, "//Group ", s_.Groups[face.GroupIndex]);
            writeComment(out, "//Material ", s_.Materials[face.MaterialIndex]);
        } else {
            if (face.GroupIndex != 0) writeComment(out, "//", s_.Groups[face.GroupIndex]);
            if (face.MaterialIndex != 0) writeComment(out, "//Material ", s_.Materials[face.MaterialIndex]);
        }
        out.line("mesh{");
    }

    // Textures the mesh by the material of the run's last face.
    static void closeBlock(LineBuffer& out, std::string_view texture) {
        out.line("uv_mapping texture{", texture, "}}");
    }

    Job& job_;
    const MeshStore& s_;
    OutputFile& out_;
    const std::vector<FacePlan> plans_;
    const std::vector<std::string> identifiers_;  // of every material, for the faces' texts
    const uint64_t textsOwner_ = newCornerTextsOwner();
};

}  // namespace

void WriteuvPOVMesh(Job& job, const std::string& outputBase) {
    WriteuvPOVMeshWith(job, outputBase, listThreadsFor(job.run));
}

void WriteuvPOVMeshWith(Job& job, const std::string& outputBase, const ListThreads& threads) {
    job.run.CurrentProcedure = "in WriteuvPOVMesh";
    const std::string path = MeshIncludePath(outputBase);
    job.run.CurrentAction = "Writing to POV mesh .INC file";
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;
    std::vector<FacePlan> plans = planFacesAside(job);

    OutputFile out(job, path, "in WriteuvPOVMesh");
    UvPovMeshWriter(job, out, std::move(plans)).write(outputBase, threads);
    out.close();
}

}  // namespace marlquin
