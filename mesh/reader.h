#pragma once
// Reading a Wavefront OBJ file into the mesh store: a sizing pass that counts lines, a reading
// pass that interprets them, then the triangulation.
#include <string>

namespace marlquin {

struct Job;

void ReadOBJ(Job& job, const std::string& path);

}  // namespace marlquin
