#include "run/run_state.h"

#include <cmath>

namespace marlquin {

int32_t writerProgressStep(int16_t priority) {
    auto step = static_cast<int32_t>(std::nearbyint(priority / 10.0));  // the default rounding mode is halves to even
    return step < 1 ? 1 : step;
}

}  // namespace marlquin
