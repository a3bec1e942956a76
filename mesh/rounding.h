#pragma once
// The store's numbers rounded to a number of decimal places, so that the files written from it
// are smaller: positions (and the bounds they span), normals and texture coordinates each their
// own number of places, 0 to 15; a negative number leaves them as they are.
#include <array>
#include <vector>

#include "mesh/store.h"
#include "run/run_state.h"

namespace marlquin {

inline constexpr int kMostDecimalPlaces = 15;

// The nearest value of that many decimal places (halves away from zero); a value whose places
// the double does not hold stays as it is.
double roundedTo(double value, int places);

struct DecimalPlaces {
    int vertices = -1, normals = -1, uvs = -1;
    bool any() const { return vertices >= 0 || normals >= 0 || uvs >= 0; }
};

// The places the run's settings ask for.
DecimalPlaces placesAskedBy(const RunState& run);

// Rounds the store itself, for a store that nothing keeps after the files are written.
void roundStore(MeshStore& store, const DecimalPlaces& places);

// While it lives, the store holds rounded copies of the lists that have places (and of the bounds,
// with the positions); when it ends, however the work in between ended, the store has its own
// numbers back, so that a store kept after a write stays as it was read. Nothing is copied when
// no places are asked for.
class RoundedWhileWriting {
public:
    RoundedWhileWriting(MeshStore& store, const DecimalPlaces& places);
    RoundedWhileWriting(const RoundedWhileWriting&) = delete;
    RoundedWhileWriting& operator=(const RoundedWhileWriting&) = delete;
    ~RoundedWhileWriting() { swapWithStore(); }

private:
    void swapWithStore();

    MeshStore& store_;
    DecimalPlaces places_;
    std::vector<PointRecord> vertices_, normals_;
    std::vector<UVRecord> uvs_;
    std::array<double, 6> bounds_{};
};

}  // namespace marlquin
