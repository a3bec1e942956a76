/*
 * Turns a run's outcome into the process's exit status, and command-line text into picture sizes
 * and source paths, for the commands of marlquin-cli.
 */
#include "cli/session.h"

namespace marlquin::cli {

int exitStatusOf(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Done: return kDone;
        case RunOutcome::Cancelled: return kCancelled;
        case RunOutcome::Failed: return kErrorReport;
    }
    return kErrorReport;
}

bool parseSize(const std::string& text, int& width, int& height) {
    char separator = 0;
    char rest = 0;
    // The fourth conversion catches trailing text: 640x480 gives a count of 3 and passes, 640x480p
    // gives 4 and fails.
    return std::sscanf(text.c_str(), "%d%c%d%c", &width, &separator, &height, &rest) == 3 &&
           (separator == 'x' || separator == 'X') && width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

std::vector<std::string> sourcePaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        paths.push_back(argument.find('/') == std::string::npos ? sourcePathIn(".", argument) : argument);
    return paths;
}

}  // namespace marlquin::cli
