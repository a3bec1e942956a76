#pragma once
// The camera (run/camera.h) as the framing places it for the named views, as the 3D view moves it
// (orbit, pan, zoom, frame all), and as a command line names it.
#include <optional>
#include <string>
#include <string_view>

#include "mesh/store.h"
#include "pov/framing.h"
#include "run/camera.h"
#include "run/run_state.h"

namespace marlquin {

// A point or direction of the model's axes in POV-Ray's, whose z is turned around, or the other way.
Vector3 povAxesOf(const Vector3& v);

// The field of view of the POV-Ray 3.7 scene's framed camera (kLens).
double defaultFieldOfView();

// The camera that the framing places for pictures of that proportion (width over height), as the
// 3.7 scene's camera stands at that proportion; it looks at the point ahead of it at the model's
// centre's distance.
Camera cameraOf(const Framing& framing, double aspect);

// The camera's picture axes and direction, in POV-Ray's axes, with the model's centre: a framing
// without places, from which the lights and the background are turned.
Framing framingOf(const Camera& camera, const Vector3& centre);

// The model's up axis in its own axes, and the way its back faces (the picture's up looking down
// on it).
Vector3 upOf(UpAxis up);
Vector3 backOf(UpAxis up);

// A camera at location looking at lookAt with the model's up axis upright, or, looking along that
// axis, the model's back up in the picture (as the top view has it). Nothing for two points that
// are one, or a field of view not strictly between 0 and 180 degrees.
std::optional<Camera> cameraLookingAt(const Vector3& location, const Vector3& lookAt, UpAxis up, double fieldOfView);

// "X,Y,Z:LX,LY,LZ" with an optional ":FOV": the location, the point looked at and the field of
// view in degrees (the default one when not given); nothing for any other text.
std::optional<Camera> cameraFromText(std::string_view text, UpAxis up);
// The text that cameraFromText reads back as the same camera (the numbers in their shortest exact
// form).
std::string textOf(const Camera& camera);

// The 3D view's moves. Orbit turns the camera around the point it looks at: azimuth degrees around
// the model's up axis (toward the camera's right), elevation degrees over it (upward), the up axis
// kept upright and the camera short of looking straight along it.
Camera orbited(const Camera& camera, double azimuth, double elevation, UpAxis up);
// Moves the camera and its point across the picture, by shares of the picture's height at the
// point's distance (right and up).
Camera panned(const Camera& camera, double right, double upward);
// Moves the camera toward (factor below 1) or away from the point of the plane of the point it
// looks at that shows at (x, y) in the picture, from -1 to 1 across and up; that point stays where
// it shows.
Camera zoomedToward(const Camera& camera, double aspect, double x, double y, double factor);
// A vertex farther out than this along an axis (a stray point of a damaged file) is no part of the
// model that the 3D view frames: it would leave the rest a dot.
inline constexpr double kFarthestShown = 1e15;

// The camera that frames the model from the camera's direction, as the named views frame it.
Camera framedAlong(const Camera& camera, const MeshStore& store, double aspect, unsigned threads = 0);
// The camera of a named view, as the 3.7 scene frames it at that proportion. Both leave out the
// vertices beyond kFarthestShown.
Camera namedView(const MeshStore& store, CameraView view, UpAxis up, double aspect, unsigned threads = 0);

}  // namespace marlquin
