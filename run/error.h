#pragma once
// The one error type of the conversion core. Nothing below the driver catches it; the driver
// turns it into the single error report, quoting CurrentAction and CurrentProcedure as they
// stood when it was thrown.
#include <stdexcept>
#include <string>

namespace marlquin {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& description) : std::runtime_error(description) {}
    const char* description() const noexcept { return what(); }
};

[[noreturn]] inline void fail(const std::string& description) { throw ConversionError(description); }

}  // namespace marlquin
