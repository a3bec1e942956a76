#pragma once
// The window program's own command line: marlquin [FILE.obj], --version and --help. Qt's options
// (-platform, -style, ...) are taken out by QApplication before the rest is read.
#include <string>
#include <vector>

namespace marlquin {

struct CommandLine {
    enum class Ask { Window, Version, Help, BadUsage };
    Ask ask = Ask::Window;
    std::string file;     // Window: a file whose folder opens with the file selected, or ""
    std::string problem;  // BadUsage: what is wrong
};

// Reads the arguments after the program's name. --help and --version win wherever they stand, so
// that they are answered before the window system is started; "--" ends the options.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// "marlquin 0.1.0"
std::string versionLine();
std::string helpText();

}  // namespace marlquin
