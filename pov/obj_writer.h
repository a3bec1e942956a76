#pragma once
// The stored mesh written back as a Wavefront OBJ file: its positions, texture coordinates and
// normals, its faces as stored (repeated corners already removed when the options say so), their
// groups and materials, and the material libraries it names, copied beside it when it goes into
// another folder. Every number is written in the fewest digits that read back as the same
// double, so that reading the file again gives the same store.
#include <string>

namespace marlquin {

struct Job;

void WriteOBJ(Job& job, const std::string& path);

}  // namespace marlquin
