#include "app/window/startup.h"

#include <QScrollBar>

#include "about/splash.h"
#include "app/settings/settings.h"
#include "app/window/file_lists.h"

namespace marlquin::window {

void LoadSettings(frmMarlquinmain& MainForm, RunState& run, const std::string& settingsFile) {
    run.MeshType = MeshTypeFromSetting(ReadINISetting(settingsFile, "POVOptions", "MeshType", "1"));
    run.RemoveDegenerates = RemoveDegeneratesFromSetting(ReadINISetting(settingsFile, "OBJ_Import", "RemoveDegenerates", "True"));

    // A drive or folder that no longer exists is not taken: the lists keep what they show.
    const std::string drive = ReadINISetting(settingsFile, "General", "SourceDrive", MainForm.Drive1->drive().toStdString());
    MainForm.openDrive(QString::fromStdString(drive));
    const std::string folder = ReadINISetting(settingsFile, "General", "SourceFolder", MainForm.Dir1->path().toStdString());
    MainForm.Dir1->setPath(QString::fromStdString(folder));

    run.Priority = 500;
    if (const auto priority = PriorityFromSetting(ReadINISetting(settingsFile, "General", "Priority", "500"))) {
        run.Priority = *priority;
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

int Main(QApplication& app) {
    app.setQuitOnLastWindowClosed(false);  // the program ends when its main window is unloaded
    Program program;
    StartUp(program, SettingsFilePath());
    QObject::connect(program.MainForm.get(), &frmMarlquinmain::windowUnloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}

}  // namespace marlquin::window
