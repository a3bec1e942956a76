#pragma once
// Render Preview: the mesh in the store, converted in the POV-Ray 3.7 dialect into a scratch
// folder and rendered by POV-Ray on a thread of its own, then shown in a window of its own.
#include <QDialog>
#include <QImage>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "run/run_state.h"
#include "mesh/store.h"

class QLabel;

namespace marlquin::window {

struct PreviewRequest {
    std::string sourceFile;  // the file the mesh was read from: its name and its folder's images
    bool removeDegenerates = true;
    UpAxis up = UpAxis::Y;
    std::optional<Camera> camera;  // in place of the default view's
    int width = 640;
    int height = 480;
    std::chrono::milliseconds timeLimit{std::chrono::minutes(1)};
    std::string program = "povray";
};

struct PreviewResult {
    bool rendered = false;
    std::string problem;  // unless rendered: what went wrong, for a message box
    QImage picture;
};

// Writes the store's mesh and scene into a scratch folder, renders them and reads the picture
// back; the scratch folder is gone when it returns, whatever happened. Only reads the store. A
// stop ends the writing or POV-Ray at once.
PreviewResult makePreview(MeshStore& store, const PreviewRequest& request, std::stop_token stop = {});

// Runs makePreview on a thread and hands its result to done on the window's thread.
class PreviewMaker {
public:
    PreviewMaker(QObject* context, MeshStore& store, PreviewRequest request,
                 std::function<void(const PreviewResult&)> done);
    ~PreviewMaker();  // stops the preview (POV-Ray ends at once) and waits for its thread
    PreviewMaker(const PreviewMaker&) = delete;
    PreviewMaker& operator=(const PreviewMaker&) = delete;

private:
    std::jthread thread_;
};

// The window that shows a rendered preview.
class frmRenderPreview : public QDialog {
    Q_OBJECT
public:
    frmRenderPreview(const QImage& picture, const QString& title, QWidget* parent);
};

}  // namespace marlquin::window
