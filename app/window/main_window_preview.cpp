// The main window's Render Preview: the preview started on its own thread, its progress window,
// and the picture shown or the reason there is none; the 3D view that starts one from its camera.
#include "app/window/main_window.h"

#include <QDialog>

#include "app/view3d/view_window.h"
#include "app/window/file_lists.h"
#include "app/window/render_preview.h"
#include "platform/paths.h"

namespace marlquin::window {

void frmMarlquinmain::open3DView() {
    if (!view3D_) {
        view3D_ = new view3d::frmView3D(store_, run_, this);
        view3D_->renderView = [this](const Camera& camera, int width, int height) { startRenderPreview(camera, width, height); };
    }
    view3D_->show();
    view3D_->raise();
    view3D_->activateWindow();
}

// The first selected file, read first when the store holds another one's mesh (or the mesh in
// the store when nothing is selected), in the POV-Ray 3.7 dialect with the options' up axis.
void frmMarlquinmain::renderSelectedPreview() {
    if (run_.Busy || previewing_) return;
    const std::vector<Entry> selected = selectedEntries();
    if (!selected.empty() && (run_.SourceFile != selected.front().SourcePath || store_.FaceCount() <= 0)) {
        const std::vector<Entry> first{selected.front()};
        run_.CurrentAction = kImportAction;
        const RunOutcome outcome = marlquin::Execute_Procedure(job_, first);
        if (run_.ExitRequested) {
            unload();
            return;
        }
        showResult(kImportAction, first, {outcome});
        if (outcome != RunOutcome::Done) return;
    }
    if (store_.FaceCount() <= 0) {
        message(selected.empty() ? "Select the .obj file to preview in the file list first."
                                 : platform::fileNamePartOfText(run_.SourceFile) + " has no faces to render.",
                Buttons::OK, Icon::Exclamation, kProgramTitle);
        return;
    }
    startRenderPreview();
}

void frmMarlquinmain::startRenderPreview(std::optional<Camera> camera, int width, int height) {
    if (run_.Busy || previewing_ || store_.FaceCount() <= 0) return;
    previewing_ = true;
    const unsigned number = ++previewNumber_;
    mnuToolsRenderPreview->setEnabled(false);
    setCaption("Rendering a preview - " + run_.AppTitle);  // the render runs in the background
    setCursor(Qt::BusyCursor);
    PreviewOrder request;
    request.sourceFile = run_.SourceFile;
    request.conversion = run_.conversion();
    request.camera = camera;
    request.width = width;
    request.height = height;
    request.program = previewProgram;
    request.timeLimit = previewTimeLimit;
    request.onProgress = [this, number](const RenderProgress& progress) {
        QMetaObject::invokeMethod(this, [this, number, progress] {
            if (number == previewNumber_ && previewProgress_) previewProgress_->showProgress(progress);
        }, Qt::QueuedConnection);
    };
    const QString subject = previewSubjectOf(run_.SourceFile, run_.Up);
    previewTitle_ = QStringLiteral("Render Preview - ") + subject;
    previewProgress_ = new frmPreviewProgress(QStringLiteral("Rendering ") + subject, this);
    previewProgress_->setAttribute(Qt::WA_DeleteOnClose);
    connect(previewProgress_, &QDialog::rejected, this, [this, number] {
        if (number == previewNumber_ && previewing_) cancelRenderPreview();
    });
    previewProgress_->show();
    preview_.reset();
    preview_ = std::make_unique<PreviewMaker>(this, store_, request, [this, number](const PreviewPicture& result) {
        if (number == previewNumber_ && previewing_) showRenderPreview(result.rendered, result.problem, result.picture);
    });
}

// "figure.obj (POV-Ray 3.7 mesh2, +Y up)", what a preview shows
QString frmMarlquinmain::previewSubjectOf(const std::string& source, UpAxis up) {
    return QString::fromStdString(platform::fileNamePartOfText(source)) + QStringLiteral(" (POV-Ray 3.7 mesh2, ") +
           (up == UpAxis::Z ? QStringLiteral("+Z up)") : QStringLiteral("+Y up)"));
}

void frmMarlquinmain::endRenderPreview() {
    previewing_ = false;
    if (previewProgress_) {
        previewProgress_->disconnect(this);
        previewProgress_->close();
        previewProgress_ = nullptr;
    }
    mnuToolsRenderPreview->setEnabled(renderPreviewPossible());
    setCaption(run_.AppTitle);
    unsetCursor();
}

// Cancel or Esc: POV-Ray is ended at once and its thread waited for.
void frmMarlquinmain::cancelRenderPreview() {
    preview_.reset();
    endRenderPreview();
    emit previewFinished(false);
}

void frmMarlquinmain::showRenderPreview(bool rendered, const std::string& problem, const QImage& picture) {
    endRenderPreview();
    if (!rendered) {
        beep();
        message("The preview could not be rendered: " + problem, Buttons::OK, Icon::Exclamation, kProgramTitle);
        emit previewFinished(false);
        return;
    }
    auto* window = new frmRenderPreview(picture, previewTitle_, this);
    window->show();
    emit previewFinished(true);
}

// A file selected, or a mesh in the store.
bool frmMarlquinmain::renderPreviewPossible() const {
    return !File1->fileName().isEmpty() || store_.FaceCount() > 0;
}

}  // namespace marlquin::window
