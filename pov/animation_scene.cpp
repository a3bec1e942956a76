/*
 * Writes the POV-Ray text of an animation: the scene, a shared materials include and the INI.
 * Scene text is built around one expression, the position of the frame being rendered, which picks
 * the view and the name of the mesh include. When the sequence has gaps, that expression is a
 * variable, so its declaration has to be written before the views and the include that read it.
 * For POV-Ray 3.7 the scene leaves the textures to the materials include; for the other dialects
 * it declares them itself.
 */
#include "pov/animation_scene.h"

#include <algorithm>
#include <optional>

#include "mesh/job.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "pov/model_include.h"
#include "pov/output.h"
#include "pov/pieces.h"
#include "pov/scene_parts.h"

namespace marlquin {

namespace {

// A store that holds nothing but the box, for the parts of a scene that read only its bounds.
MeshStore storeOfBounds(const Bounds& box) {
    MeshStore s;
    s.BoundsMinX = box.low.X, s.BoundsMinY = box.low.Y, s.BoundsMinZ = box.low.Z;
    s.BoundsMaxX = box.high.X, s.BoundsMaxY = box.high.Y, s.BoundsMaxZ = box.high.Z;
    return s;
}

// Only one half of the SceneView is read: the framing for POV-Ray 3.7, moved into the same space
// as the model, and the box for the others, which ignore the space.
void writeView(OutputFile& out, int16_t meshType, const SceneView& view, const ViewSpace& space) {
    if (meshType == kPovRay37)
        writeFramedView(out, inViewSpace(view.framing, space));
    else
        writeBoxView(out, storeOfBounds(view.box));
}

// The clock is a fraction, so adding 0.5 before int() rounds to the nearest frame instead of
// cutting a value just short of it down to the one before. With a span of 9, clock 0 gives 1,
// clock 2/9 gives int(2.5) + 1 = 3 and clock 1 gives 10.
std::string clockPositionOf(const AnimationScene& scene) { return "int(clock * " + std::to_string(scene.span) + " + 0.5) + 1"; }

// The position whose mesh and view the frame shows: with gaps, a variable the scene declares.
std::string positionOf(const AnimationScene& scene) { return scene.holds.empty() ? clockPositionOf(scene) : scene.model + "_shown"; }

// With gaps, the position shown declared: that of the frame before a gap throughout it.
void writeHolds(OutputFile& out, const AnimationScene& scene) {
    // Without gaps nothing is declared, and positionOf puts the clock expression itself wherever
    // the position is needed.
    if (scene.holds.empty()) return;
    out.line("// A frame missing from the sequence shows the one before it.");
    out.line("#declare ", positionOf(scene), " = ", clockPositionOf(scene), ";");
    out.line("#switch (", positionOf(scene), ")");
    // Each range declares the variable again with the position held. For a hold of 4 to 6 on 3, a
    // clock position of 5 ends as 3, while a position outside the ranges keeps its clock value.
    for (const HeldPositions& hold : scene.holds) {
        out.line("#range (", Bare{hold.first}, ", ", Bare{hold.last}, ")");
        out.line("#declare ", positionOf(scene), " = ", Bare{hold.held}, ";");
        out.line("#break");
    }
    out.line("#end");
}

// With a view for each frame, the one of the frame being rendered.
void writeViews(OutputFile& out, const AnimationScene& scene, const ViewSpace& space) {
    if (scene.frameViews.empty()) {
        writeView(out, scene.meshType, scene.view, space);
        return;
    }
    // The switch reads the position after the holds have changed it, so a frame in a gap takes the
    // view of the frame it shows and needs no case of its own. There is no default: a position
    // without a case gets no view.
    out.line("#switch (", positionOf(scene), ")");
    for (const auto& [number, view] : scene.frameViews) {
        out.line("#case (", Bare{number}, ")");
        writeView(out, scene.meshType, view, space);
        out.line("#break");
    }
    out.line("#end");
}

}  // namespace

Bounds boundsOf(const MeshStore& s) {
    return {{s.BoundsMinX, s.BoundsMinY, s.BoundsMinZ}, {s.BoundsMaxX, s.BoundsMaxY, s.BoundsMaxZ}};
}

// The smallest box around both, taken axis by axis: 0 to 2 and 1 to 5 along an axis give 0 to 5.
Bounds unionOf(const Bounds& a, const Bounds& b) {
    return {{std::min(a.low.X, b.low.X), std::min(a.low.Y, b.low.Y), std::min(a.low.Z, b.low.Z)},
            {std::max(a.high.X, b.high.X), std::max(a.high.Y, b.high.Y), std::max(a.high.Z, b.high.Z)}};
}

void WriteAnimationScene(Job& job, const std::string& path, const AnimationScene& scene) {
    job.run.CurrentProcedure = "in WriteAnimationScene";
    job.run.CurrentAction = "Writing to POV animation scene file";
    OutputFile out(job, path, "in WriteAnimationScene");
    writeDialectLines(out, scene.meshType);
    for (const std::string& comment : scene.comments) out.line("// ", comment);
    const bool forPovRay37 = scene.meshType == kPovRay37;
    // The bounds declared are those of all the frames together, even when each frame has its own
    // view.
    if (!forPovRay37 && inScene(job.run.Statistics)) writeBoundsDeclarations(out, storeOfBounds(scene.view.box));
    // One space for all the frames, from the view of all of them, so that the model moves as in its files.
    const ViewSpace space = forPovRay37 ? viewSpaceOf(scene.view.framing) : ViewSpace{};
    writeHolds(out, scene);
    writeViews(out, scene, space);
    // A negative length makes POV-Ray's str() pad with zeros: with 4 digits, position 7 gives
    // "0007". The padding has to match the names of the frames' include files.
    std::string include = "concat(\"" + scene.includePrefix + "\", str(" + positionOf(scene) + ", -" + std::to_string(scene.digits) +
                          ", 0), \".inc\")";
    if (forPovRay37) {
        writeModelObject(out, include, scene.model, space);
        out.close();
        return;
    }
    // The textures are declared before the union includes the mesh, because the mesh refers to
    // them by identifier.
    writeBaseTexture(out);
    for (const SceneMaterial& m : scene.materials) writeMaterialTexture(out, ImagePaths(job, m.objPath, path), m.identifier, nullptr);
    writeUnion(out, include);
    out.close();
}

void WriteAnimationMaterials(Job& job, const std::string& path, const AnimationScene& scene) {
    job.run.CurrentProcedure = "in WriteAnimationMaterials";
    job.run.CurrentAction = "Writing to POV animation materials file";
    OutputFile out(job, path, "in WriteAnimationMaterials");
    out.line("// ", platform::fileNamePartOfText(path), ": the textures of the frames of ", scene.model,
             ", which each frame's include includes.");
    // Every frame's include pulls this file in, so its declarations stand between the opening and
    // closing of one guard; both calls must be given the same name.
    openGuard(out, scene.guard);
    writeBaseTextureOrGrey(out, scene.baseTexture);
    std::optional<ImageCopies> copies;
    if (job.run.CopyTextures) copies.emplace(job, platform::folderPartOfText(path), scene.model, false);  // asked as they take their places
    for (const SceneMaterial& m : scene.materials) {
        ImagePaths paths(job, m.objPath, path);
        // This comes before the texture is written, since the writer takes its image paths from
        // the same object.
        if (copies) paths.copyInto(*copies);
        writeMaterialTexture(out, paths, m.identifier, m.definition ? &*m.definition : nullptr, scene.baseTexture);
    }
    closeGuard(out, scene.guard);
    out.close();
}

void WriteAnimationIni(Job& job, const std::string& path, const AnimationIni& ini) {
    job.run.CurrentProcedure = "in WriteAnimationIni";
    job.run.CurrentAction = "Writing to POV-Ray INI file";
    OutputFile out(job, path, "in WriteAnimationIni");
    for (const std::string& comment : ini.comments) out.line("; ", comment);
    out.line("Input_File_Name=\"", ini.scene, "\"");
    out.line("Output_File_Name=\"", ini.picturePrefix, "\"");
    // N stands for PNG, the source of the ".png" that follows the picture prefix and frame number.
    out.line("Output_File_Type=N");
    // POV-Ray runs the clock from 0 at the first of these frames to 1 at the last, so they must
    // agree with the span the scene was written with: frames 1 to 10 need a span of 9.
    out.line("Initial_Frame=", Bare{ini.firstFrame});
    out.line("Final_Frame=", Bare{ini.lastFrame});
    if (ini.step > 1) out.line("Frame_Step=", Bare{ini.step});
    out.line("Width=", Bare{ini.width});
    out.line("Height=", Bare{ini.height});
    // The antialiasing of a render preview (core/render.h).
    out.line("Antialias=on");
    out.line("Antialias_Threshold=0.1");
    out.line("Sampling_Method=2");
    out.line("Antialias_Depth=3");
    out.line("Jitter=off");
    out.line("Display=off");
    out.close();
}

}  // namespace marlquin
