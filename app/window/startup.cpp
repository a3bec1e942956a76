#include "app/window/startup.h"

#include <QScrollBar>
#include <cstdio>

#include "about/splash.h"
#include "app/settings/settings.h"
#include "app/window/file_lists.h"

namespace marlquin::window {

void LoadSettings(frmMarlquinmain& MainForm, RunState& run, const std::string& settingsFile) {
    const WindowSettings stored = ReadSettings(settingsFile);
    run.conversion() = stored.conversion();  // the output folder is looked at when a run starts
    MainForm.setDefaultAction(stored.Action);

    // A drive or folder that is not stored, or no longer exists, is not taken: the lists keep
    // what they show.
    MainForm.openDrive(QString::fromStdString(stored.SourceDrive));
    MainForm.Dir1->setPath(QString::fromStdString(stored.SourceFolder));
    MainForm.placeAsStored(stored);

    run.Priority = 500;
    if (stored.Priority) {
        run.Priority = *stored.Priority;
        MainForm.hscrlPriority->setValue(run.Priority);
    }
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
    Program program;
    StartUp(program, SettingsFilePath());
    if (!fileToShow.isEmpty()) program.MainForm->showFileOrSayWhy(fileToShow);
    QObject::connect(program.MainForm.get(), &frmMarlquinmain::windowUnloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}

}  // namespace marlquin::window
