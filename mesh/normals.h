#pragma once
// Normals the mesh does not name: the flat normal of a triangle, and smooth normals for a mesh
// that has none, made from the faces around each vertex up to a crease angle.
#include <cstdint>
#include <span>
#include <vector>

#include "mesh/store.h"

namespace marlquin {

// The unit normal of the triangle's plane, in the OBJ file's axes (the corners turn
// anticlockwise around it); straight up for a triangle without area.
PointRecord flatNormal(const MeshStore& store, const TriangleRecord& triangle);

struct SmoothNormals {
    std::vector<PointRecord> normals;    // unit length
    std::vector<int32_t> cornerNormals;  // 0-based into normals, three for each triangle given
};

// A normal for each corner of the triangles (triangle numbers, in order): the area-weighted mean
// of the normals of the triangles given that share its vertex and meet its own triangle at no more
// than creaseDegrees, so that edges sharper than that stay sharp. Corners of a vertex that get the
// same normal share one entry.
SmoothNormals smoothNormals(const MeshStore& store, std::span<const int32_t> triangles, double creaseDegrees);

}  // namespace marlquin
