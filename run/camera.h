#pragma once
// A camera: where it stands, the point it looks at, the way that shows as up in its picture (POV-Ray's
// sky) and its vertical field of view, in the model's own axes (those of the OBJ file). The picture's
// width follows its proportions. The 3.7 scene, the preview and the window's 3D view share it.
#include <cmath>

namespace marlquin {

struct Vector3 {
    double x = 0, y = 0, z = 0;
};

inline double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 times(double k, const Vector3& a) { return {k * a.x, k * a.y, k * a.z}; }
inline Vector3 negated(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vector3& a) { return std::sqrt(dot(a, a)); }
inline Vector3 unit(const Vector3& v) { return times(1 / length(v), v); }

struct Camera {
    Vector3 location;
    Vector3 lookAt;
    Vector3 up{0, 1, 0};
    double fieldOfView = 0;  // degrees, from the picture's bottom to its top
};

}  // namespace marlquin
