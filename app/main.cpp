// marlquin: the desktop program. Main makes the one store, run state and main window, shows the
// window and runs its events until the window is unloaded.
#include <QApplication>

#include "app/window/main_window.h"

namespace marlquin {

int Main(QApplication& app) {
    MeshStore store;
    RunState run;
    window::frmMarlquinmain MainForm(store, run);
    QObject::connect(&MainForm, &window::frmMarlquinmain::windowUnloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    run.AppTitle = kProgramTitle;
    MainForm.show();
    run.Cancelled = false;
    run.ExitRequested = false;
    return app.exec();
}

}  // namespace marlquin

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the program ends when its main window is unloaded
    QApplication::setApplicationName(QStringLiteral("Marlquin"));
    QApplication::setDesktopFileName(QStringLiteral("marlquin"));
    return marlquin::Main(app);
}
