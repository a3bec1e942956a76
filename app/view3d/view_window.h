#pragma once
// The 3D View window, beside the main window: the store's model from a camera the mouse and keys
// move (ModelView), and what to do with that camera: render the POV-Ray preview from it, make it
// the camera of the scenes that Convert writes (or go back to the default view), or copy the
// command line that renders it.
#include <QWidget>
#include <functional>
#include <string>

#include "mesh/store.h"
#include "run/camera.h"
#include "run/run_state.h"

class QLabel;
class QPushButton;

namespace marlquin::view3d {

class ModelView;

class frmView3D : public QWidget {
    Q_OBJECT
    const QString openGLProblem_;  // before the controls: it decides whether there is a picture

public:
    // The run state gives the source's name, the up axis, and takes the camera of "Use this view".
    frmView3D(const MeshStore& store, RunState& run, QWidget* parent = nullptr);

    // After a run that read a file into the store: its mesh is shown, framed from the default view.
    void showStore();
    // The command line that renders the view's camera at the view's size.
    std::string commandLine() const;

    // Renders the POV-Ray preview from the camera at the size given (the view's); set by the window
    // that owns the store.
    std::function<void(const Camera& camera, int width, int height)> renderView;

    ModelView* const picView3D;  // null where the display offers no OpenGL
    QLabel* const lblMessage;
    QPushButton* const cmdRenderView;
    QPushButton* const cmdUseView;
    QPushButton* const cmdDefaultView;
    QPushButton* const cmdCopyCommandLine;
    QLabel* const lblSceneCamera;

signals:
    // Convert's camera changed: "Use this view" or "Default view".
    void sceneCameraChanged();

private:
    void showMessage(const QString& message);
    void showSceneCamera();

    const MeshStore& store_;
    RunState& run_;
};

}  // namespace marlquin::view3d
