#pragma once
// Double-sided models: many exporters write every face twice, the second copy with its corners in
// reverse order (and its normals negated). POV-Ray shows both coincident copies, which fight
// over every pixel, so the POV-Ray 3.7 mesh keeps only the first of such a pair.
#include <cstdint>
#include <vector>

#include "mesh/store.h"

namespace marlquin {

struct ReversedCopies {
    int32_t faces = 0;                  // faces that repeat an earlier face in reverse
    std::vector<bool> triangleLeftOut;  // by triangle number; empty when faces is 0
};

// Finds the faces whose vertex indices are those of an earlier face in reverse cyclic order
// (1 2 3 after 3 2 1, or 2 1 3): each earlier face pairs with one such copy at most, so a face
// written twice in each direction keeps one copy of each pair. threads: as for threadsFor.
ReversedCopies findReversedCopies(const MeshStore& store, unsigned threads = 0);

}  // namespace marlquin
