#pragma once
// The POV-Ray writers. Each takes the output base (the source's folder and name without
// extension) and appends its own extension.
#include <string>

namespace marlquin {

struct Job;

void WriteuvPOVHeader(Job& job, const std::string& outputBase);    // OutputBase.pov, the scene
void ExportPOVMesh(Job& job, const std::string& outputBase);       // OutputBase.inc, TriMap or uvPOV from triangles
void WriteuvPOVMesh(Job& job, const std::string& outputBase);      // OutputBase.inc, uvPOV from faces
void WriteuvPOVMesh2(Job& job, const std::string& outputBase);     // OutputBase.inc, mesh2
void WritePOV37Mesh2(Job& job, const std::string& outputBase);     // OutputBase.inc, mesh2 for POV-Ray 3.7
void WritePOV_ObeseFaces(Job& job, const std::string& base);       // base + "Obese.pov"

}  // namespace marlquin
