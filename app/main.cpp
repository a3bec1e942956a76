// marlquin: the desktop program. It keeps its settings in Marlquin.INI in the user's configuration
// folder; a file named on its command line opens its folder with the file selected.
#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/preview.h"
#include "app/window/startup.h"
#include "platform/interrupts.h"

namespace {

std::vector<std::string> argumentsAfterName(const QStringList& arguments) {
    std::vector<std::string> list;
    for (qsizetype i = 1; i < arguments.size(); ++i) list.push_back(arguments[i].toStdString());
    return list;
}

// Prints the answer to --version, --help or a bad usage and gives the exit status; nothing when the
// window is to be shown.
std::optional<int> answer(const marlquin::CommandLine& line) {
    using Ask = marlquin::CommandLine::Ask;
    switch (line.ask) {
    case Ask::Version: std::printf("%s\n", marlquin::versionLine().c_str()); return 0;
    case Ask::Help: std::printf("%s", marlquin::helpText().c_str()); return 0;
    case Ask::BadUsage:
        std::fprintf(stderr, "marlquin: %s\nRun with --help for more information.\n", line.problem.c_str());
        return 2;
    case Ask::Window: break;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // --version and --help need no display, so they are answered before the window system starts.
    using Ask = marlquin::CommandLine::Ask;
    const marlquin::CommandLine early = marlquin::parseCommandLine({argv + std::min(argc, 1), argv + argc});
    if (early.ask == Ask::Version || early.ask == Ask::Help) return *answer(early);

    // Before Qt starts a thread: an interrupt removes partial files and scratch folders and ends
    // POV-Ray, as on the command line.
    marlquin::platform::cleanUpOnInterrupt();
    marlquin::removePreviewFoldersLeftBehind();
    QApplication app(argc, argv);  // takes Qt's own options out
    QApplication::setApplicationName(QStringLiteral("Marlquin"));
    QApplication::setApplicationVersion(QStringLiteral(MARLQUIN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("marlquin"));
    QApplication::setWindowIcon(marlquin::window::programIcon());  // for every window
    const marlquin::CommandLine line = marlquin::parseCommandLine(argumentsAfterName(QApplication::arguments()));
    if (const std::optional<int> status = answer(line)) return *status;
    return marlquin::window::Main(app, QString::fromStdString(line.file));
}
