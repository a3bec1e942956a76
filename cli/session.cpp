#include "cli/session.h"

#include "cli/option_values.h"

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
    const std::size_t separator = text.find_first_of("xX");
    if (separator == std::string::npos) return false;
    const std::optional<long long> w = wholeNumberOf(std::string_view(text).substr(0, separator), 1, 16384);
    const std::optional<long long> h = wholeNumberOf(std::string_view(text).substr(separator + 1), 1, 16384);
    if (!w || !h) return false;
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}

std::vector<std::string> sourcePaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        paths.push_back(argument.find('/') == std::string::npos ? sourcePathIn(".", argument) : argument);
    return paths;
}

}  // namespace marlquin::cli
