#pragma once
// Converting several sources in one command: the entries and their clashes, each source in a run
// of its own (in turn, or -j at once), and the report that sums them up.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cli/session.h"

namespace marlquin::cli {

// Names as a list for a report's line: "walk_05.png, walk_12.png and walk_31.png"; past ten, the
// first five and the last four with how many stand between ("a, b, c, d, e, 3 more, w, x, y and z").
std::string listOfNames(std::span<const std::string> names);

// Lists the files that the entries wrote: NAME.inc (when the dialect writes one) and NAME.pov.
void listWritten(const std::vector<Entry>& entries, bool meshInclude, std::FILE* out = stdout);

// The entries of sources whose files go into a folder of the user's choice, or beside them.
std::vector<Entry> entriesFor(const std::vector<std::string>& sources, const std::string& outDir);

// Two entries of one run that would write the same files (a.obj and a.low.obj, or one file
// named twice) are refused before anything is written, with a message naming both. A base
// without a name is left to the driver, which refuses it.
bool refuseClashes(const std::vector<Entry>& entries, const std::vector<std::string>& names);

// Converts each of the files in a run of its own and returns the command's exit status.
int convertEach(const Settings& settings, const std::vector<std::string>& files);

}  // namespace marlquin::cli
