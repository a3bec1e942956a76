#pragma once
// The files of an animation that POV-Ray renders frame by frame: the scene, which declares every
// frame's materials once (for POV-Ray 3.7 in the materials include the frames' includes share),
// places the camera once for all the frames (or for each on its own), and includes the mesh of the
// frame being rendered; and the INI from which POV-Ray renders them all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mesh/material_library.h"
#include "mesh/store.h"
#include "pov/framing.h"

namespace marlquin {

struct Job;

// A bounding box in the store's axes, as MeshStore keeps it.
struct Bounds {
    PointRecord low, high;
};
Bounds boundsOf(const MeshStore& store);
Bounds unionOf(const Bounds& a, const Bounds& b);

// A texture the frames' meshes name, and the material it is made from: its definition in a
// material library (POV-Ray 3.7), and the OBJ file whose folder the definition's images are
// relative to.
struct SceneMaterial {
    std::string identifier;
    std::optional<LibraryMaterial> definition;
    std::string objPath;
};

// Where the camera and lights stand for a frame, or for all of them.
struct SceneView {
    Bounds box;       // the view of the dialects other than POV-Ray 3.7
    Framing framing;  // POV-Ray 3.7's
};

// Positions from first to last that show the mesh of the position held (a gap in the sequence).
struct HeldPositions {
    int32_t first = 0, last = 0, held = 0;
};

struct AnimationScene {
    int16_t meshType = 4;
    // The mesh include of the frame at position P (from 1) is includePrefix, P with leading zeros to
    // `digits` digits, and ".inc". POV-Ray's frame_number is not exact above a million, so the
    // position comes from the clock, which runs from 0 to 1 over the span (last frame - first).
    std::string includePrefix;
    int digits = 1;
    int32_t span = 1;
    std::vector<HeldPositions> holds;
    std::vector<std::string> comments;  // lines of text, each written as a comment after the dialect's lines
    SceneView view;                     // of all the frames together
    // When the camera frames each frame on its own: their positions and views, in order.
    std::vector<std::pair<int32_t, SceneView>> frameViews;
    std::vector<SceneMaterial> materials;  // each identifier once
    // POV-Ray 3.7: the identifier each frame's include declares its mesh under, the materials
    // include's guard, and the base texture of the triangles without a material.
    std::string model;
    std::string guard;
    std::string baseTexture;
};

void WriteAnimationScene(Job& job, const std::string& path, const AnimationScene& scene);
// POV-Ray 3.7: the materials include, which declares the frames' textures once.
void WriteAnimationMaterials(Job& job, const std::string& path, const AnimationScene& scene);

struct AnimationIni {
    std::vector<std::string> comments;
    std::string scene;          // the scene's file name, read from the folder POV-Ray runs in
    std::string picturePrefix;  // POV-Ray adds the frame number and ".png"
    int32_t firstFrame = 1, lastFrame = 1;
    int32_t step = 1;  // POV-Ray renders every step-th frame from the first
    int width = 640, height = 480;
};

void WriteAnimationIni(Job& job, const std::string& path, const AnimationIni& ini);

}  // namespace marlquin
