// marlquin: the desktop program. It takes no arguments of its own (Qt's standard ones stay) and
// keeps its settings in Marlquin.INI in the user's configuration folder.
#include <QApplication>
#include <QIcon>

#include "app/window/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlquin"));
    QApplication::setDesktopFileName(QStringLiteral("marlquin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/marlquin/marlquin.png")));  // for every window
    return marlquin::window::Main(app);
}
