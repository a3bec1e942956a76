// marlquin: the desktop program. It keeps its settings in Marlquin.INI in the user's configuration
// folder; a file named on its command line opens its folder with the file selected.
#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <cstdio>

#include "app/command_line.h"
#include "app/window/startup.h"

namespace {

std::vector<std::string> argumentsAfterName(const QStringList& arguments) {
    std::vector<std::string> list;
    for (qsizetype i = 1; i < arguments.size(); ++i) list.push_back(arguments[i].toStdString());
    return list;
}

// Answers --version and --help; otherwise nothing is printed and the window is to be shown.
bool answered(const marlquin::CommandLine& line, int& status) {
    using Ask = marlquin::CommandLine::Ask;
    switch (line.ask) {
    case Ask::Version: std::printf("%s\n", marlquin::versionLine().c_str()); status = 0; return true;
    case Ask::Help: std::printf("%s", marlquin::helpText().c_str()); status = 0; return true;
    case Ask::BadUsage:
        std::fprintf(stderr, "marlquin: %s\nRun with --help for more information.\n", line.problem.c_str());
        status = 2;
        return true;
    case Ask::Window: return false;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // --version and --help need no display, so they are answered before the window system starts.
    std::vector<std::string> raw(argv + std::min(argc, 1), argv + argc);
    int status = 0;
    const marlquin::CommandLine early = marlquin::parseCommandLine(raw);
    const bool printsOnly = early.ask == marlquin::CommandLine::Ask::Version || early.ask == marlquin::CommandLine::Ask::Help;
    if (printsOnly && answered(early, status)) return status;

    QApplication app(argc, argv);  // takes Qt's own options out
    QApplication::setApplicationName(QStringLiteral("Marlquin"));
    QApplication::setApplicationVersion(QStringLiteral(MARLQUIN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("marlquin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/marlquin/marlquin.png")));  // for every window
    const marlquin::CommandLine line = marlquin::parseCommandLine(argumentsAfterName(QApplication::arguments()));
    if (answered(line, status)) return status;
    return marlquin::window::Main(app, QString::fromStdString(line.file));
}
