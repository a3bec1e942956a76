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

std::vector<std::string> sourcePaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        paths.push_back(argument.find('/') == std::string::npos ? sourcePathIn(".", argument) : argument);
    return paths;
}

}  // namespace marlquin::cli
