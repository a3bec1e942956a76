#pragma once
// The program's start: the one store, run state and main window, the splash for at least a
// second, the settings loaded into the shared values and the controls.
#include <QApplication>
#include <memory>
#include <string>

#include "app/window/main_window.h"

namespace marlquin::window {

struct Program {
    MeshStore store;
    RunState run;
    std::unique_ptr<frmMarlquinmain> MainForm;
};

// Main's steps before the event loop, with the settings read from settingsFile.
void StartUp(Program& program, const std::string& settingsFile);

// The settings steps of the start (frmMarlquinmain::readSettings), into the window and the run
// state it was made with.
void LoadSettings(frmMarlquinmain& MainForm, RunState& run, const std::string& settingsFile);

// The program: starts, shows the file named (when one is) in its folder, then serves the main
// window's events until it is unloaded.
int Main(QApplication& app, const QString& fileToShow = {});

}  // namespace marlquin::window
