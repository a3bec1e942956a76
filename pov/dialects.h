#pragma once
// The mesh dialects, one row each: the writers Convert and Export run, the names the window and
// the command line give it, the lines its files open with, and what POV-Ray 3.7 makes of it.
// Everything else that depends on MeshType looks its row up here.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace marlquin {

struct Job;

// A mesh include writer: it appends ".inc" to the output base it is given.
using MeshWriter = void (*)(Job&, const std::string& outputBase);

// The MeshType of the POV-Ray 3.7 mesh2, whose scene names the model's own materials.
inline constexpr int16_t kPovRay37 = 4;

// The version line of the unofficial uv-mapping POV-Rays, which their mesh includes open with too.
inline constexpr std::string_view kMegaPovVersionLine = "#version unofficial MegaPOV 0.5;";

struct Dialect {
    int16_t meshType;
    std::string_view shortName;  // beside the Convert button, short enough for the smallest window
    std::string_view helpName;   // in the command line's help; empty when Convert writes no include
    MeshWriter convertWriter;    // nullptr: Convert writes only the scene
    MeshWriter exportWriter;     // nullptr: Export writes only the scene
    bool triMapMacros;           // its triangles are calls of the macros of "Trimap.mcr"
    std::string_view versionLine;  // the scene's first line, if any
    std::string_view sceneLine;    // the line after it: the settings or the macros it needs
    bool rendersIn37;              // POV-Ray 3.7 renders its scenes
    std::string_view renderNeeds;  // what a render needs besides the scene, said to the user after a failed one
};

// The row of a MeshType; one that writes only the scene for a MeshType no row has.
const Dialect& dialectOf(int16_t meshType);

// The rows whose Convert writes a mesh include, in the order of their MeshType.
std::span<const Dialect> writtenDialects();

// Those rows' MeshTypes as a list ("0, 1, 2 and 4"), all of them or those that POV-Ray 3.7 does
// not render.
std::string writtenMeshTypes();
std::string meshTypesNotRenderedIn37();

// "0 TriMap macro mesh, 1 uvPOV mesh, 2 mesh2, 4 POV-Ray 3.7 mesh2": each written dialect in the
// command line's help.
std::string dialectHelpList();

}  // namespace marlquin
