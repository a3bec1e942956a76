#pragma once
// The program-wide global atom that names the window property tying a subclassed window to its
// Hookmere. Made on first use; deleted when the program ends.
#include <cstdint>

#include "platform/winmsg.h"

namespace marlquin::controls {

class Atomizer {
public:
    static Atomizer& instance();
    // The atom, sign-extended from 16 bits as the 32-bit value it is handed around as.
    std::int32_t Value() const { return static_cast<std::int16_t>(atom_); }
    winmsg::Atom atom() const { return atom_; }

    Atomizer(const Atomizer&) = delete;
    Atomizer& operator=(const Atomizer&) = delete;

private:
    Atomizer();
    ~Atomizer();
    winmsg::Atom atom_;
};

}  // namespace marlquin::controls
