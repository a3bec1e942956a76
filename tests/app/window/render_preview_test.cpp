// Render Preview: what it renders (the store's mesh, smoothed when it has no normals, its images
// from any folder) and how it ends when the window goes.
#include <QImage>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/driver.h"
#include "app/window/render_preview.h"
#include "platform/process.h"
#include "tests/support/processes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

using namespace marlquin;
using marlquin::testing::JobFixture;
using marlquin::testing::processRuns;
using marlquin::testing::TempFolder;
using window::PreviewMaker;
using window::PreviewOrder;
using window::PreviewPicture;
namespace fs = std::filesystem;

namespace {

// The share of pixels where the pictures differ by more than a few levels in some colour.
double shareDiffering(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            differing += std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())}) > 6;
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

// A model read into a store, as Import leaves it.
struct Imported {
    explicit Imported(const std::string& path) {
        model.run.CurrentAction = kImportAction;
        const std::vector<std::string> sources{path};
        outcome = Execute_Procedure(model.job, sources);
        request.sourceFile = path;
        request.width = 160;
        request.height = 120;
    }
    PreviewPicture preview() { return window::makePreview(model.store, request); }

    JobFixture model;
    RunOutcome outcome;
    PreviewOrder request;
};

// The scratch folders go into the test's own temporary folder while the test runs.
class OwnTemporaryFolder {
public:
    explicit OwnTemporaryFolder(const std::string& path) : old_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
        fs::create_directories(path);
        qputenv("TMPDIR", QByteArray::fromStdString(path));
    }
    ~OwnTemporaryFolder() {
        if (had_) qputenv("TMPDIR", old_);
        else qunsetenv("TMPDIR");
    }

private:
    QByteArray old_;
    bool had_;
};

}  // namespace

class RenderPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void aModelWithoutNormalsIsSmoothed();
    void anyFolderPreviewsWithItsImages();
    void goesAtOnceWithTheWindow();
};

// The preview smooths a mesh without normals as the normals of the same sphere would shade it.
void RenderPreviewTest::aModelWithoutNormalsIsSmoothed() {
    if (platform::findProgram("povray").empty()) QSKIP("POV-Ray is not installed");
    Imported facets(MARLQUIN_TEST_DATA "/render/sphere.obj");
    Imported exact(MARLQUIN_TEST_DATA "/render/sphere_normals.obj");
    QCOMPARE(facets.model.store.NormalCount(), 0);
    QVERIFY(exact.model.store.NormalCount() > 0);
    const PreviewPicture smoothed = facets.preview();
    const PreviewPicture reference = exact.preview();
    QVERIFY2(smoothed.rendered, smoothed.problem.c_str());
    QVERIFY2(reference.rendered, reference.problem.c_str());
    const double differing = shareDiffering(smoothed.picture, reference.picture);
    QVERIFY2(differing < 0.05, std::to_string(differing).c_str());
}

// POV-Ray 3.7 reads no letter outside ASCII; the preview of a model in such a folder (with such a
// name) looks as it does from a plain folder, its image included.
void RenderPreviewTest::anyFolderPreviewsWithItsImages() {
    if (platform::findProgram("povray").empty()) QSKIP("POV-Ray is not installed");
    TempFolder folder;
    OwnTemporaryFolder temporary(folder.file("tmp"));
    const std::string examples = MARLQUIN_SOURCE_DIR "/examples/";
    const std::pair<std::string, std::string> models[] = {
        {"plain", "figure.obj"}, {"Mod\xC3\xA8les 3D", "mod\xC3\xA8le.obj"}, {"bare", "figure.obj"}};
    std::vector<QImage> pictures;
    for (const auto& [model, name] : models) {
        fs::create_directory(folder.file(model));
        fs::copy_file(examples + "figure.obj", folder.file(model + "/" + name));
        fs::copy_file(examples + "figure.mtl", folder.file(model + "/figure.mtl"));
        if (model != "bare") fs::copy_file(examples + "uvtest.png", folder.file(model + "/uvtest.png"));
        Imported imported(folder.file(model + "/" + name));
        QCOMPARE(imported.outcome, RunOutcome::Done);
        const PreviewPicture result = imported.preview();
        QVERIFY2(result.rendered, result.problem.c_str());
        pictures.push_back(result.picture);
    }
    QCOMPARE(pictures[1], pictures[0]);
    QVERIFY2(pictures[2] != pictures[0], "the image shows");
    QVERIFY(fs::is_empty(folder.file("tmp")));
}

// Closing the window ends the preview's POV-Ray at once, and with it the preview and its scratch
// folder, so that the program ends at once too.
void RenderPreviewTest::goesAtOnceWithTheWindow() {
    TempFolder folder;
    OwnTemporaryFolder temporary(folder.file("tmp"));
    folder.write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string pidFile = folder.file("povray.pid");
    const std::string program = folder.write("povray", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 30\n");
    fs::permissions(program, fs::perms::owner_all);
    Imported imported(folder.file("a.obj"));
    imported.request.program = program;
    QObject window;
    bool told = false;
    auto preview = std::make_unique<PreviewMaker>(&window, imported.model.store, imported.request,
                                                  [&told](const PreviewPicture&) { told = true; });
    pid_t povray = 0;
    QTRY_VERIFY_WITH_TIMEOUT((std::ifstream(pidFile) >> povray, povray > 0), 20000);
    const auto start = std::chrono::steady_clock::now();
    preview.reset();
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(2));
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(povray), 30000);
    QVERIFY(fs::is_empty(folder.file("tmp")));
    QCoreApplication::processEvents();
    QVERIFY(!told);
}

QTEST_MAIN(RenderPreviewTest)
#include "render_preview_test.moc"
