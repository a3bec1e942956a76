#pragma once
// The store's numbers rounded to a number of decimal places, so that the files written from it
// are smaller: positions (and the bounds they span), normals and texture coordinates each their
// own number of places, 0 to 15; a negative number leaves them as they are.
#include "mesh/store.h"

namespace marlquin {

inline constexpr int kMostDecimalPlaces = 15;

// The nearest value of that many decimal places (halves away from zero); a value whose places
// the double does not hold stays as it is.
double roundedTo(double value, int places);

struct DecimalPlaces {
    int vertices = -1, normals = -1, uvs = -1;
    bool any() const { return vertices >= 0 || normals >= 0 || uvs >= 0; }
};

void roundStore(MeshStore& store, const DecimalPlaces& places);

}  // namespace marlquin
