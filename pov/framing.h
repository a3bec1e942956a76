#pragma once
// Where the POV-Ray 3.7 scene's camera stands: it frames the true extent of the vertices that the
// triangles use, from the view asked for, so that the model fills about 85% of the picture's
// width or height whatever the picture's proportions.
#include <vector>

#include "run/run_state.h"
#include "mesh/store.h"

namespace marlquin {

struct Vector3 {
    double x = 0, y = 0, z = 0;
};

// A distance of the camera from the target that keeps some vertices within the picture's width:
// at + perAspect / aspect, where aspect is the picture's width over its height.
struct WidthFit {
    double at = 0, perAspect = 0;
};

// In POV-Ray's axes. The camera stands at target + distance * toCamera, where the scene works out
// distance from the picture's proportions: the largest of heightFit and the widthFits for its
// aspect, the nearest distance at which every vertex is inside kFill of the picture's height and
// width (the widthFits are exact at the usual proportions, from 1:4 to 4:1, and near it between).
struct Framing {
    CameraView view = CameraView::Front;  // the one taken, never Automatic
    Vector3 target;
    Vector3 toCamera;  // unit length
    Vector3 right, up;  // the picture's axes, unit length
    double heightFit = 1;
    std::vector<WidthFit> widthFits;
    bool skyIsZ = false;                   // the camera looks straight down: the picture's up is +z
};

inline constexpr double kFill = 0.85;

// threads: as for threadsFor.
Framing frameModel(const MeshStore& store, CameraView view, unsigned threads = 0);

// The used vertices that stand out farthest in one of many directions spread around the model, in
// the store's axes: framed together, the outlines of several models frame all of them to within
// a fraction of a percent of their size, as their vertices would.
std::vector<PointRecord> outlineOf(const MeshStore& store, unsigned threads = 0);
// Frames the points as frameModel frames a model whose vertices they are.
Framing framePoints(const std::vector<PointRecord>& points, CameraView view, unsigned threads = 0);

}  // namespace marlquin
