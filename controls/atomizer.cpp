#include "controls/atomizer.h"

#include <unistd.h>

#include <string>

namespace marlquin::controls {

// The name is the program's instance (its process id here) followed by this object's address,
// both in decimal, so that no other program's atom can share it.
Atomizer::Atomizer()
    : atom_(winmsg::globalAddAtom(std::to_string(getpid()) + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {}

Atomizer::~Atomizer() { winmsg::globalDeleteAtom(atom_); }

Atomizer& Atomizer::instance() {
    static Atomizer atomizer;
    return atomizer;
}

}  // namespace marlquin::controls
