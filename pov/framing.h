#pragma once
// Where the POV-Ray 3.7 scene's camera stands: it frames the true extent of the vertices that the
// triangles use, from the view asked for, so that the model fills about 85% of the picture's
// width or height whatever the picture's proportions.
#include "mesh/run_state.h"
#include "mesh/store.h"

namespace marlquin {

struct Vector3 {
    double x = 0, y = 0, z = 0;
};

// In POV-Ray's axes. The camera stands at target + distance * toCamera, where the scene works out
// distance from the picture's proportions (aspect, its width over its height):
//   distance = max(nearest + halfWidth / (kFill / 2 * aspect), nearest + halfHeight / (kFill / 2)).
struct Framing {
    CameraView view = CameraView::Front;  // the one taken, never Automatic
    Vector3 target;
    Vector3 toCamera;  // unit length
    Vector3 right, up;  // the picture's axes, unit length
    double halfWidth = 1, halfHeight = 1;  // of the model seen along toCamera, around target
    double nearest = 0;                    // how far the model reaches from target toward the camera
    bool skyIsZ = false;                   // the camera looks straight down: the picture's up is +z
};

inline constexpr double kFill = 0.85;

Framing frameModel(const MeshStore& store, CameraView view);

}  // namespace marlquin
