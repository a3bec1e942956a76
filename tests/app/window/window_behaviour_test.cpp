// What a user sees of the main window after each kind of run and while one goes on: the menus and
// buttons, the caption, the warning lines, the dialect line, the keyboard, and the one box that
// sums up a run of several files.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QXmlStreamReader>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/options/options_dialog.h"
#include "app/window/progress.h"
#include "app/window/startup.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;
using window::frmMarlquinmain;

namespace {

using Steps = std::function<void(Rig&)>;

void convert(Rig& rig, const char* name) {
    rig.click(name);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
}

void import(Rig& rig, const char* name) {
    rig.click(name);
    rig.window.mnuFileImportOBJ->trigger();
}

// A face with a corner repeated and corners whose normal is left out: both warning lines count.
constexpr const char* kDegenerate = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1// 2// 2// 3//\nf 1 3 4\n";

}  // namespace

Q_DECLARE_METATYPE(Steps)

class WindowBehaviourTest : public QObject {
    Q_OBJECT
private slots:
    void menusAndButtonsAfterEachKindOfRun_data();
    void menusAndButtonsAfterEachKindOfRun();
    void menusAndButtonsDuringARun();
    void heldBackCaptionIsSentAtItsSlot();
    void captionAtMostThirtyTimesASecond_data();
    void captionAtMostThirtyTimesASecond();
    void warningLinesShowTheFinalCountsUntilTheNextRun();
    void enterPressesConvert_data();
    void enterPressesConvert();
    void enterInTheFolderListOpensTheFolder();
    void priorityBarTakesTheFocusAndItsKeys();
    void dialectLine_data();
    void dialectLine();
    void dialectLineFollowsTheOptions();
    void captionAndDialectLineReadWholeAtTheSmallestSize();
    void firstStartWritesForPovRay37();
    void runOfSeveralSumsUpInOneBox();
    void fileThatIsNotObjTextGetsOneReport();
    void outputFolderTakesTheFiles();
    void outputFolderThatIsGoneRefusesTheRun();
    void twoFilesThatWouldWriteTheSameFilesAreRefused_data();
    void twoFilesThatWouldWriteTheSameFilesAreRefused();
    void progressShownAheadDoesNotGoBack();
    void iconOfEverySizeIsTheFigureOnNothing_data();
    void iconOfEverySizeIsTheFigureOnNothing();
    void scalableIconIsASquareDrawing();
};

// Every row ends idle: Convert back and enabled, Cancel gone, the lists shown, the caption the
// program's title. What needs a mesh in the store follows the store of the last run.
void WindowBehaviourTest::menusAndButtonsAfterEachKindOfRun_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<bool>("meshStored");
    QTest::newRow("convert") << Steps([](Rig& r) { convert(r, "a.obj"); }) << true;
    QTest::newRow("import") << Steps([](Rig& r) { import(r, "a.obj"); }) << true;
    QTest::newRow("import of a file without faces after one with them") << Steps([](Rig& r) {
        import(r, "a.obj");
        import(r, "empty.obj");
    }) << false;
    QTest::newRow("convert that fails after an import") << Steps([](Rig& r) {
        import(r, "a.obj");
        convert(r, "bad.obj");
    }) << false;
    QTest::newRow("export") << Steps([](Rig& r) {
        import(r, "a.obj");
        r.click("b.obj");
        r.window.mnuFileExportPOV->trigger();
    }) << true;
    QTest::newRow("obese export") << Steps([](Rig& r) {
        import(r, "a.obj");
        r.window.mnuToolsExportObeseFacesToPov->trigger();
    }) << true;
    QTest::newRow("cancelled convert after an import") << Steps([](Rig& r) {
        import(r, "a.obj");
        r.run.ThreadsPerFile = 1;
        r.whileReading([&r] { r.window.cmdCancel->click(); });
        convert(r, "large.obj");
    }) << false;
}

void WindowBehaviourTest::menusAndButtonsAfterEachKindOfRun() {
    QFETCH(Steps, steps);
    QFETCH(bool, meshStored);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("b.obj", "");
    rig.folder.write("empty.obj", "v 0 0 0\n");
    rig.folder.write("bad.obj", "v 0 0 0\nv 1 2\n");
    rig.folder.write("large.obj", largeStrip(kLargeQuads));
    rig.open();
    steps(rig);
    frmMarlquinmain& w = rig.window;
    QCOMPARE(rig.store.FaceCount() > 0, meshStored);
    QCOMPARE(w.mnuFileExportPOV->isEnabled(), meshStored);
    QCOMPARE(w.mnuToolsExportObeseFacesToPov->isEnabled(), meshStored);
    // Render Preview renders the selected file, or the mesh in the store.
    QCOMPARE(w.mnuToolsRenderPreview->isEnabled(), meshStored || !w.File1->fileName().isEmpty());
    QVERIFY(!rig.run.Busy);
    QVERIFY(w.cmdConvertOBJtoUVPOVmesh->isVisible() && w.cmdConvertOBJtoUVPOVmesh->isEnabled());
    QVERIFY(w.mnuFileConvert2uvPOVmesh->isEnabled());
    QVERIFY(w.cmdCancel->isHidden() && !w.cmdCancel->isEnabled());
    QVERIFY(w.Drive1->isVisible() && w.Dir1->isVisible() && w.File1->isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlquin"));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

// While a run goes on: the lists hidden, Cancel in Convert's place, the busy pointer, and no
// second run or export to start, even with a mesh in the store.
void WindowBehaviourTest::menusAndButtonsDuringARun() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("large.obj", largeStrip(kLargeQuads));
    rig.open();
    import(rig, "a.obj");
    rig.run.ThreadsPerFile = 1;
    bool checked = false;
    rig.whileReading([&] {
        frmMarlquinmain& w = rig.window;
        QVERIFY(!w.mnuFileExportPOV->isEnabled());
        QVERIFY(!w.mnuToolsRenderPreview->isEnabled());
        QVERIFY(!w.mnuFileConvert2uvPOVmesh->isEnabled());
        QVERIFY(!w.cmdConvertOBJtoUVPOVmesh->isEnabled() && w.cmdConvertOBJtoUVPOVmesh->isHidden());
        QVERIFY(w.cmdCancel->isEnabled() && w.cmdCancel->isVisible());
        QVERIFY(w.Drive1->isHidden() && w.Dir1->isHidden() && w.File1->isHidden());
        QCOMPARE(w.cursor().shape(), Qt::WaitCursor);
        checked = true;
    });
    convert(rig, "large.obj");
    QVERIFY(checked);
}

// A caption held back during a run reaches the window at its slot, with no other to carry it.
void WindowBehaviourTest::heldBackCaptionIsSentAtItsSlot() {
    Rig rig;
    rig.folder.write("large.obj", largeStrip(kLargeQuads));
    rig.open();
    rig.run.ThreadsPerFile = 1;
    QString shownAfterTheSlot;
    rig.whileReading([&] {
        rig.window.setCaption("first");
        rig.window.setCaption("second");  // within a slot of the first, or of the caption before
        (void)QTest::qWaitFor([&] { return rig.window.windowTitle() == QStringLiteral("second"); }, 5000);
        shownAfterTheSlot = rig.window.windowTitle();
    });
    convert(rig, "large.obj");
    QCOMPARE(shownAfterTheSlot, QStringLiteral("second"));
}

void WindowBehaviourTest::captionAtMostThirtyTimesASecond_data() {
    QTest::addColumn<int>("priority");
    QTest::newRow("GUI end") << 10;
    QTest::newRow("Converting end") << 3000;
}

// A low priority makes a progress call every ten lines; the window manager still gets a caption
// at most about 30 times a second, and the last one is exact. The run is held at the first
// progress call of each of its phases until the window shows that phase, so that each phase lasts
// at least a slot of the pacer however fast this machine converts.
void WindowBehaviourTest::captionAtMostThirtyTimesASecond() {
    QFETCH(int, priority);
    Rig rig;
    rig.run.ThreadsPerFile = 1;  // read in order: every progress call comes as the lines are read
    rig.folder.write("large.obj", largeStrip(kLargeQuads));
    rig.open();
    rig.window.hscrlPriority->setValue(priority);
    rig.click("large.obj");
    std::vector<std::string> phases, phasesNotShown;
    rig.window.afterProgress = [&] {
        const std::string phase = rig.run.AppTitle;
        if (!rig.run.Busy || std::ranges::find(phases, phase) != phases.end()) return;
        phases.push_back(phase);
        const auto shown = [&] { return window::CaptionPacer::phaseOf(rig.window.windowTitle().toStdString()) == phase; };
        if (!QTest::qWaitFor(shown, 5000)) phasesNotShown.push_back(phase);
    };
    QSignalSpy captions(&rig.window, &QWidget::windowTitleChanged);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000;
    QVERIFY(rig.folder.exists("large.pov"));
    QVERIFY2(static_cast<double>(captions.count()) <= 30 * seconds + 2,
             qPrintable(QString("%1 captions in %2 s").arg(captions.count()).arg(seconds)));
    QCOMPARE(phasesNotShown, std::vector<std::string>{});  // the phases still show
    QVERIFY(std::ranges::any_of(phases, [](const std::string& p) { return p.starts_with("Reading "); }));
    QVERIFY(std::ranges::any_of(phases, [](const std::string& p) { return p.starts_with("Writing "); }));
    QVERIFY(captions.count() >= 3);
    QCOMPARE(captions.last().front().toString(), QStringLiteral("Marlquin"));
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Marlquin"));
}

// Highlight text on a band of the highlight colour; after the run they keep the run's final
// counts, and the next run starts them empty.
void WindowBehaviourTest::warningLinesShowTheFinalCountsUntilTheNextRun() {
    Rig rig;
    rig.folder.write("d.obj", kDegenerate);
    rig.folder.write("large.obj", largeStrip(kLargeQuads));
    rig.open();
    convert(rig, "d.obj");
    frmMarlquinmain& w = rig.window;
    QVERIFY(rig.run.DegenerateCount > 0 && rig.run.MissingNormalCount > 0);
    QVERIFY(w.lblDegenerate->isVisible() && w.lblMissingNormals->isVisible());
    QCOMPARE(w.lblDegenerate->text().toStdString(), window::degenerateWarning(rig.run.DegenerateCount));
    QCOMPARE(w.lblMissingNormals->text().toStdString(), window::missingNormalsWarning(rig.run.MissingNormalCount));
    for (QLabel* line : {w.lblDegenerate, w.lblMissingNormals}) {
        const QImage drawn = line->grab().toImage();
        QCOMPARE(drawn.pixelColor(1, drawn.height() / 2), line->palette().color(QPalette::Highlight));
        bool textSeen = false;
        for (int x = 0; x < drawn.width() && !textSeen; ++x)
            for (int y = 0; y < drawn.height() && !textSeen; ++y)
                textSeen = drawn.pixelColor(x, y) == line->palette().color(QPalette::HighlightedText);
        QVERIFY2(textSeen, qPrintable(line->objectName()));
        // the band ends with the text
        QVERIFY(drawn.pixelColor(drawn.width() - 1, drawn.height() / 2) != line->palette().color(QPalette::Highlight));
    }

    QString degenerateAtTheStart = QStringLiteral("unseen"), missingAtTheStart = QStringLiteral("unseen");
    rig.run.ThreadsPerFile = 1;
    rig.whileReading([&] {
        degenerateAtTheStart = w.lblDegenerate->text();
        missingAtTheStart = w.lblMissingNormals->text();
    });
    convert(rig, "large.obj");
    QCOMPARE(degenerateAtTheStart, QString());
    QCOMPARE(missingAtTheStart, QString());
    QCOMPARE(w.lblDegenerate->text(), QString());  // none in the large file
}

void WindowBehaviourTest::enterPressesConvert_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    for (const char* focus : {"File1", "Dir1", "hscrlPriority", "Drive1"}) {
        QTest::newRow((std::string(focus) + ", Enter").c_str()) << focus << int(Qt::Key_Return) << false;
        QTest::newRow((std::string(focus) + ", keypad Enter").c_str()) << focus << int(Qt::Key_Enter) << true;
    }
}

void WindowBehaviourTest::enterPressesConvert() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    auto* target = rig.window.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(rig.folder.exists("a.inc"));
    QVERIFY(rig.folder.exists("a.pov"));
    QCOMPARE(rig.window.Dir1->path(), QString::fromStdString(rig.folder.path()));
}

// On a folder of the list, Enter opens it and converts nothing.
void WindowBehaviourTest::enterInTheFolderListOpensTheFolder() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    std::filesystem::create_directories(rig.folder.file("sub"));
    rig.open();
    rig.click("a.obj");
    const auto entries = rig.window.Dir1->findItems(QStringLiteral("sub"), Qt::MatchEndsWith);
    QCOMPARE(entries.size(), 1);
    rig.window.Dir1->setCurrentItem(entries.front());
    rig.window.Dir1->setFocus();
    QTest::keyClick(rig.window.Dir1, Qt::Key_Return);
    QTRY_COMPARE(rig.window.Dir1->path(), QString::fromStdString(rig.folder.file("sub")));
    QVERIFY(!rig.folder.exists("a.inc"));
}

// Tab runs Drive1, Dir1, File1, Convert and the priority bar; a click on the bar gives it the
// arrow keys, which then no longer reach the drive list.
void WindowBehaviourTest::priorityBarTakesTheFocusAndItsKeys() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    frmMarlquinmain& w = rig.window;
    w.Drive1->setFocus();
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"Dir1", "File1", "cmdConvertOBJtoUVPOVmesh", "hscrlPriority", "Drive1"}));

    w.Drive1->setFocus();
    QTest::mouseClick(w.hscrlPriority, Qt::LeftButton, {}, w.hscrlPriority->rect().center());
    QVERIFY(w.hscrlPriority->hasFocus());
    const int value = w.hscrlPriority->value();
    const int drive = w.Drive1->currentIndex();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(w.hscrlPriority->value(), value - w.hscrlPriority->singleStep());
    QCOMPARE(rig.run.Priority, w.hscrlPriority->value());
    QCOMPARE(w.Drive1->currentIndex(), drive);
}

void WindowBehaviourTest::dialectLine_data() {
    QTest::addColumn<int>("meshType");
    QTest::addColumn<QString>("shown");
    QTest::newRow("TriMap") << 0 << "TriMap macro";
    QTest::newRow("uvPOV mesh") << 1 << "uvPOV mesh";
    QTest::newRow("uvPOV mesh2") << 2 << "uvPOV mesh2";
    QTest::newRow("PCM 3") << 3 << "PCM 3 mesh";
    QTest::newRow("POV-Ray 3.7") << 4 << "POV-Ray 3.7";
    QTest::newRow("no writer") << 9 << "scene only";
}

// The dialect Convert writes, beside it, readable whole at the window's smallest size.
void WindowBehaviourTest::dialectLine() {
    QFETCH(int, meshType);
    QFETCH(QString, shown);
    Rig rig;
    rig.run.MeshType = static_cast<int16_t>(meshType);
    rig.window.showDialect();
    QLabel* line = rig.window.lblDialect;
    QCOMPARE(line->text(), shown);
    QVERIFY(line->isVisible());
    QVERIFY2(line->fontMetrics().horizontalAdvance(shown) <= line->width(), qPrintable(QString::number(line->width())));
    QVERIFY(line->geometry().right() < rig.window.cmdConvertOBJtoUVPOVmesh->geometry().left());
}

void WindowBehaviourTest::dialectLineFollowsTheOptions() {
    Rig rig;
    rig.run.MeshType = 1;
    rig.window.showDialect();
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
        QVERIFY(options);
        auto* tabs = options->findChild<QTabBar*>(QStringLiteral("tbsOptions"));
        tabs->setCurrentIndex(1);
        options->findChild<QRadioButton*>(QStringLiteral("optExportFormat4"))->click();
        options->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    rig.window.mnuToolsOptions->trigger();
    QCOMPARE(rig.run.MeshType, int16_t{4});
    QCOMPARE(rig.window.lblDialect->text(), QStringLiteral("POV-Ray 3.7"));
}

// The button's caption names the default action and the line beside it what that action writes,
// both readable whole at the window's smallest size.
void WindowBehaviourTest::captionAndDialectLineReadWholeAtTheSmallestSize() {
    Rig rig;
    QPushButton* button = rig.window.cmdConvertOBJtoUVPOVmesh;
    QLabel* line = rig.window.lblDialect;
    for (int meshType : {0, 2, 4}) {
        rig.run.MeshType = static_cast<int16_t>(meshType);
        for (DefaultAction action : {DefaultAction::Convert, DefaultAction::Import, DefaultAction::Animate}) {
            rig.window.setDefaultAction(action);
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(), qPrintable(button->text()));
            QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), qPrintable(line->text()));
            QVERIFY(line->toolTip().contains(button->text()));
        }
    }
}

// No dialect stored: POV-Ray 3.7, which POV-Ray here renders; a stored one is kept.
void WindowBehaviourTest::firstStartWritesForPovRay37() {
    Rig rig;
    window::LoadSettings(rig.window, rig.run, rig.folder.file("Marlquin.INI"));
    QCOMPARE(rig.run.MeshType, int16_t{4});
    QCOMPARE(rig.window.lblDialect->text(), QStringLiteral("POV-Ray 3.7"));
    rig.folder.write("Marlquin.INI", "[POVOptions]\nMeshType=1\n");
    window::LoadSettings(rig.window, rig.run, rig.folder.file("Marlquin.INI"));
    QCOMPARE(rig.run.MeshType, int16_t{1});
    QCOMPARE(rig.window.lblDialect->text(), QStringLiteral("uvPOV mesh"));
}

// A failing file and a file that warns among others: no box until the end, then one that names
// both, with the report and the warnings, each under its file, in its details. A file alone
// keeps its warning box.
void WindowBehaviourTest::runOfSeveralSumsUpInOneBox() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    const std::string bad = rig.folder.write("b.obj", "v 0 0 0\nv 1 2\n");
    rig.folder.write("w.obj", std::string("o thing\n") + kSquare);
    rig.open();
    rig.click("a.obj");
    rig.click("w.obj", Qt::ShiftModifier);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QCOMPARE(rig.messages.texts(), std::vector<std::string>{"2 of 3 files converted; failed: b.obj; warnings: w.obj"});
    const ShownBox& summary = rig.messages.boxes.front();
    QCOMPARE(summary.buttons, Buttons::OK);
    QCOMPARE(summary.title, std::string("Marlquin"));
    const std::string expectedStart = "b.obj:\n  An unexpected error was encountered while Reading .OBJ file in ParseNum "
                                      "procedure : " + bad + ":2: vertex statement needs 3 numbers\n\nw.obj:\n  w.obj:1: "
                                      "UNSUPPORTED statement encountered:'o thing'";
    QVERIFY2(summary.details.starts_with(expectedStart), summary.details.c_str());
    QCOMPARE(std::count(summary.details.begin(), summary.details.end(), '\n'), 5);  // two headers, two lines, a gap
    for (const char* written : {"a.pov", "w.pov"}) QVERIFY2(rig.folder.exists(written), written);

    rig.messages.boxes.clear();
    std::filesystem::remove(rig.folder.file("w.inc"));
    std::filesystem::remove(rig.folder.file("w.pov"));
    convert(rig, "w.obj");
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    QVERIFY(rig.messages.boxes.front().text.starts_with("UNSUPPORTED statement encountered:'o thing'"));
    QCOMPARE(rig.messages.boxes.front().details, std::string());
}

// A picture named .obj: one report alone, and one entry among others.
void WindowBehaviourTest::fileThatIsNotObjTextGetsOneReport() {
    Rig rig;
    const std::string picture = rig.folder.write("picture.obj", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    rig.folder.write("a.obj", kSquare);
    rig.open();
    convert(rig, "picture.obj");
    QCOMPARE(rig.messages.texts(), std::vector<std::string>{"An unexpected error was encountered while Reading .OBJ file "
                                                            "in ReadOBJ procedure : " + picture +
                                                            " is not an OBJ text file (it holds binary or UTF-16 data)"});
    rig.messages.boxes.clear();
    rig.click("a.obj");
    rig.click("picture.obj", Qt::ShiftModifier);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QCOMPARE(rig.messages.texts(), std::vector<std::string>{"1 of 2 files converted; failed: picture.obj"});
    QCOMPARE(std::count(rig.messages.boxes.front().details.begin(), rig.messages.boxes.front().details.end(), '\n'), 2);
}

// Convert, Export and the obese scene write into the output folder; the source's folder, which
// may be read-only, gets nothing.
void WindowBehaviourTest::outputFolderTakesTheFiles() {
    Rig rig;
    std::filesystem::create_directories(rig.folder.file("models"));
    rig.folder.write("models/a.obj", kSquare);
    rig.folder.write("models/b.obj", "");
    std::filesystem::create_directories(rig.folder.file("out"));
    rig.run.OutputFolder = rig.folder.file("out");
    QVERIFY(rig.window.Dir1->setPath(QString::fromStdString(rig.folder.file("models"))));
    convert(rig, "a.obj");
    rig.click("b.obj");
    rig.window.mnuFileExportPOV->trigger();
    rig.window.mnuToolsExportObeseFacesToPov->trigger();
    for (const char* written : {"out/a.inc", "out/a.pov", "out/b.inc", "out/b.pov", "out/Obese.pov"})
        QVERIFY2(rig.folder.exists(written), written);
    QVERIFY(rig.folder.read("out/a.pov").find("#include \"a.inc\"") != std::string::npos);
    for (const char* beside : {"models/a.inc", "models/a.pov", "models/b.pov", "models/Obese.pov"})
        QVERIFY2(!rig.folder.exists(beside), beside);
    QVERIFY(rig.messages.boxes.empty());
}

void WindowBehaviourTest::outputFolderThatIsGoneRefusesTheRun() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.run.OutputFolder = rig.folder.file("gone");
    rig.open();
    convert(rig, "a.obj");
    QCOMPARE(rig.messages.texts(), std::vector<std::string>{"The output folder " + rig.folder.file("gone") +
                                                            " is not a folder that exists; choose another in Tools > "
                                                            "Options."});
    QCOMPARE(rig.messages.beeps, 1);
    QVERIFY(!rig.folder.exists("a.pov"));
    QVERIFY(!rig.folder.exists("gone"));
    QVERIFY(rig.store.FaceCount() == 0);  // nothing was read either
}

void WindowBehaviourTest::twoFilesThatWouldWriteTheSameFilesAreRefused_data() {
    QTest::addColumn<bool>("inOutputFolder");
    QTest::newRow("beside the sources") << false;
    QTest::newRow("in the output folder") << true;
}

// a.low.obj and a.obj both make a.inc and a.pov: refused before anything is read or written, as
// the command line refuses them.
void WindowBehaviourTest::twoFilesThatWouldWriteTheSameFilesAreRefused() {
    QFETCH(bool, inOutputFolder);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("a.low.obj", kSquare);
    std::filesystem::create_directories(rig.folder.file("out"));
    if (inOutputFolder) rig.run.OutputFolder = rig.folder.file("out");
    rig.open();
    rig.click("a.low.obj");
    rig.click("a.obj", Qt::ShiftModifier);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    const std::string base = rig.folder.file(inOutputFolder ? "out/a" : "a");
    QCOMPARE(rig.messages.texts(), std::vector<std::string>{"a.low.obj and a.obj would both write " + base + ".inc and " +
                                                            base + ".pov; convert them in separate runs or rename one"});
    QVERIFY(!rig.folder.exists("a.inc") && !rig.folder.exists("out/a.inc"));
}

// The workers' lines read ahead of the replayed progress calls: the picture and the caption stay
// at the furthest point until the work itself moves on, or another work begins.
void WindowBehaviourTest::progressShownAheadDoesNotGoBack() {
    Rig rig;
    frmMarlquinmain& w = rig.window;
    rig.run.AppTitle = "Reading a.obj - Marlquin";
    w.progressWhileWorking(80, 100);
    QCOMPARE(w.windowTitle(), QStringLiteral(" 80% Reading a.obj - Marlquin"));
    const QImage ahead = w.drawing();
    w.ProgressFile(10, 100);
    QCOMPARE(w.windowTitle(), QStringLiteral(" 80% Reading a.obj - Marlquin"));
    QCOMPARE(w.drawing(), ahead);
    w.ProgressFile(90, 100);
    QCOMPARE(w.windowTitle(), QStringLiteral(" 90% Reading a.obj - Marlquin"));
    rig.run.AppTitle = "Writing a.inc - Marlquin";
    w.ProgressFile(10, 100);
    QCOMPARE(w.windowTitle(), QStringLiteral(" 10% Writing a.inc - Marlquin"));
}

void WindowBehaviourTest::iconOfEverySizeIsTheFigureOnNothing_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 128, 256}) QTest::newRow(qPrintable(QString::number(size))) << size;
}

// A transparent ground, so that the icon reads on any panel; the figure fills the square's height.
// At 16 and 24 pixels its head and shoulders fill the square instead: the top corners stay clear.
void WindowBehaviourTest::iconOfEverySizeIsTheFigureOnNothing() {
    QFETCH(int, size);
    const QImage icon = window::programIcon().pixmap(QSize(size, size)).toImage();
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    const QString drawn = size == 256 ? QStringLiteral(":/marlquin/marlquin.png")
                                      : QStringLiteral(":/marlquin/marlquin-%1.png").arg(size);
    QCOMPARE(icon, QImage(drawn).convertToFormat(icon.format()));  // drawn for its size, not scaled
    const bool small = size <= 24;
    for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
        if (!small || corner.y() == 0) QCOMPARE(icon.pixelColor(corner).alpha(), 0);
    int top = size, bottom = -1, opaque = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (icon.pixelColor(x, y).alpha() < 128) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            ++opaque;
        }
    QVERIFY2(bottom - top + 1 >= size * 85 / 100, qPrintable(QString("rows %1 to %2").arg(top).arg(bottom)));
    if (small) QVERIFY(3 * opaque >= size * size);  // more than a sliver
    else QVERIFY(opaque < size * size / 2);         // a figure, not a square
}

void WindowBehaviourTest::scalableIconIsASquareDrawing() {
    QFile file(QStringLiteral(MARLQUIN_SOURCE_DIR "/app/window/pictures/marlquin.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&file);
    QVERIFY(svg.readNextStartElement());
    QCOMPARE(svg.name().toString(), QStringLiteral("svg"));
    QCOMPARE(svg.attributes().value("viewBox").toString(), QStringLiteral("0 0 256 256"));
    int polygons = 0;
    while (svg.readNextStartElement()) {
        polygons += svg.name() == QLatin1String("polygon");
        svg.skipCurrentElement();
    }
    QVERIFY(!svg.hasError());
    QVERIFY(polygons > 100);
}

QTEST_MAIN(WindowBehaviourTest)
#include "window_behaviour_test.moc"
