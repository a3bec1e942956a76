#pragma once
// The verbs of marlquin-cli as a table, one file a verb: each adds its options to its command and
// gives back its run, which reads them once the command line is parsed.
#include <CLI/CLI.hpp>
#include <functional>

#include "cli/session.h"

namespace marlquin::cli {

// A verb's run, given the settings that the shared options filled in; returns the exit status.
using VerbRun = std::function<int(const Settings&)>;

struct Verb {
    const char* name;
    const char* summary;  // the verb's line in the help
    VerbRun (*define)(CLI::App& command, Settings& settings);
};

VerbRun defineInfo(CLI::App& command, Settings& settings);
VerbRun defineConvert(CLI::App& command, Settings& settings);
VerbRun defineExport(CLI::App& command, Settings& settings);
VerbRun defineObese(CLI::App& command, Settings& settings);
VerbRun defineRender(CLI::App& command, Settings& settings);
VerbRun defineAnimate(CLI::App& command, Settings& settings);

}  // namespace marlquin::cli
