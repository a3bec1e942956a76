#pragma once
// The mesh include writers whose long lists are formatted on several threads, with the threads
// given; the writers of writers.h call them with the threads that the run gives one file.
#include <string>

#include "pov/list_writer.h"

namespace marlquin {

struct Job;

enum class Mesh2Dialect { MegaPov05, PovRay37 };

void WriteMesh2With(Job& job, const std::string& outputBase, Mesh2Dialect dialect, const ListThreads& threads);
void ExportPOVMeshWith(Job& job, const std::string& outputBase, const ListThreads& threads);
void WriteuvPOVMeshWith(Job& job, const std::string& outputBase, const ListThreads& threads);

}  // namespace marlquin
