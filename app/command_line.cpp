/*
 * Turns the program's arguments into one request: help, version, an error or the window with at
 * most one file. It prints nothing and opens nothing itself, so the caller acts on the answer.
 */
#include "app/command_line.h"

#include <algorithm>

namespace marlquin {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    // Without "--" this is the end of the arguments, so all of them are searched for options.
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    const auto given = [&](std::initializer_list<const char*> names) {
        return std::any_of(arguments.begin(), optionsEnd, [&](const std::string& argument) {
            return std::find(names.begin(), names.end(), argument) != names.end();
        });
    };
    if (given({"-h", "--help"})) return {CommandLine::Ask::Help, {}, {}};
    if (given({"--version"})) return {CommandLine::Ask::Version, {}, {}};

    std::vector<std::string> files;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        // Only the first "--" is dropped; what follows is a file whatever it looks like, so "--
        // -a.obj" opens "-a.obj".
        if (it == optionsEnd) continue;
        // A lone "-" is one character long and passes as a file name.
        if (it < optionsEnd && it->size() > 1 && it->front() == '-')
            return {CommandLine::Ask::BadUsage, {}, "unknown option " + *it};
        files.push_back(*it);
    }
    if (files.size() > 1) return {CommandLine::Ask::BadUsage, {}, "one file at most, not " + files[0] + " and " + files[1]};
    return {CommandLine::Ask::Window, files.empty() ? std::string() : files.front(), {}};
}

std::string versionLine() { return "marlquin " MARLQUIN_VERSION; }

std::string helpText() {
    return "Usage: marlquin [OPTIONS] [FILE.obj]\n"
           "Opens the main window in the current folder, or in the folder of FILE.obj with the file selected.\n"
           "\n"
           "Options:\n"
           "  -h,--help    Print this help message and exit\n"
           "  --version    Print the program's name and version and exit\n"
           "\n"
           "Qt's own options, such as -platform or -style, are taken too; see marlquin(1).\n";
}

}  // namespace marlquin
