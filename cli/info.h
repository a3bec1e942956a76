#pragma once
// marlquin-cli info: the statistics of OBJ files, as labelled lines or one JSON object a file.
#include <string>
#include <vector>

#include "cli/session.h"

namespace marlquin::cli {

// Every file is read, as convert tries every source: one that fails is reported and the others
// still print their statistics.
int runInfo(const Settings& settings, const std::vector<std::string>& files, bool json);

// A JSON string of the text, its quotes and backslashes escaped and its control characters as \u.
std::string jsonString(std::string_view text);

}  // namespace marlquin::cli
