#pragma once
// Where the POV-Ray 3.7 scene's camera stands: it frames the true extent of the vertices that the
// triangles use, from the view asked for, so that the model's silhouette fills about 85% of the
// picture's width or height whatever the picture's proportions, and stands in its middle as the
// perspective shows it (near parts look larger than far ones).
#include <limits>
#include <string>
#include <vector>

#include "mesh/store.h"
#include "run/camera.h"
#include "run/run_state.h"

namespace marlquin {

// The box of the vertices that some triangle uses, in POV-Ray's axes; empty when there are none.
struct ModelBox {
    Vector3 low, high;
    bool empty = true;
};

// threads: as for threadsFor.
ModelBox usedBoxOf(const MeshStore& store, unsigned threads = 0);

// What the POV-Ray 3.7 mesh include subtracts from every vertex, and translates the mesh back by,
// in POV-Ray's axes: POV-Ray keeps a mesh's vertices in single precision, so a
// model far from the origin would crack. It is the middle of the box rounded to a coarse step
// (between 10 and 100 times the box's size, a power of ten), so that a model near the origin keeps
// its numbers and the offset reads short; zero for an empty or flat-to-a-point box.
Vector3 meshOffsetOf(const ModelBox& box);

// What the POV-Ray 3.7 mesh include divides every vertex by (after the offset), and scales the
// mesh back by: POV-Ray finds no triangle in a mesh of more than about 1e7 units across, so a
// model larger than kLargestPlainMesh is written in a unit of a power of ten near its size. 1 for
// any other.
inline constexpr double kLargestPlainMesh = 1e5;
double meshUnitOf(const ModelBox& box);

// Where the camera stands for pictures of one proportion (width over height): at
// centre + across * right + upward * up + distance * toCamera, looking along -toCamera.
struct CameraPlace {
    double aspect = 1;
    double across = 0, upward = 0, distance = 1;
};

// In POV-Ray's axes.
struct Framing {
    CameraView view = CameraView::Front;  // the one taken, never Automatic
    Vector3 centre;                       // of the box of the used vertices
    Vector3 toCamera;                     // unit length
    Vector3 right, up;                    // the picture's axes, unit length
    Vector3 sky;                          // the model's up, or the picture's up when looking along it
    // For the proportions of kFramedAspects, in that order: there the model fills kFill of the
    // picture's width or height and its silhouette's box is centred; between them, a camera
    // placed in proportion to 1 / aspect frames it nearly so.
    std::vector<CameraPlace> places;
};

inline constexpr double kFill = 0.85;
// The length of the camera's direction: the picture's height is 1 at this distance, a field of
// view of about 32 degrees up and down, narrower than POV-Ray's own (53), so that a model close up
// is not drawn out of shape.
inline constexpr double kLens = 1.75;
inline constexpr double kFramedAspects[] = {1.0 / 16, 0.125, 0.25, 0.5, 0.75, 1, 4.0 / 3, 16.0 / 9, 2, 3, 4, 8, 16};

// POV-Ray sees nothing much nearer than 1e-5 units or farther than 1e7 (and a camera's look-at
// one unit off a location 1e16 out is the location): the scene of a model far out, tiny or vast
// moves the model to the origin and scales it by a power of ten, and frames it there.
struct ViewSpace {
    bool moved = false;
    Vector3 shift;     // added to every point first
    double scale = 1;  // then multiplied
};
ViewSpace viewSpaceOf(const Framing& framing);
// POV-Ray bounds an object by its box after each of its transforms, and a box beyond about 1e10
// units from the origin is lost: a model reaching farther than kFarthestRendered cannot be moved
// into view, nor shown. Why, for the user, when the box (either axes) reaches farther; else empty.
inline constexpr double kFarthestRendered = 1e9;
std::string unrenderableReachOf(const Vector3& low, const Vector3& high);
// The framing of the same view of the model moved into the space.
Framing inViewSpace(const Framing& framing, const ViewSpace& space);

// The directions of the scene's lights, unit length, from the model toward each light, turned
// from the view: the key light above and to the left of the camera, a fainter fill light on the
// other side, and a rim light behind the model and above it, which outlines its top and sides.
struct LightDirections {
    Vector3 key, fill, rim;
};
LightDirections lightDirectionsOf(const Framing& framing);

// threads: as for threadsFor. Vertices that are no numbers, or that lie farther than farthest
// from the origin along an axis, are left out.
Framing frameModel(const MeshStore& store, CameraView view, UpAxis up = UpAxis::Y, unsigned threads = 0,
                   double farthest = std::numeric_limits<double>::max());
// The same from the direction and picture axes of aim (its toCamera, right, up and sky).
Framing frameModelAlong(const MeshStore& store, const Framing& aim, unsigned threads = 0,
                        double farthest = std::numeric_limits<double>::max());

// The used vertices that stand out farthest in one of many directions spread around the model, in
// the store's axes: framed together, the outlines of several models frame all of them to within
// a fraction of a percent of their size, as their vertices would.
std::vector<PointRecord> outlineOf(const MeshStore& store, unsigned threads = 0);
// Frames the points as frameModel frames a model whose vertices they are.
Framing framePoints(const std::vector<PointRecord>& points, CameraView view, UpAxis up = UpAxis::Y, unsigned threads = 0);

}  // namespace marlquin
