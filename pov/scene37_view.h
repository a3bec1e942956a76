#pragma once
// How the POV-Ray 3.7 scene shows its model, given the camera's framing: the camera, three lights
// turned from it (a key light above and to the left of the camera, a soft fill light on the other
// side and a rim light behind the model), and a grey background that grows lighter toward the
// picture's top. Dark models stand out against it, white ones do not clip, and every scene that
// frames a model (a still or an animation) calls these.
#include "pov/camera.h"
#include "pov/framing.h"
#include "pov/output.h"

namespace marlquin {

// The finish of every surface: ambient and diffuse.
inline constexpr double kSceneAmbient = 0.06;
inline constexpr double kSceneDiffuse = 0.75;

// The camera for the picture's proportions, and the MarlquinView... declarations it is placed by:
// MarlquinViewCentre, MarlquinViewDistance (from the centre), MarlquinViewLocation,
// MarlquinViewRight, MarlquinViewUp and MarlquinViewToCamera.
void writeFramedCamera(LineBuffer& out, const Framing& framing);
// The same declarations for a camera of its own (in the model's axes), and the camera; centre is
// the model's, in POV-Ray's axes. Its picture is as wide as the picture's proportion makes it.
void writeCamera(LineBuffer& out, const Camera& camera, const Vector3& centre);
// The lights, placed from the declarations of writeFramedCamera.
void writeLights(LineBuffer& out, const Framing& framing);
// The default finish and the background.
void writeFinishAndBackground(LineBuffer& out, const Framing& framing);

// The three above in order.
void writeFramedView(LineBuffer& out, const Framing& framing);
// The camera's, its lights and background.
void writeCameraView(LineBuffer& out, const Camera& camera, const Vector3& centre);

}  // namespace marlquin
