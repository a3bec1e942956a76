#include "pov/camera.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace marlquin {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }
double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// How near the camera's direction comes to the model's up axis while orbiting: short of it, the
// way up in the picture stays the axis.
constexpr double kMostElevation = 89.5;

// The direction's share along the up axis beyond which the camera looks along it.
constexpr double kAlongAxis = 1 - 1e-9;

bool isFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The picture's axes of a camera in the model's axes: ahead, right and up, unit length.
struct PictureAxes {
    Vector3 ahead, right, up;
};

PictureAxes pictureAxesOf(const Camera& c) {
    const Vector3 ahead = unit(minus(c.lookAt, c.location));
    const Vector3 right = unit(cross(ahead, c.up));
    return {ahead, right, cross(right, ahead)};
}

// The half height of the picture at the distance of the point the camera looks at.
double halfHeightAtLookAt(const Camera& c) {
    return length(minus(c.lookAt, c.location)) * std::tan(radians(c.fieldOfView) / 2);
}

// Turned around the unit axis by the angle (right-handed).
Vector3 turned(const Vector3& v, const Vector3& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return plus(plus(times(c, v), times(s, cross(axis, v))), times(dot(axis, v) * (1 - c), axis));
}

Vector3 level(const Vector3& v, const Vector3& axis) { return minus(v, times(dot(v, axis), axis)); }

// One number of the text, whole: finite, nothing after it.
std::optional<double> numberOf(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<Vector3> pointOf(std::string_view text) {
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find(',') : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const std::optional<double> value = numberOf(text.substr(0, end));  // a fourth number fails the third
        if (!value) return std::nullopt;
        parts[i] = *value;
        if (i < 2) text.remove_prefix(end + 1);
    }
    return Vector3{parts[0], parts[1], parts[2]};
}

void putNumber(std::string& text, double value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, error == std::errc() ? end : digits);
}

void putPoint(std::string& text, const Vector3& p) {
    putNumber(text, p.x);
    text += ',';
    putNumber(text, p.y);
    text += ',';
    putNumber(text, p.z);
}

// As the scene's spline of places: keyed by 1 / aspect, straight between its keys, the end's place
// beyond either end. The places go from narrow pictures to wide ones, so their keys fall.
CameraPlace placeAt(const std::vector<CameraPlace>& places, double aspect) {
    if (places.empty()) return {};
    const double key = 1 / aspect;
    if (!(key < 1 / places.front().aspect)) return places.front();
    for (std::size_t i = 0; i + 1 < places.size(); ++i) {
        const CameraPlace& high = places[i];
        const CameraPlace& low = places[i + 1];
        if (key < 1 / low.aspect) continue;
        const double t = (key - 1 / low.aspect) / (1 / high.aspect - 1 / low.aspect);
        auto between = [t](double a, double b) { return a + t * (b - a); };
        return {aspect, between(low.across, high.across), between(low.upward, high.upward), between(low.distance, high.distance)};
    }
    return places.back();
}

}  // namespace

Vector3 povAxesOf(const Vector3& v) { return {v.x, v.y, -v.z}; }

double defaultFieldOfView() { return degrees(2 * std::atan(0.5 / kLens)); }

Camera cameraOf(const Framing& f, double aspect) {
    const CameraPlace place = placeAt(f.places, aspect);
    const Vector3 location = plus(plus(plus(f.centre, times(place.across, f.right)), times(place.upward, f.up)),
                                  times(place.distance, f.toCamera));
    const Vector3 lookAt = minus(location, times(place.distance, f.toCamera));
    return {povAxesOf(location), povAxesOf(lookAt), povAxesOf(f.sky), defaultFieldOfView()};
}

Framing framingOf(const Camera& camera, const Vector3& centre) {
    Framing f;
    f.centre = centre;
    f.toCamera = unit(povAxesOf(minus(camera.location, camera.lookAt)));
    f.sky = povAxesOf(camera.up);
    f.right = unit(cross(f.toCamera, f.sky));  // POV-Ray's axes turn the other way
    f.up = cross(f.right, f.toCamera);
    return f;
}

Vector3 upOf(UpAxis up) { return up == UpAxis::Z ? Vector3{0, 0, 1} : Vector3{0, 1, 0}; }
Vector3 backOf(UpAxis up) { return up == UpAxis::Z ? Vector3{0, 1, 0} : Vector3{0, 0, -1}; }

std::optional<Camera> cameraLookingAt(const Vector3& location, const Vector3& lookAt, UpAxis up, double fieldOfView) {
    const Vector3 ahead = minus(lookAt, location);
    if (!isFinite(location) || !isFinite(lookAt) || !(length(ahead) > 0) || !std::isfinite(length(ahead))) return std::nullopt;
    if (!(fieldOfView > 0 && fieldOfView < 180)) return std::nullopt;
    const bool alongAxis = std::abs(dot(unit(ahead), upOf(up))) > kAlongAxis;
    return Camera{location, lookAt, alongAxis ? backOf(up) : upOf(up), fieldOfView};
}

std::optional<Camera> cameraFromText(std::string_view text, UpAxis up) {
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find(':', first + 1);
    const std::optional<Vector3> location = pointOf(text.substr(0, first));
    const std::optional<Vector3> lookAt = pointOf(text.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
    std::optional<double> fieldOfView = defaultFieldOfView();
    if (second != std::string_view::npos) fieldOfView = numberOf(text.substr(second + 1));
    if (!location || !lookAt || !fieldOfView) return std::nullopt;
    return cameraLookingAt(*location, *lookAt, up, *fieldOfView);
}

std::string textOf(const Camera& camera) {
    std::string text;
    putPoint(text, camera.location);
    text += ':';
    putPoint(text, camera.lookAt);
    text += ':';
    putNumber(text, camera.fieldOfView);
    return text;
}

Camera orbited(const Camera& c, double azimuth, double elevation, UpAxis up) {
    const Vector3 axis = upOf(up);
    const Vector3 offset = minus(c.location, c.lookAt);
    const double distance = length(offset);
    const double height = std::clamp(dot(offset, axis) / distance, -1.0, 1.0);
    const double was = degrees(std::asin(height));
    // Looking along the axis, the heading is the one the picture's up gives: the way the camera
    // came up (or down) from.
    Vector3 heading = level(offset, axis);
    if (length(heading) < 1e-9 * distance) heading = times(was > 0 ? -1 : 1, level(c.up, axis));
    heading = unit(turned(unit(heading), axis, radians(azimuth)));
    const double now = radians(std::clamp(was + elevation, -kMostElevation, kMostElevation));
    const Vector3 to = plus(times(std::cos(now), heading), times(std::sin(now), axis));
    return {plus(c.lookAt, times(distance, to)), c.lookAt, axis, c.fieldOfView};
}

Camera panned(const Camera& c, double right, double upward) {
    const PictureAxes axes = pictureAxesOf(c);
    const double height = 2 * halfHeightAtLookAt(c);
    const Vector3 shift = plus(times(right * height, axes.right), times(upward * height, axes.up));
    return {plus(c.location, shift), plus(c.lookAt, shift), c.up, c.fieldOfView};
}

Camera zoomedToward(const Camera& c, double aspect, double x, double y, double factor) {
    const PictureAxes axes = pictureAxesOf(c);
    const double halfHeight = halfHeightAtLookAt(c);
    const Vector3 toward = plus(c.lookAt, plus(times(x * halfHeight * aspect, axes.right), times(y * halfHeight, axes.up)));
    return {plus(toward, times(factor, minus(c.location, toward))), plus(toward, times(factor, minus(c.lookAt, toward))), c.up,
            c.fieldOfView};
}

Camera framedAlong(const Camera& c, const MeshStore& store, double aspect, unsigned threads) {
    return cameraOf(frameModelAlong(store, framingOf(c, {}), threads, kFarthestShown), aspect);
}

Camera namedView(const MeshStore& store, CameraView view, UpAxis up, double aspect, unsigned threads) {
    return cameraOf(frameModel(store, view, up, threads, kFarthestShown), aspect);
}

}  // namespace marlquin
