#pragma once
// Reading a Wavefront OBJ file into the mesh store: a sizing pass that counts lines, a reading
// pass that interprets them, then the triangulation.
#include <string>

#include "mesh/reading_threads.h"

namespace marlquin {

struct Job;

// Reads with the threads that RunState::ThreadsPerFile allows.
void ReadOBJ(Job& job, const std::string& path);
void ReadOBJ(Job& job, const std::string& path, const ReadingThreads& threads);

}  // namespace marlquin
