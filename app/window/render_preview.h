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

#include "core/render.h"
#include "run/run_state.h"
#include "mesh/store.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace marlquin::window {

// What the window asks of a preview; the core's PreviewRequest is made from it.
struct PreviewOrder {
    std::string sourceFile;  // the file the mesh was read from: its name and its folder's images
    // The window's; the preview is always in the POV-Ray 3.7 dialect, names no copies of the
    // images and takes the camera below.
    ConversionSettings conversion;
    std::optional<Camera> camera;  // in place of the default view's
    int width = 640;
    int height = 480;
    std::chrono::milliseconds timeLimit{std::chrono::minutes(1)};
    std::string program = "povray";
    // Told of POV-Ray's progress, on the preview's own thread; may be empty.
    std::function<void(const RenderProgress&)> onProgress;
};

// A preview's picture, or why there is none.
struct PreviewPicture {
    bool rendered = false;
    std::string problem;  // unless rendered: what went wrong, for a message box
    QImage picture;
};

// Writes the store's mesh and scene into a scratch folder, renders them and reads the picture
// back; the scratch folder is gone when it returns, whatever happened. Only reads the store. A
// stop ends the writing or POV-Ray at once.
PreviewPicture makePreview(MeshStore& store, const PreviewOrder& request, std::stop_token stop = {});

// Runs makePreview on a thread and hands its result to done on the window's thread.
class PreviewMaker {
public:
    PreviewMaker(QObject* context, MeshStore& store, PreviewOrder request,
                 std::function<void(const PreviewPicture&)> done);
    ~PreviewMaker();  // stops the preview (POV-Ray ends at once) and waits for its thread
    PreviewMaker(const PreviewMaker&) = delete;
    PreviewMaker& operator=(const PreviewMaker&) = delete;

private:
    std::jthread thread_;
};

// What a preview's progress window says of POV-Ray's progress: "Parsing: 12K tokens", "Rendering:
// 1024 of 307200 pixels", and the share of the render done, in per cent.
QString progressText(const RenderProgress& progress);
int progressPercent(const RenderProgress& progress);

// Shown while POV-Ray renders a preview: its progress and a Cancel button (Esc presses it), which
// rejects the window; the window's owner then stops POV-Ray.
class frmPreviewProgress : public QDialog {
    Q_OBJECT
public:
    frmPreviewProgress(const QString& title, QWidget* parent);
    void showProgress(const RenderProgress& progress);

    QLabel* const lblProgress;
    QProgressBar* const barProgress;
    QPushButton* const cmdCancel;
};

// The window that shows a rendered preview.
class frmRenderPreview : public QDialog {
    Q_OBJECT
public:
    frmRenderPreview(const QImage& picture, const QString& title, QWidget* parent);
};

}  // namespace marlquin::window
