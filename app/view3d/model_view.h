#pragma once
// The 3D view's picture: the store's mesh drawn with OpenGL as the POV-Ray 3.7 preview shows it
// (the materials' colours and images, the mesh's normals, lights turned from the camera, the grey
// background), from a camera that the mouse and keys move as 3D programs do. The only code of
// the program that knows OpenGL is in this folder.
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/view3d/view_mesh.h"
#include "mesh/store.h"
#include "run/camera.h"
#include "run/run_state.h"

class QOpenGLShaderProgram;

namespace marlquin::view3d {

// Why this display cannot show the 3D view (no OpenGL, or one older than the view needs); empty
// when it can.
QString openGLProblem();

class ModelView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    // While the run is busy the store is being read or written: the view keeps what it shows.
    ModelView(const MeshStore& store, const RunState& run, QWidget* parent = nullptr);
    ~ModelView() override;

    // Takes the store's mesh to the GPU again (once a run has read a file) and frames it from the
    // default view, unless it is the model shown read again. sourceFile's folder is where the
    // materials' images are looked for.
    void showStore(const std::string& sourceFile, UpAxis up);
    // The model's up axis, kept upright.
    void setUpAxis(UpAxis up) { up_ = up; }

    const Camera& camera() const { return camera_; }
    void setCamera(const Camera& camera);
    void showNamedView(CameraView view);
    void frameAll();
    // The picture's width over its height, and its size in the display's pixels.
    double aspect() const;
    QSize pictureSize() const { return size() * devicePixelRatio(); }
    // What the view shows instead of the model, or above it: empty when all is well.
    const QString& problem() const { return problem_; }
    // The triangles in the GPU's buffer.
    int32_t trianglesShown() const { return indexCount_ / 3; }

signals:
    void cameraChanged();
    void problemChanged(const QString& problem);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Material {
        float colour[3] = {0.8f, 0.8f, 0.8f};  // linear
        unsigned texture = 0;                  // 0: none
    };

    void setProblem(const QString& problem);
    bool buildPrograms();
    void uploadMesh();
    // The materials of the store, with the images of those used.
    std::vector<Material> loadMaterials(const std::vector<MaterialRange>& used);
    void loseContext();
    void releaseGpu();
    void drawBackground();
    void drawMesh();
    void moveCamera(const Camera& camera);

    const MeshStore& store_;
    const RunState& run_;
    std::string sourceFile_;
    UpAxis up_ = UpAxis::Y;
    Camera camera_;
    Vector3 centre_;  // of the box of the shown vertices, from which they are measured
    float radius_ = 0;
    QString problem_;
    bool gpuReady_ = false;
    bool meshStale_ = true;  // the store's mesh is not yet in the GPU's buffer
    std::unique_ptr<QOpenGLShaderProgram> meshPrograms_[2], backgroundProgram_;  // without and with an image
    unsigned vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, emptyArray_ = 0;
    int32_t indexCount_ = 0;
    struct Range {
        Material material;
        int32_t first, count;
    };
    std::vector<Range> ranges_;
    QPoint lastPointer_;
    enum class Drag { None, Orbit, Pan } drag_ = Drag::None;
};

}  // namespace marlquin::view3d
