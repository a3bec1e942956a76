// The 3D view under a real X server and Mesa's OpenGL: the picture read back from the GPU shows a
// cube of six colours from the side each named view names; after an orbit, a zoom and a pan with
// the mouse, the POV-Ray picture of "Render this view" has the view's silhouette; the figure's
// shirt shows its image; a store with nothing, or with corners that are no numbers or lie far out,
// shows a line or the rest of the model framed; a context that goes says so and, once back, draws again;
// the store of a busy run is left alone; without OpenGL the window says so and the main window
// goes on.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/view3d/model_view.h"
#include "app/view3d/view_window.h"
#include "app/window/main_window.h"
#include "app/window/render_preview.h"
#include "app/window/startup.h"
#include "core/driver.h"
#include "mesh/triangulate.h"
#include "pov/camera.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

using namespace marlquin;
using marlquin::testing::JobFixture;
using marlquin::testing::TempFolder;
using view3d::frmView3D;
using view3d::ModelView;
namespace fs = std::filesystem;

namespace {

// A cube from -1 to 1, each side of its own colour: +X red, -X cyan, +Y green, -Y magenta, +Z blue,
// -Z yellow.
constexpr const char* kCube =
    "mtllib cube.mtl\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "usemtl px\nf 2 3 7 6\nusemtl nx\nf 1 5 8 4\nusemtl py\nf 4 8 7 3\nusemtl ny\nf 1 2 6 5\n"
    "usemtl pz\nf 5 6 7 8\nusemtl nz\nf 1 4 3 2\n";
constexpr const char* kCubeMaterials =
    "newmtl px\nKd 1 0 0\nnewmtl nx\nKd 0 1 1\nnewmtl py\nKd 0 1 0\nnewmtl ny\nKd 1 0 1\n"
    "newmtl pz\nKd 0 0 1\nnewmtl nz\nKd 1 1 0\n";

constexpr int kBlue = 1, kGreen = 2, kRed = 4, kCyan = 3, kMagenta = 5, kYellow = 6;

// The colour's strong channels, as red, green and blue bits.
int hueOf(QColor c) {
    const int most = std::max({c.red(), c.green(), c.blue()});
    return (c.red() > most / 2 ? 4 : 0) | (c.green() > most / 2 ? 2 : 0) | (c.blue() > most / 2 ? 1 : 0);
}

struct HueCount {
    int pixels = 0;
    double meanX = 0, meanY = 0;
};

HueCount countOf(const QImage& picture, int hue) {
    HueCount count;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QColor c = picture.pixelColor(x, y); hueOf(c) == hue && std::max({c.red(), c.green(), c.blue()}) > 60)
                ++count.pixels, count.meanX += x, count.meanY += y;
    if (count.pixels > 0) count.meanX /= count.pixels, count.meanY /= count.pixels;
    return count;
}

// The pixels that are not the background: the background is the same along a row, so the
// picture's left column gives it, where the model does not reach.
std::vector<bool> silhouetteOf(const QImage& picture) {
    std::vector<bool> model(static_cast<std::size_t>(picture.width()) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const QColor ground = picture.pixelColor(0, y);
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int difference = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                   std::abs(c.blue() - ground.blue());
            model[static_cast<std::size_t>(y) * picture.width() + x] = difference > 24;
        }
    }
    return model;
}

double intersectionOverUnion(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) both += a[i] && b[i], either += a[i] || b[i];
    return either == 0 ? 0 : double(both) / double(either);
}

// The box of the silhouette, in shares of the picture's width and height.
QRectF boxOf(const std::vector<bool>& model, int width, int height) {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (model[static_cast<std::size_t>(y) * width + x])
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    if (right < 0) return {};
    return {double(left) / width, double(top) / height, double(right - left + 1) / width, double(bottom - top + 1) / height};
}

bool withoutOpenGL() { return qEnvironmentVariable("QT_XCB_GL_INTEGRATION") == QLatin1String("none"); }

}  // namespace

class View3DTest : public QObject {
    Q_OBJECT

private:
    // A model read into a store, as Import leaves it, and the 3D View of it, shown.
    struct Shown {
        JobFixture model;
        std::unique_ptr<frmView3D> window;
        ModelView* view() const { return window->picView3D; }
    };
    std::unique_ptr<Shown> show(const std::string& source) {
        auto shown = std::make_unique<Shown>();
        readSource(shown->model.job, source);
        shown->window = std::make_unique<frmView3D>(shown->model.store, shown->model.run);
        shown->window->show();
        if (!QTest::qWaitForWindowExposed(shown->window.get())) return nullptr;
        return shown;
    }
    TempFolder folder;

private slots:
    void eachNamedViewShowsTheCubesFacesExpected() {
        folder.write("cube.mtl", kCubeMaterials);
        const auto shown = show(folder.write("cube.obj", kCube));
        QVERIFY(shown && shown->view());
        QCOMPARE(shown->view()->trianglesShown(), 12);
        // The front, side and top views look at one side each (their camera's small tilt shows the
        // next side edge-on); three-quarter shows the front, the right side on its right and the
        // top above it.
        struct Case {
            Qt::Key key;
            int middle;  // the hue in the middle of the picture
            int right;   // the hue of the side that shows right of it, 0 for none
            bool top;    // the top shows above it
        };
        for (const Case& c : {Case{Qt::Key_1, kBlue, 0, false}, Case{Qt::Key_3, kRed, 0, false},
                              Case{Qt::Key_7, kGreen, 0, false}, Case{Qt::Key_5, kBlue, kRed, true}}) {
            QTest::keyClick(shown->view(), c.key);
            const QImage picture = shown->view()->grabFramebuffer();
            QCOMPARE(hueOf(picture.pixelColor(picture.width() / 2, picture.height() / 2)), c.middle);
            const HueCount middle = countOf(picture, c.middle);
            QVERIFY2(middle.pixels > picture.width() * picture.height() / 4, qPrintable(QString::number(middle.pixels)));
            for (int hue : {kRed, kGreen, kBlue, kCyan, kMagenta, kYellow}) {
                if (hue == c.middle) continue;
                const HueCount other = countOf(picture, hue);
                if (hue == kGreen && c.top) {
                    QVERIFY(other.pixels > 2000 && other.meanY < middle.meanY);
                    continue;
                }
                if (hue != c.right) {
                    QVERIFY2(other.pixels < 50, qPrintable(QStringLiteral("%1: %2").arg(hue).arg(other.pixels)));
                    continue;
                }
                QVERIFY2(other.pixels > 2000, qPrintable(QString::number(other.pixels)));
                QVERIFY(other.meanX > middle.meanX);
            }
        }
    }

    void renderThisViewHasTheViewsSilhouette() {
        const auto shown = show(MARLQUIN_SOURCE_DIR "/examples/figure.obj");
        QVERIFY(shown && shown->view());
        ModelView* view = shown->view();
        // Turned with the left button, zoomed toward a point off the middle, moved with the middle one.
        QTest::mousePress(view, Qt::LeftButton, {}, {200, 200});
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(view, {200 + 12 * step, 200 + 4 * step});
        QTest::mouseRelease(view, Qt::LeftButton, {}, {320, 240});
        QWheelEvent wheel({view->width() * 0.6, view->height() * 0.4}, view->mapToGlobal(QPointF(0, 0)), {}, {0, 120},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QTest::mousePress(view, Qt::MiddleButton, {}, {100, 100});
        QTest::mouseMove(view, {90, 112});
        QTest::mouseRelease(view, Qt::MiddleButton, {}, {90, 112});

        window::PreviewPicture rendered;
        shown->window->renderView = [&](const Camera& camera, int width, int height) {
            window::PreviewOrder request;
            request.sourceFile = shown->model.run.SourceFile;
            request.camera = camera;
            request.width = width;
            request.height = height;
            rendered = window::makePreview(shown->model.store, request);
        };
        shown->window->cmdRenderView->click();
        QVERIFY2(rendered.rendered, rendered.problem.c_str());
        const QImage picture = view->grabFramebuffer();
        QCOMPARE(rendered.picture.size(), picture.size());
        const std::vector<bool> seen = silhouetteOf(picture), povray = silhouetteOf(rendered.picture);
        const double iou = intersectionOverUnion(seen, povray);
        const QRectF box = boxOf(seen, picture.width(), picture.height());
        QVERIFY2(box.width() > 0.1 && box.height() > 0.3, "the figure fills a good part of the picture");
        qInfo() << "IoU" << iou;
        QVERIFY2(iou >= 0.97, qPrintable(QString::number(iou)));
    }

    void theFiguresShirtShowsItsImage() {
        // With its image, the shirt is green and dark squares; without it, the white of its colour.
        fs::copy_file(MARLQUIN_SOURCE_DIR "/examples/figure.obj", folder.file("figure.obj"),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(MARLQUIN_SOURCE_DIR "/examples/figure.mtl", folder.file("figure.mtl"),
                      fs::copy_options::overwrite_existing);
        fs::remove(folder.file("uvtest.png"));
        int greens[2] = {0, 0};
        for (int withImage = 0; withImage < 2; ++withImage) {
            if (withImage) fs::copy_file(MARLQUIN_SOURCE_DIR "/examples/uvtest.png", folder.file("uvtest.png"));
            const auto shown = show(folder.file("figure.obj"));
            QVERIFY(shown && shown->view());
            QTest::keyClick(shown->view(), Qt::Key_1);
            greens[withImage] = countOf(shown->view()->grabFramebuffer(), kGreen).pixels;
        }
        QCOMPARE(greens[0], 0);
        QVERIFY2(greens[1] > 500, qPrintable(QString::number(greens[1])));
    }

    void anEmptyStoreSaysWhatToImport() {
        JobFixture empty;
        frmView3D window(empty.store, empty.run);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.lblMessage->isVisible());
        QVERIFY(window.lblMessage->text().contains(QStringLiteral("import an OBJ file")));
        const QImage picture = window.picView3D->grabFramebuffer();
        QVERIFY(boxOf(silhouetteOf(picture), picture.width(), picture.height()).isEmpty());
    }

    void cornersThatAreNoNumbersOrFarOutAreLeftOut() {
        // The cube, and triangles that reach a corner that is no number or lies at 1e30.
        folder.write("cube.mtl", kCubeMaterials);
        const auto shown = show(folder.write("cube.obj", kCube));
        QVERIFY(shown);
        MeshStore& store = shown->model.store;
        for (const PointRecord& stray : {PointRecord{std::numeric_limits<double>::quiet_NaN(), 0, 0}, PointRecord{1e30, 1e30, 0}}) {
            store.Vertices.push_back(stray);
            store.Faces.push_back({static_cast<int32_t>(store.Corners.size()), 3, 0, 0});
            for (int32_t v : {1, 2, store.VertexCount()}) store.Corners.push_back({v, 0, 0});
        }
        MakeTriangleFaces(shown->model.job);
        shown->window->showStore();
        const QImage picture = shown->view()->grabFramebuffer();
        QCOMPARE(shown->view()->trianglesShown(), 12);
        const Camera& camera = shown->view()->camera();
        QVERIFY(std::isfinite(length(minus(camera.location, camera.lookAt))));
        // The cube framed as the default view frames it: about 85% of the height.
        const QRectF box = boxOf(silhouetteOf(picture), picture.width(), picture.height());
        QVERIFY2(std::max(box.width(), box.height()) > 0.75, qPrintable(QString::number(box.height())));
        QVERIFY2(shown->window->lblMessage->isHidden(), qPrintable(shown->window->lblMessage->text()));
    }

    void aContextThatGoesAndComesBackDrawsAgain() {
        // Moved into another window, the view's OpenGL context is destroyed and a new one made.
        folder.write("cube.mtl", kCubeMaterials);
        const auto shown = show(folder.write("cube.obj", kCube));
        QVERIFY(shown && shown->view());
        QTest::keyClick(shown->view(), Qt::Key_1);
        const QImage before = shown->view()->grabFramebuffer();
        QWidget other;
        other.resize(shown->view()->size());
        QSignalSpy problems(shown->view(), &ModelView::problemChanged);
        shown->view()->setParent(&other);
        shown->view()->move(0, 0);
        shown->view()->show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QImage after = shown->view()->grabFramebuffer();
        QCOMPARE(hueOf(after.pixelColor(after.width() / 2, after.height() / 2)), kBlue);
        QCOMPARE(countOf(after, kBlue).pixels, countOf(before, kBlue).pixels);
        // While it had none, it said so; now it says nothing.
        QVERIFY(!problems.isEmpty());
        QVERIFY(problems.front().front().toString().contains(QStringLiteral("lost its OpenGL context")));
        QVERIFY(shown->view()->problem().isEmpty());
        shown->view()->setParent(shown->window.get());  // the window deletes it
    }

    void theViewFollowsANewImport() {
        // Opened from the main window's Tools menu on the cube, then the figure imported.
        folder.write("cube.mtl", kCubeMaterials);
        const std::string cube = folder.write("cube.obj", kCube);
        fs::copy_file(MARLQUIN_SOURCE_DIR "/examples/figure.obj", folder.file("figure.obj"),
                      fs::copy_options::overwrite_existing);
        JobFixture f;
        window::frmMarlquinmain main(f.store, f.run);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.showFile(QString::fromStdString(cube)));
        main.mnuFileImportOBJ->trigger();
        main.mnuTools3DView->trigger();
        auto* window = main.findChild<frmView3D*>(QStringLiteral("frmView3D"));
        QVERIFY(window && window->picView3D);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->picView3D->grabFramebuffer();
        QCOMPARE(window->picView3D->trianglesShown(), 12);
        QVERIFY(main.showFile(QString::fromStdString(folder.file("figure.obj"))));
        main.mnuFileImportOBJ->trigger();
        window->picView3D->grabFramebuffer();
        QCOMPARE(window->picView3D->trianglesShown(), f.store.TriangleCount());
        QVERIFY(f.store.TriangleCount() > 300);
    }

    void aBusyRunsStoreIsLeftAlone() {
        // Opened while a run reads the store, the view reads nothing of it until the run is over.
        folder.write("cube.mtl", kCubeMaterials);
        JobFixture f;
        readSource(f.job, folder.write("cube.obj", kCube));
        f.run.Busy = true;
        frmView3D window(f.store, f.run);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.picView3D->grabFramebuffer();
        QTest::keyClick(window.picView3D, Qt::Key_F);
        QCOMPARE(window.picView3D->trianglesShown(), 0);
        f.run.Busy = false;
        window.showStore();
        window.picView3D->grabFramebuffer();
        QCOMPARE(window.picView3D->trianglesShown(), 12);
    }

    void useThisViewIsTheCameraConvertWritesAndIsKept() {
        // Use this view from the side; a Convert's scene looks from there, and the view stays; the
        // window's close stores the camera, and the next start takes it again.
        folder.write("cube.mtl", kCubeMaterials);
        const std::string cube = folder.write("cube.obj", kCube);
        const std::string ini = folder.file("Marlquin.INI");
        std::string stored;
        {
            JobFixture f;
            f.run.MeshType = 4;
            window::frmMarlquinmain main(f.store, f.run);
            main.settingsFile = ini;
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            QVERIFY(main.showFile(QString::fromStdString(cube)));
            main.mnuFileImportOBJ->trigger();
            main.mnuTools3DView->trigger();
            auto* window = main.findChild<frmView3D*>(QStringLiteral("frmView3D"));
            QVERIFY(window && window->picView3D);
            QTest::keyClick(window->picView3D, Qt::Key_3);
            window->cmdUseView->click();
            stored = textOf(*f.run.Camera);
            main.cmdConvertOBJtoUVPOVmesh->click();
            QCOMPARE(textOf(window->picView3D->camera()), stored);  // the same model read again
            const Camera& side = window->picView3D->camera();
            const std::string scene = folder.read("cube.pov");
            QVERIFY2(scene.find("look_at") != std::string::npos, scene.c_str());
            // In POV-Ray's axes, z turned around; the camera stands to the model's right (+X).
            QVERIFY2(side.location.x > 2, qPrintable(QString::number(side.location.x)));
            QVERIFY2(scene.find("MarlquinViewLocation = < " + std::to_string(int(side.location.x))) != std::string::npos,
                     scene.c_str());
            main.close();
        }
        QVERIFY2(folder.read("Marlquin.INI").find("Camera=" + stored) != std::string::npos, folder.read("Marlquin.INI").c_str());
        JobFixture again;
        window::frmMarlquinmain main(again.store, again.run);
        window::LoadSettings(main, again.run, ini);
        QVERIFY(again.run.Camera);
        QCOMPARE(textOf(*again.run.Camera), stored);
    }

    void useThisViewAndCopyAsCommandLine() {
        folder.write("cube.mtl", kCubeMaterials);
        const auto shown = show(folder.write("cube.obj", kCube));
        QVERIFY(shown && shown->view());
        QTest::keyClick(shown->view(), Qt::Key_3);
        shown->window->cmdUseView->click();
        QVERIFY(shown->model.run.Camera);
        QCOMPARE(textOf(*shown->model.run.Camera), textOf(shown->view()->camera()));
        shown->window->cmdCopyCommandLine->click();
        const QString line = QGuiApplication::clipboard()->text();
        QVERIFY2(line.startsWith(QStringLiteral("marlquin-cli render --camera ") + QString::fromStdString(textOf(shown->view()->camera()))),
                 qPrintable(line));
        QVERIFY(line.endsWith(QStringLiteral("'") + QString::fromStdString(folder.file("cube.obj")) + "'"));
        shown->window->cmdDefaultView->click();
        QVERIFY(!shown->model.run.Camera);
    }
};

// Run with QT_XCB_GL_INTEGRATION=none: the display offers no OpenGL.
class WithoutOpenGLTest : public QObject {
    Q_OBJECT
private slots:
    void theViewSaysSoAndTheMainWindowGoesOn() {
        JobFixture f;
        window::frmMarlquinmain main(f.store, f.run);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.mnuTools3DView->trigger();
        auto* view = main.findChild<frmView3D*>(QStringLiteral("frmView3D"));
        QVERIFY(view);
        QVERIFY(!view->picView3D);
        QVERIFY(view->lblMessage->isVisible());
        QVERIFY2(view->lblMessage->text().contains(QStringLiteral("OpenGL")), qPrintable(view->lblMessage->text()));
        QVERIFY(!view->cmdRenderView->isEnabled());
        QVERIFY(main.mnuFileImportOBJ->isEnabled());
        QVERIFY(main.mnuToolsOptions->isEnabled());
        QVERIFY(main.isVisible());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (withoutOpenGL()) {
        WithoutOpenGLTest test;
        return QTest::qExec(&test, argc, argv);
    }
    View3DTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "view3d_test.moc"
