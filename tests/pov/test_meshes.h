#pragma once
// The small meshes the writer tests share.
#include "tests/pov/pov_test_support.h"

namespace marlquin::testing {

// Every kind of triangle the dialects tell apart, in blocks of changing group and material, inside
// the box (-1, 0, -3) to (3, 4, 1):
//   face 1, before any group or material: smooth, with texture coordinates
//   group body, material Skin: a quad (two smooth triangles), then a triangle with a zero normal
//   material "Skin_Left 2" alone changes: a triangle whose second corner has no texture coordinate
//   group head: a triangle without normals
//   material MAT-01.b: a pentagon without normals or texture coordinates
inline void buildMixedMesh(MeshBuilder& mesh) {
    mesh.v(-1, 0, -3).v(3, 0, -3).v(3, 4, 1).v(-1, 4, 1).v(1, 2, 0.5).v(0.25, 1, -0.125);
    mesh.vn(0, 0, 1).vn(0, 1, 0).vn(0.6, -0.8, 0).vn(0, 0, 0);
    mesh.vt(0, 0).vt(1, 0).vt(1, 1).vt(0.5, 0.75);
    mesh.f({{1, 1, 1}, {2, 2, 1}, {5, 4, 1}});
    mesh.g("body").usemtl("Skin");
    mesh.f({{1, 1, 1}, {2, 2, 1}, {3, 3, 2}, {4, 4, 3}});
    mesh.f({{1, 1, 1}, {3, 3, 4}, {5, 4, 2}});
    mesh.usemtl("Skin_Left 2");
    mesh.f({{5, 1, 2}, {6, 0, 2}, {1, 3, 2}});
    mesh.g("head");
    mesh.f({{2, 2, 0}, {3, 3, 0}, {6, 4, 0}});
    mesh.usemtl("MAT-01.b");
    mesh.fan({4, 5, 6, 1, 2});
    mesh.triangulate();
}

// Positions only, in the plane z = 0, no group and no material.
inline void buildBareMesh(MeshBuilder& mesh) {
    mesh.v(0, 0, 0).v(2, 0, 0).v(2, 1.5, 0).v(0, 1.5, 0);
    mesh.fan({1, 2, 3, 4});
    mesh.triangulate();
}

// What a closed pyramid in two materials lacks: nothing, by default.
struct PyramidGaps {
    bool oneNormalMissing = false;  // the top corner of the third side
    bool noUVs = false;             // no texture coordinates at all
};

inline void buildPyramid(MeshBuilder& mesh, PyramidGaps gaps) {
    mesh.v(-1, 0, -1).v(1, 0, -1).v(1, 0, 1).v(-1, 0, 1).v(0, 1.5, 0);
    mesh.vn(0, -1, 0).vn(0, 0.5, -1).vn(1, 0.5, 0).vn(0, 0.5, 1).vn(-1, 0.5, 0);
    if (!gaps.noUVs) mesh.vt(0, 0).vt(1, 0).vt(1, 1).vt(0, 1).vt(0.5, 0.5);
    const int32_t uv = gaps.noUVs ? 0 : 1;  // texture coordinate k of a corner is uv * k
    mesh.g("pyramid").usemtl("Stone");
    mesh.f({{1, 1 * uv, 1}, {4, 4 * uv, 1}, {3, 3 * uv, 1}, {2, 2 * uv, 1}});
    mesh.usemtl("Moss");
    mesh.f({{1, 1 * uv, 2}, {2, 2 * uv, 2}, {5, 5 * uv, 2}});
    mesh.f({{2, 2 * uv, 3}, {3, 3 * uv, 3}, {5, 5 * uv, 3}});
    mesh.f({{3, 3 * uv, 4}, {4, 4 * uv, 4}, {5, 5 * uv, gaps.oneNormalMissing ? 0 : 4}});
    mesh.f({{4, 4 * uv, 5}, {1, 1 * uv, 5}, {5, 5 * uv, 5}});
    mesh.triangulate();
}

// Every corner has a normal and a texture coordinate.
inline void buildCompleteMesh(MeshBuilder& mesh) { buildPyramid(mesh, {}); }
inline void buildPyramidOneNormalMissing(MeshBuilder& mesh) { buildPyramid(mesh, {.oneNormalMissing = true}); }
inline void buildPyramidWithoutUVs(MeshBuilder& mesh) { buildPyramid(mesh, {.noUVs = true}); }

// Faces of 3 to 6 corners in the box (-1, 0, -2) to (1, 2, 2); face 4 repeats a position.
inline void buildObeseMesh(MeshBuilder& mesh) {
    mesh.v(-1, 0, -2).v(1, 0, -2).v(1, 2, 0).v(0, 2, 2).v(-1, 1, 0.5).v(0, 0.5, 0);
    mesh.v(1, 2, 0);  // at the position of vertex 3
    mesh.g("arm").usemtl("Skin");
    mesh.fan({1, 2, 3, 4, 5});
    mesh.fan({1, 2, 3});
    mesh.g("leg");
    mesh.fan({1, 2, 3, 4});
    mesh.fan({1, 2, 3, 7, 5});
    mesh.fan({6, 1, 2, 3, 4, 5});
    mesh.usemtl("Cloth");
    mesh.fan({6, 1, 2, 3, 4, 5});
    mesh.triangulate();
}

}  // namespace marlquin::testing
