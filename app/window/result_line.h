#pragma once
// The line in the window's status bar that says what a run wrote and where.
#include <string>
#include <string_view>
#include <vector>

namespace marlquin::window {

// A folder as the user knows it: the home folder written as "~".
std::string folderShown(std::string_view folder, std::string_view home);

// "a.inc and a.pov in ~/models" for the files each entry wrote (in one folder, shown as given):
// every file of up to two entries, then the first entry's and a count of the others'.
std::string writtenLine(const std::vector<std::vector<std::string>>& filesOfEach, std::string_view folder);

}  // namespace marlquin::window
