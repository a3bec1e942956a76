#pragma once
// Splitting faces into fans of triangles, with the optional removal of repeated corners.
#include <cstdint>

namespace marlquin {

struct Job;

// How many threads split the faces. A large store is split in chunks of faces on several
// threads, with exactly the result of splitting it in order on one.
struct TriangulationThreads {
    unsigned threads = 1;             // 0: one per processor the process may use
    int32_t smallestStore = 100'000;  // stores of fewer faces are split in order
    int32_t facesPerChunk = 0;        // 0: chosen from the faces and the threads
};

void MakeTriangleFaces(Job& job, const TriangulationThreads& threads = {});
// With RemoveDegenerates set, removes corners at the position of an earlier corner of face f;
// true when fewer than three corners are left and the face is to be skipped.
bool DegenerateTriangle(Job& job, int32_t f);

}  // namespace marlquin
