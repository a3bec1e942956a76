#pragma once
// The state a run shares between the driver, the reader and the writers. One instance per run
// context; the program makes one, tests and parallel batches make as many as they like.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/camera.h"

namespace marlquin {

// Where the POV-Ray 3.7 scene's camera looks from. Automatic is the front, unless the model is a
// flat panel that the front would show edge-on: then the side or the top that faces it.
enum class CameraView { Automatic, Front, ThreeQuarter, Side, Top };

// Which axis of the model the POV-Ray 3.7 scene's camera takes as up: +Y, as figure programs and
// most 3D suites write, or +Z, as CAD, 3D printing and scanned scenery do (their front then faces
// -Y).
enum class UpAxis { Y, Z };

// What every way of writing POV-Ray 3.7 smooths a mesh without normals up to, unless told
// otherwise, so that a frame of an animation looks as the preview of that frame.
inline constexpr double kDefaultCrease = 60;

// Where a conversion writes the mesh's statistics: in the scene, the extents it declares (the
// dialects before POV-Ray 3.7's); in the mesh include, the counts, the extents and the surface
// area at its top.
enum class StatisticsPlaces : uint8_t { None = 0, Scene = 1, Mesh = 2, Both = 3 };
constexpr bool inScene(StatisticsPlaces places) { return (static_cast<uint8_t>(places) & 1) != 0; }
constexpr bool inMesh(StatisticsPlaces places) { return (static_cast<uint8_t>(places) & 2) != 0; }
constexpr StatisticsPlaces statisticsPlacesOf(bool scene, bool mesh) {
    return static_cast<StatisticsPlaces>((scene ? 1 : 0) | (mesh ? 2 : 0));
}

// How a run converts: the dialect, what is done to a mesh once it is read, where and under which
// names its files are written, and how the POV-Ray 3.7 scene frames it. The window, the command
// line and an animation's frames each hold one and hand it to a run whole.
struct ConversionSettings {
    int16_t MeshType = 1;    // 0 TriMap, 1 uvPOV mesh, 2 mesh2, 3 PCM (no writer), 4 POV-Ray 3.7 mesh2
    bool RemoveDegenerates = true;
    // The folder that the window's runs write into; empty: beside each source.
    std::string OutputFolder;
    // Threads that reading one file may use; 0: one per processor the process may use. A batch that converts
    // several files at once gives each its share.
    uint16_t ThreadsPerFile = 0;
    // The POV-Ray 3.7 mesh of a model without normals gets smooth normals, with edges sharper
    // than this many degrees kept sharp; negative: its triangles stay flat.
    double SmoothingCrease = kDefaultCrease;
    CameraView View = CameraView::Automatic;  // of the POV-Ray 3.7 scene
    // Normals given to the corners without, after each file is read: the ones their vertices
    // have elsewhere, and smooth ones up to this crease (degrees; negative: none) for faces
    // without any.
    bool FixNormalReferences = false;
    double FixNormalsCrease = -1;
    // Decimal places that positions, normals and texture coordinates are rounded to in the files
    // written (0 to 15); negative: as read. A store kept after a write keeps the numbers read.
    int8_t RoundVertices = -1, RoundNormals = -1, RoundUVs = -1;
    // The identifier the POV-Ray 3.7 include declares the model under (a valid one); empty: made
    // from the output name.
    std::string ModelName;
    // Set for the frames of an animation: the POV-Ray 3.7 include they share, which declares their
    // textures, so that each frame's include names them and includes it instead.
    std::string MaterialsInclude;
    // The POV-Ray 3.7 include names copies of its images, made beside it under plain names.
    bool CopyTextures = false;
    StatisticsPlaces Statistics = StatisticsPlaces::Scene;
    UpAxis Up = UpAxis::Y;                    // of the POV-Ray 3.7 scene
    // The POV-Ray 3.7 scene's camera, in place of the one that View frames.
    std::optional<marlquin::Camera> Camera;

    // The record alone, of a state or stored values that hold it beside their own fields.
    ConversionSettings& conversion() { return *this; }
    const ConversionSettings& conversion() const { return *this; }
};

// A run's conversion settings, with its control and what it reports.
struct RunState : ConversionSettings {
    bool Cancelled = false;        // the current run is to stop
    bool Busy = false;             // a run is going on
    bool ExitRequested = false;    // close the main window when the run ends
    bool OverwriteAnswer = false;  // the user accepted overwriting output files in this run
    // Both texts only ever hold string literals, so setting them costs nothing on hot paths.
    std::string_view CurrentAction;
    std::string_view CurrentProcedure = "in unspecified";
    std::string AppTitle = "Marlquin";
    std::string SourceFile;  // the OBJ file being read, or read last (set by the reader)
    // The material libraries of that file were read and what they had to say is not shown yet:
    // the next POV-Ray 3.7 scene shows it, and the scenes of the other dialects, which do not use
    // the libraries, stay silent.
    bool LibraryWarningsHeld = false;
    int32_t LineTotal = 0;   // lines counted by the reader's sizing pass
    int32_t DegenerateCount = 0;
    int32_t MissingNormalCount = 0;
    int16_t Priority = 500;  // progress interval, 10 to 3000
    // The corners that the last run gave normals.
    int32_t CornersGivenNormals = 0;
};

// Items between two progress calls of a writer: Priority / 10, halves to even, at least 1.
int32_t writerProgressStep(int16_t priority);

}  // namespace marlquin
