// marlquin-cli: converts Wavefront OBJ files into POV-Ray scene and mesh include files.
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/verbs.h"
#include "core/preview.h"
#include "platform/interrupts.h"

namespace marlquin::cli {

namespace {

// The verbs in the order the help lists them.
constexpr Verb kVerbs[] = {
    {"info", "Read OBJ files and print their statistics", defineInfo},
    {"convert", "Convert: write NAME.inc and NAME.pov beside each source", defineConvert},
    {"export", "Read SOURCE, then write its mesh under the output name of each TARGET", defineExport},
    {"obese", "Read FILE, then outline its faces of 5 or more corners in Obese.pov", defineObese},
    {"render", "Convert FILE and render a preview picture with POV-Ray (default dialect 4)", defineRender},
    {"animate",
     "Convert a sequence of OBJ files, one a frame, into a POV-Ray animation: NAME.pov, NAME.ini and a mesh "
     "include per frame in NAME_frames/; render it here or on a cluster, and make a video",
     defineAnimate},
};

// Standard output is a pipe whose reader has stopped reading (as "| head" does): it wanted no more.
bool readerOfStandardOutputGone() {
    struct stat status {};
    if (::fstat(1, &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
    pollfd output{.fd = 1, .events = POLLOUT, .revents = 0};
    return ::poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
}

}  // namespace

// A verb's result on standard output is checked as every file's is: a write that failed (a full
// disk, a file-size limit) is an error, also when it was buffered until now.
int withStandardOutputClosed(int status) {
    errno = 0;
    bool failed = std::fflush(stdout) != 0;
    int error = errno;
    failed = std::ferror(stdout) != 0 || failed;
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed || error == EPIPE || readerOfStandardOutputGone()) return status;
    std::fprintf(stderr, "error: standard output: %s\n",
                 error != 0 ? std::strerror(error) : "a write failed, so what it holds is incomplete");
    return status == kDone ? kErrorReport : status;
}

int run(int argc, char** argv) {
    platform::cleanUpOnInterrupt();
    removePreviewFoldersLeftBehind();
    CLI::App app{"Converts Wavefront OBJ meshes into POV-Ray scene (.pov) and mesh include (.inc) files,\n"
                 "keeping every texture coordinate. Outputs are written beside each source file.",
                 "marlquin-cli"};
    app.set_version_flag("--version", "marlquin-cli " MARLQUIN_VERSION);
    app.require_subcommand(1, 1);
    Settings settings;
    std::vector<std::pair<CLI::App*, VerbRun>> runs;
    for (const Verb& verb : kVerbs) {
        CLI::App* command = app.add_subcommand(verb.name, verb.summary);
        runs.emplace_back(command, verb.define(*command, settings));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kDone : kBadUsage;
    }
    for (const auto& [command, verbRun] : runs)
        if (command->parsed()) return verbRun(settings);
    return kBadUsage;  // not reached: CLI11 requires one verb
}

}  // namespace marlquin::cli

int main(int argc, char** argv) { return marlquin::cli::withStandardOutputClosed(marlquin::cli::run(argc, argv)); }
