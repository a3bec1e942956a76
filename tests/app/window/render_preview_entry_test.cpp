// The window's Render Preview entry with POV-Ray or a stand-in for it: the picture shown in its
// window, a failure's box with nothing left behind, and the options' up axis.
#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

#include "platform/process.h"
#include "app/window/main_window.h"
#include "app/window/render_preview.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;
using window::frmMarlquinmain;

// Runs the Render Preview menu entry from the click to its end. A test copies or writes a model
// into the rig's folder, selects and imports it, and triggers the entry; the render then goes on
// in the background, and the previewFinished signal, caught by a spy, says whether it worked.
// Success is read from the preview window found as a child of the main window, failure from the
// recorded message boxes and an empty temporary folder. Tests that need a real picture are skipped
// where POV-Ray is not installed.
class RenderPreviewEntryTest : public QObject {
    Q_OBJECT
private slots:
    void renderPreviewShowsThePicture();
    void renderPreviewThatFailsSaysSoAndLeavesNothing_data();
    void renderPreviewThatFailsSaysSoAndLeavesNothing();
    void renderPreviewTakesTheUpAxisOfTheOptions();
};

void RenderPreviewEntryTest::renderPreviewShowsThePicture() {
    if (platform::findProgram("povray").empty()) QSKIP("POV-Ray is not installed");
    Rig rig;
    const std::string examples = MARLQUIN_SOURCE_DIR "/examples/";
    // The object file is copied along with its material file and image, so that the render finds
    // them beside the model.
    for (const char* name : {"figure.obj", "figure.mtl", "uvtest.png"})
        std::filesystem::copy_file(examples + name, rig.folder.file(name));
    rig.open();
    rig.click("figure.obj");
    QVERIFY(rig.window.mnuToolsRenderPreview->isEnabled());  // the selected file is rendered
    rig.window.mnuFileImportOBJ->trigger();
    QVERIFY(rig.window.mnuToolsRenderPreview->isEnabled());
    // The spy has to exist before the entry is triggered, since it records only signals sent after
    // it was made.
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    QVERIFY(!rig.window.mnuToolsRenderPreview->isEnabled());  // one render at a time
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Rendering a preview - Marlquin"));
    // Had this conversion started, it would leave figure.inc beside the model, so the missing file
    // shows that it did not.
    rig.window.mnuFileConvert2uvPOVmesh->trigger();           // and no run beside it
    QVERIFY(!rig.folder.exists("figure.inc"));
    // The wait runs the event loop, which the signal needs to arrive, and allows a slow machine up
    // to a minute.
    QVERIFY(finished.wait(60000));
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Marlquin"));
    // The first recorded signal's first argument: true when a picture was rendered.
    QCOMPARE(finished.front().front().toBool(), true);
    auto* preview = rig.window.findChild<window::frmRenderPreview*>();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Render Preview - figure.obj (POV-Ray 3.7 mesh2, +Y up)"));
    auto* picture = preview->findChild<QLabel*>(QStringLiteral("picPreview"));
    QCOMPARE(picture->pixmap().size(), QSize(640, 480));
    QVERIFY(rig.messages.boxes.empty());
    QVERIFY(rig.window.mnuToolsRenderPreview->isEnabled());
    QVERIFY(!rig.folder.exists("figure.pov"));  // the preview is made in a scratch folder
}

// Each row gives the shell script that plays POV-Ray and a piece of text the box must contain. The
// second script fails with a message on its error output, which has to reach the user; the third
// sleeps for 20 seconds, far over the limit of one second set below.
void RenderPreviewEntryTest::renderPreviewThatFailsSaysSoAndLeavesNothing_data() {
    QTest::addColumn<QString>("script");  // the stand-in for POV-Ray; empty: none installed
    QTest::addColumn<QString>("says");
    QTest::newRow("not installed") << "" << "POV-Ray";
    QTest::newRow("fails") << "echo 'Parse Error: No matching } in object' >&2; exit 1" << "Parse Error";
    QTest::newRow("times out") << "sleep 20" << "second";
}

// A box that says what went wrong, no preview window, and no scratch folder left behind.
void RenderPreviewEntryTest::renderPreviewThatFailsSaysSoAndLeavesNothing() {
    QFETCH(QString, script);
    QFETCH(QString, says);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    rig.window.mnuFileImportOBJ->trigger();
    // The path is handed to the window in every row, but the file is written only when there is a
    // script. With an empty script it names a program that does not exist.
    const std::string program = rig.folder.file("povray");
    if (!script.isEmpty()) {
        rig.folder.write("povray", "#!/bin/sh\n" + script.toStdString() + "\n");
        // A freshly written file is not executable, and without this permission the script could
        // not be started.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    rig.window.previewProgram = program;
    rig.window.previewTimeLimit = std::chrono::milliseconds(1000);
    std::filesystem::create_directories(rig.folder.file("tmp"));
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    // The scratch folder is sent to an empty folder of the test's own, so that anything left
    // behind can be seen. The old value is kept together with whether it was set at all, because
    // an empty variable and a missing one are not the same.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(rig.folder.file("tmp")));
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    // The result is kept and checked only after TMPDIR is restored: a failing QVERIFY leaves the
    // function at once and would pass the changed variable on to the next tests.
    const bool done = finished.wait(20000);
    if (hadTemp) qputenv("TMPDIR", oldTemp);
    else qunsetenv("TMPDIR");
    QVERIFY(done);
    QCOMPARE(finished.front().front().toBool(), false);
    // Exactly one box, so the failure is told once and the import before it has shown none.
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    const std::string& text = rig.messages.boxes.front().text;
    QVERIFY2(text.starts_with("The preview could not be rendered: "), text.c_str());
    QVERIFY2(QString::fromStdString(text).contains(says), text.c_str());
    QCOMPARE(rig.messages.beeps, 2);  // the Import's end, then the failure
    QVERIFY(rig.window.findChild<window::frmRenderPreview*>() == nullptr);
    QVERIFY(std::filesystem::is_empty(rig.folder.file("tmp")));
    QVERIFY(rig.window.mnuToolsRenderPreview->isEnabled());
}

// A tower standing on +Z: with +Z up, as the options set it, the preview shows it upright.
void RenderPreviewEntryTest::renderPreviewTakesTheUpAxisOfTheOptions() {
    if (platform::findProgram("povray").empty()) QSKIP("POV-Ray is not installed");
    Rig rig;
    for (const char* name : {"z_tower.obj", "cubes.mtl"})
        std::filesystem::copy_file(std::string(MARLQUIN_TEST_DATA "/render/") + name, rig.folder.file(name));
    rig.open();
    rig.click("z_tower.obj");
    rig.window.mnuFileImportOBJ->trigger();
    // The axis is set after the import and before the entry is triggered, so it is the render that
    // has to take it up.
    rig.run.Up = UpAxis::Z;
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    QVERIFY(finished.wait(60000));
    auto* preview = rig.window.findChild<window::frmRenderPreview*>();
    QVERIFY(preview);
    const QImage picture = preview->findChild<QLabel*>(QStringLiteral("picPreview"))->pixmap().toImage();
    // The bounds start inside out, the minimum at the far edge and the maximum at -1, so the first
    // pixel found sets all four.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    // Each pixel is compared with the first one of its own row, so a background that changes only
    // from top to bottom does not count as part of the tower.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) != qGray(picture.pixel(0, y)))
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    // Upright means more than twice as high as wide. A shape 300 high and 100 wide passes with 300
    // > 200; the same shape lying down fails with 100 > 600.
    QVERIFY2(bottom - top > 2 * (right - left), "the tower stands");
}

QTEST_MAIN(RenderPreviewEntryTest)
#include "render_preview_entry_test.moc"
