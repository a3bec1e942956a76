/*
 * Empties the mesh store, adds names to it, tests records for normals and shows held library
 * warnings. The store functions first write their own name to CurrentProcedure, and the caller's
 * is not put back.
 */
#include "mesh/job.h"

namespace marlquin {

void InitialiseDataStore(Job& job) {
    job.run.CurrentProcedure = "in InitialiseDataStore";
    MeshStore& s = job.store;
    // Position 0 holds a blank record, so real elements count from 1 and HasNormals can read index
    // 0 as no normal.
    s.Vertices.assign(1, {});
    s.Normals.assign(1, {});
    s.UVs.assign(1, {});
    s.Faces.assign(1, {});
    s.Corners.clear();
    s.Triangles.assign(1, {});
    s.Materials.clear();
    s.Groups.clear();
    s.MaterialLibraries.clear();
    s.Library = {};
    s.trianglesMadeUpToFace = 0;
    s.BoundsMaxX = s.BoundsMaxY = s.BoundsMaxZ = 0;
    s.BoundsMinX = s.BoundsMinY = s.BoundsMinZ = 0;
}

int16_t AddMaterial(Job& job, std::string_view name) {
    job.run.CurrentProcedure = "in AddMaterial";
    return job.store.Materials.add(name);
}

int16_t AddGroup(Job& job, std::string_view name) {
    job.run.CurrentProcedure = "in AddGroup";
    return job.store.Groups.add(name);
}

bool HasNormals(Job& job, const FaceRecord& face) {
    job.run.CurrentProcedure = "in HasNormals";
    const Corner* corners = job.store.corners(face);
    for (int k = 0; k < face.NumVertices; ++k)
        if (corners[k].normal == 0) return false;
    return true;
}

bool HasNormals(Job& job, const TriangleRecord& triangle) {
    job.run.CurrentProcedure = "in HasNormals";
    const MeshStore& s = job.store;
    return s.corner(triangle, 0).normal != 0 && s.corner(triangle, 1).normal != 0 && s.corner(triangle, 2).normal != 0;
}

void showHeldLibraryWarnings(Job& job) {
    if (!job.run.LibraryWarningsHeld) return;
    // Cleared before the loop, so a call made while a warning is being shown returns at once; the
    // warnings stay in the library.
    job.run.LibraryWarningsHeld = false;
    for (const HeldWarning& warning : job.store.Library.warnings()) job.ui.warning(warning.text, {warning.file, warning.line});
}

}  // namespace marlquin
