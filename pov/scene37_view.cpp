#include "pov/scene37_view.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace marlquin {

namespace {

void putVector(LineBuffer& out, const Vector3& v) { out.append("<", Signed{v.x}, ",", Signed{v.y}, ",", Signed{v.z}, ">"); }

bool samePlace(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void declareVector(LineBuffer& out, const char* name, const Vector3& v) {
    out.append("#declare ", name, " = ");
    putVector(out, v);
    out.line(";");
}

// The lights, as shares of full white: the key and the fill together light a white face toward
// the camera to about 92% of white, and the spot of a white sphere that faces them both stays
// short of clipping; the key is strong beside the fill, so that shapes read from their shading.
constexpr double kKeyLight = 1.1, kFillLight = 0.3, kRimLight = 0.7;

// POV-Ray gives highlights only from lights that may cast shadows; the 3.7 scene's model casts
// none (see writeUnion).
void writeLight(LineBuffer& out, const Vector3& direction, double strength, bool highlights) {
    out.append("light_source { MarlquinViewCentre + 3 * MarlquinViewDistance * ");
    putVector(out, direction);
    out.line(" rgb ", Bare{strength}, highlights ? " }" : " shadowless }");
}

}  // namespace

// The camera's places are keyed by 1 / aspect, in which the distance that keeps a model's width
// in the picture grows in proportion: between two keys the straight line frames it nearly as the
// keys do, never too large. Beyond the first and last keys the place is theirs.
void writeFramedCamera(LineBuffer& out, const Framing& f) {
    out.line("#declare MarlquinViewAspect = image_width / image_height;");
    out.line("#declare MarlquinViewKey = 1 / MarlquinViewAspect;");
    std::vector<std::pair<double, Vector3>> keys;  // from the largest key
    for (const CameraPlace& place : f.places) keys.push_back({1 / place.aspect, {place.across, place.upward, place.distance}});
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [key, place] = keys[i];
        out.append(i == 0 ? "#if" : "#elseif", " (MarlquinViewKey >= ", Bare{key}, ") #declare MarlquinViewPlace = ");
        putVector(out, place);
        if (i > 0 && !samePlace(place, keys[i - 1].second)) {
            const auto& [above, placeAbove] = keys[i - 1];
            out.append(" + (MarlquinViewKey - ", Bare{key}, ") / ", Bare{above - key}, " * (");
            putVector(out, placeAbove);
            out.append(" - ");
            putVector(out, place);
            out.append(")");
        }
        out.line(";");
    }
    out.append("#else #declare MarlquinViewPlace = ");
    putVector(out, keys.back().second);
    out.line(";");
    out.line("#end");
    declareVector(out, "MarlquinViewCentre", f.centre);
    declareVector(out, "MarlquinViewRight", f.right);
    declareVector(out, "MarlquinViewUp", f.up);
    declareVector(out, "MarlquinViewToCamera", f.toCamera);
    out.line("#declare MarlquinViewDistance = MarlquinViewPlace.z;");
    out.line("#declare MarlquinViewLocation = MarlquinViewCentre + MarlquinViewPlace.x * MarlquinViewRight + "
             "MarlquinViewPlace.y * MarlquinViewUp + MarlquinViewDistance * MarlquinViewToCamera;");
    out.line("camera {");
    out.line("    location MarlquinViewLocation");
    out.line("    direction z * ", Bare{kLens});
    out.line("    right x * MarlquinViewAspect");
    out.append("    sky ");
    putVector(out, f.sky);
    out.endLine();
    out.line("    look_at MarlquinViewLocation - MarlquinViewToCamera");
    out.line("}");
}

void writeCamera(LineBuffer& out, const Camera& camera, const Vector3& centre) {
    const Framing f = framingOf(camera, centre);
    out.line("#declare MarlquinViewAspect = image_width / image_height;");
    declareVector(out, "MarlquinViewCentre", f.centre);
    declareVector(out, "MarlquinViewRight", f.right);
    declareVector(out, "MarlquinViewUp", f.up);
    declareVector(out, "MarlquinViewToCamera", f.toCamera);
    declareVector(out, "MarlquinViewLocation", povAxesOf(camera.location));
    out.line("#declare MarlquinViewDistance = vlength(MarlquinViewLocation - MarlquinViewCentre);");
    out.line("camera {");
    out.line("    location MarlquinViewLocation");
    // The picture's height is 1 at the direction's length.
    out.line("    direction z * ", Bare{0.5 / std::tan(camera.fieldOfView * std::numbers::pi / 360)});
    out.line("    right x * MarlquinViewAspect");
    out.append("    sky ");
    putVector(out, f.sky);
    out.endLine();
    out.append("    look_at ");
    putVector(out, povAxesOf(camera.lookAt));
    out.endLine();
    out.line("}");
}

void writeLights(LineBuffer& out, const Framing& f) {
    const LightDirections lights = lightDirectionsOf(f);
    writeLight(out, lights.key, kKeyLight, true);
    writeLight(out, lights.fill, kFillLight, false);
    writeLight(out, lights.rim, kRimLight, false);
}

// The background's shade follows the height in the picture: the pattern's y / z is that height in
// the camera's axes, which the matrix turns the pattern into; it fills the lower half of the
// colour map. Where the camera never looks (beside and behind it: z below 0.2, wider than the
// widest picture's 78 degrees from the middle) a soft studio fills the upper half, which only a
// glossy surface shows: a bright wall on the key light's side (x below 0) and a lighter ceiling, so
// that the faces of a gloss-black model, reflecting them, stand apart.
void writeFinishAndBackground(LineBuffer& out, const Framing& f) {
    out.line("#default { finish { ambient ", Bare{kSceneAmbient}, " diffuse ", Bare{kSceneDiffuse}, " } }");
    const Vector3& r = f.right;
    const Vector3& u = f.up;
    const Vector3 ahead{-f.toCamera.x, -f.toCamera.y, -f.toCamera.z};
    out.line("sky_sphere { pigment {");
    out.line("    function { min(0.5 * min(max(0.5 + ", Bare{kLens}, " * y / max(z, 0.001), 0), 1) + ",
             "min(max((0.2 - z) / 0.2, 0), 1) * (0.9 * max(-x, 0) + 0.4 * max(y, 0)), 1) }");
    out.line("    color_map { [0 srgb <0.31, 0.32, 0.34>] [0.5 srgb <0.4, 0.41, 0.44>] [1 srgb <0.95, 0.95, 0.95>] }");
    out.line("    matrix <", Signed{r.x}, ",", Signed{r.y}, ",", Signed{r.z}, ", ", Signed{u.x}, ",", Signed{u.y}, ",", Signed{u.z},
             ", ", Signed{ahead.x}, ",", Signed{ahead.y}, ",", Signed{ahead.z}, ", 0, 0, 0>");
    out.line("} }");
}

void writeFramedView(LineBuffer& out, const Framing& f) {
    writeFramedCamera(out, f);
    writeLights(out, f);
    writeFinishAndBackground(out, f);
}

void writeCameraView(LineBuffer& out, const Camera& camera, const Vector3& centre) {
    writeCamera(out, camera, centre);
    const Framing f = framingOf(camera, centre);
    writeLights(out, f);
    writeFinishAndBackground(out, f);
}

}  // namespace marlquin
