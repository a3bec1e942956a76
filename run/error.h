#pragma once
// The one error type of the conversion core. Nothing below the driver catches it; the driver
// turns it into the single error report, quoting CurrentAction and CurrentProcedure as they
// stood when it was thrown.
#include <new>
#include <stdexcept>
#include <string>

namespace marlquin {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& description) : std::runtime_error(description) {}
    const char* description() const noexcept { return what(); }
};

[[noreturn]] inline void fail(const std::string& description) { throw ConversionError(description); }

struct CurrentError {
    std::string description;
    bool foreseen = false;  // thrown by a check of the program's own
};

// The error being handled, for its report; called only inside a catch of std::exception.
inline CurrentError currentError() {
    try {
        throw;
    } catch (const ConversionError& error) {
        return {error.description(), true};
    } catch (const std::bad_alloc&) {
        return {"out of memory"};
    } catch (const std::exception& error) {
        return {error.what()};
    }
}

}  // namespace marlquin
