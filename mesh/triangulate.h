#pragma once
// Splitting faces into fans of triangles, with the optional removal of repeated corners.
#include <cstdint>

namespace marlquin {

struct Job;

void MakeTriangleFaces(Job& job);
// With RemoveDegenerates set, removes corners at the position of an earlier corner of face f;
// true when fewer than three corners are left and the face is to be skipped.
bool DegenerateTriangle(Job& job, int32_t f);

}  // namespace marlquin
