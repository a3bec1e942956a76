// marlquin-cli obese: one source read, its faces of 5 or more corners outlined in Obese.pov.
#include <cstdio>

#include "cli/verb_options.h"
#include "cli/verbs.h"
#include "platform/paths.h"

namespace marlquin::cli {

namespace {

int runObese(const Settings& settings, const std::string& file) {
    Session session(settings);
    RunOutcome outcome = session.run(kImportAction, sourcePaths({file}));
    // The outline run works on the mesh that the import left in the session, so it starts only
    // after a successful import and is given no files of its own.
    if (outcome == RunOutcome::Done) outcome = session.run(kObeseAction, std::vector<std::string>{});
    // The folder comes from the session's source file, not from the argument as typed.
    if (outcome == RunOutcome::Done)
        std::printf("wrote: %sObese.pov\n", platform::FolderPart(session.state().SourceFile).append("/").c_str());
    return exitStatusOf(outcome);
}

}  // namespace

VerbRun defineObese(CLI::App& command, Settings& settings) {
    auto file = std::make_shared<std::string>();
    command.add_option("FILE.obj", *file, "The OBJ file to read")->required();
    addCommonOptions(command, settings, Command::Writes);
    return [file](const Settings& parsed) { return runObese(parsed, *file); };
}

}  // namespace marlquin::cli
