/*
 * Creates the main window over one store and run state, loads the settings while the splash is up,
 * then runs the event loop until the window is unloaded.
 */
#include "app/window/startup.h"

#include <cstdio>

#include "about/splash.h"
#include "app/settings/settings.h"

namespace marlquin::window {

void LoadSettings(frmMarlquinmain& MainForm, RunState&, const std::string& settingsFile) {
    MainForm.readSettings(settingsFile);
}

void StartUp(Program& program, const std::string& settingsFile) {
    RunState& run = program.run;
    program.MainForm = std::make_unique<frmMarlquinmain>(program.store, run);
    frmMarlquinmain& MainForm = *program.MainForm;
    MainForm.settingsFile = settingsFile;
    run.AppTitle = kProgramTitle;
    MainForm.splash().SplashOn(&MainForm, 1000, "", "");
    MainForm.show();
    run.Cancelled = false;
    run.ExitRequested = false;
    LoadSettings(MainForm, run, settingsFile);
    MainForm.splash().SplashOff();
}

int Main(QApplication& app, const QString& fileToShow) {
    app.setQuitOnLastWindowClosed(false);  // the program ends when its main window is unloaded
    // Lives until the event loop has ended; its window, the last member, is destroyed before the
    // run state and store it was made with.
    Program program;
    StartUp(program, SettingsFilePath());
    if (!fileToShow.isEmpty()) program.MainForm->showFileOrSayWhy(fileToShow);
    // Queued, so the quit runs from the event loop, after the code that emitted the signal has
    // returned.
    QObject::connect(program.MainForm.get(), &frmMarlquinmain::windowUnloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}

}  // namespace marlquin::window
