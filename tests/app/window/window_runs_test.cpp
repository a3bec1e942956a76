// Runs started from the window's button and menu entries: the files they write, the boxes they
// show, and how Cancel, Esc, Exit and the close command end them.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "app/window/main_window.h"
#include "app/window/startup.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;
using window::frmMarlquinmain;

namespace {

// Enough for a run over a frame to pass progress calls.
constexpr int kQuads = 500;

// Positions, a texture coordinate and a normal with more places than the options keep.
constexpr const char* kManyPlaces =
    "v 0.123456789 1.987654321 -2.000049\nv 1.5 0.25 0\nv 0 1 0.3333333\nvt 0.123456 0.987654\n"
    "vn 0.5773502 0.5773502 0.5773502\nf 1/1/1 2/1/1 3/1/1\n";
constexpr const char* kAsRead =
    "smooth_triangle{<0.123456789,1.987654321,2.000049> <0.5773502,0.5773502,-0.5773502>,<1.5,0.25,0> "
    "<0.5773502,0.5773502,-0.5773502>,<0,1,-0.3333333> <0.5773502,0.5773502,-0.5773502>uv_vectors "
    "<0.123456,0.987654>,<0.123456,0.987654>,<0.123456,0.987654>}";
// Positions to 2 places, normals to 3, texture coordinates to 1.
constexpr const char* kRounded =
    "smooth_triangle{<0.12,1.99,2> <0.577,0.577,-0.577>,<1.5,0.25,0> <0.577,0.577,-0.577>,<0,1,-0.33> "
    "<0.577,0.577,-0.577>uv_vectors <0.1,1>,<0.1,1>,<0.1,1>}";

// "convert": the options chosen, then the Convert button; "export": the file imported, the options
// chosen, then Export.
void chooseThenRun(Rig& rig, const QString& run, const std::function<void()>& choose) {
    if (run == "convert") {
        choose();
        QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    } else {
        rig.window.mnuFileImportOBJ->trigger();
        choose();
        rig.window.mnuFileExportPOV->trigger();
    }
}

}  // namespace

class WindowRunsTest : public QObject {
    Q_OBJECT
private slots:
    void convertsTwoSelectedFiles();
    void namesWithBlanksAndLettersOutsideAscii_data();
    void namesWithBlanksAndLettersOutsideAscii();
    void importExportAndObeseEntriesRunTheirActions();
    void noCurrentEntrySaysWhatToSelect();
    void cancelDuringALargeFile_data();
    void cancelDuringALargeFile();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void closeDuringARun_data();
    void closeDuringARun();
    void exitWhileIdleUnloadsAtOnce();
    void errorReportNamesTheFileAndKeepsEarlierOutput();
    void aFailingFileDoesNotEndARunOfSeveral();
    void eachDefaultActionRunsByEnterAndTheButton_data();
    void eachDefaultActionRunsByEnterAndTheButton();
    void roundingIsAppliedByConvertAndExport_data();
    void roundingIsAppliedByConvertAndExport();
    void statisticsChosenInTheOptionsAreStoredAndApplied_data();
    void statisticsChosenInTheOptionsAreStoredAndApplied();
};

void WindowRunsTest::convertsTwoSelectedFiles() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("b.low.obj", kSquare);
    rig.folder.write("c.obj", kSquare);
    rig.open();
    QCOMPARE(rig.window.File1->count(), 3);
    rig.click("a.obj");
    rig.click("b.low.obj", Qt::ControlModifier);
    QVERIFY(rig.window.cmdConvertOBJtoUVPOVmesh->isEnabled());
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    for (const char* written : {"a.inc", "a.pov", "b.inc", "b.pov"}) QVERIFY2(rig.folder.exists(written), written);
    QVERIFY(!rig.folder.exists("c.inc"));
    QVERIFY(rig.messages.boxes.empty());
    QCOMPARE(rig.messages.beeps, 1);
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Marlquin"));
    QVERIFY(!rig.run.Busy);
    QVERIFY(rig.window.File1->isVisible());
    QVERIFY(rig.window.cmdConvertOBJtoUVPOVmesh->isVisible());
    QVERIFY(rig.window.cmdCancel->isHidden());
    QCOMPARE(rig.store.FaceCount(), 2);
}

void WindowRunsTest::namesWithBlanksAndLettersOutsideAscii_data() {
    QTest::addColumn<int>("meshType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");  // empty: both files are written
    QTest::newRow("blanks") << 4 << "my figure" << QString();
    QTest::newRow("outside ASCII, uvPOV") << 1 << "f\u00efgure" << QString();
    QTest::newRow("outside ASCII, POV-Ray 3.7")
        << 4 << "f\u00efgure" << "f\u00efgure.obj: the file name holds a letter outside ASCII";
}

// The entry's name reaches the files and the messages as the folder lists it.
void WindowRunsTest::namesWithBlanksAndLettersOutsideAscii() {
    QFETCH(int, meshType);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    Rig rig;
    rig.run.MeshType = static_cast<int16_t>(meshType);
    const std::string stem = name.toStdString();
    rig.folder.write(stem + ".obj", kSquare);
    rig.open();
    rig.click((stem + ".obj").c_str());
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    if (refusal.isEmpty()) {
        QVERIFY(rig.messages.boxes.empty());
        QVERIFY(rig.folder.exists(stem + ".inc"));
        QVERIFY(rig.folder.read(stem + ".pov").find("#include \"" + stem + ".inc\"") != std::string::npos);
    } else {
        QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(rig.messages.boxes.front().text).contains(refusal),
                 rig.messages.boxes.front().text.c_str());
        QVERIFY(!rig.folder.exists(stem + ".inc"));
    }
}

// Import reads and writes nothing; Export writes the stored mesh under each selected name; the
// obese-face scene goes beside the file read last.
void WindowRunsTest::importExportAndObeseEntriesRunTheirActions() {
    Rig rig;
    const std::string pentagon = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\nf 1 2 3 4 5\n";
    rig.folder.write("a.obj", pentagon);
    rig.folder.write("b.obj", "");
    rig.folder.write("c.obj", "");
    rig.open();
    rig.click("a.obj");
    rig.window.mnuFileImportOBJ->trigger();
    QCOMPARE(rig.store.FaceCount(), 1);
    QVERIFY(!rig.folder.exists("a.inc") && !rig.folder.exists("a.pov"));
    QVERIFY(rig.window.mnuFileExportPOV->isEnabled());

    rig.click("b.obj");
    rig.click("c.obj", Qt::ControlModifier);
    rig.window.mnuFileExportPOV->trigger();
    QVERIFY(rig.folder.exists("b.pov") && rig.folder.exists("c.pov"));
    QCOMPARE(rig.folder.read("b.inc"), rig.folder.read("c.inc"));
    QVERIFY(rig.folder.read("b.inc").find("<-1,0.5,0>") != std::string::npos);  // the stored pentagon
    QVERIFY(!rig.folder.exists("a.pov"));

    rig.window.mnuToolsExportObeseFacesToPov->trigger();
    QVERIFY(rig.folder.exists("Obese.pov"));
    QVERIFY(rig.messages.boxes.empty());
    QCOMPARE(rig.messages.beeps, 3);
}

// Selected entries without a current one: nothing runs, and a box says what to select.
void WindowRunsTest::noCurrentEntrySaysWhatToSelect() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.window.File1->item(0)->setSelected(true);
    rig.window.File1->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    QVERIFY(!rig.window.cmdConvertOBJtoUVPOVmesh->isEnabled());
    QSignalSpy busy(&rig.window, &QWidget::windowTitleChanged);
    rig.window.mnuFileConvert2uvPOVmesh->trigger();
    QVERIFY(!rig.folder.exists("a.inc"));
    QVERIFY(!rig.folder.exists("a.pov"));
    QCOMPARE(rig.messages.beeps, 0);
    QCOMPARE(rig.messages.texts(),
             std::vector<std::string>{"Select the .obj files to convert in the file list first: click one, and Shift "
                                      "or Ctrl and a click add more."});
    QCOMPARE(busy.count(), 0);  // no run went busy and idle
}

void WindowRunsTest::cancelDuringALargeFile_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

void WindowRunsTest::cancelDuringALargeFile() {
    QFETCH(bool, byEscape);
    Rig rig;
    // Read in order, so that the progress calls come while the file is being read: chunks read
    // at once replay theirs in a burst shorter than the time between two servings of events.
    rig.run.ThreadsPerFile = 1;
    rig.folder.write("large.obj", largeStrip(kLargeQuads));
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    rig.window.mnuFileImportOBJ->trigger();  // a mesh in the store, which the cancelled run drops
    QVERIFY(rig.window.mnuFileExportPOV->isEnabled());
    rig.messages.beeps = 0;
    rig.click("large.obj");
    rig.whileReading([&] {
        QVERIFY(rig.window.cmdCancel->isVisible());
        QVERIFY(rig.window.File1->isHidden());
        rig.window.mnuFileImportOBJ->trigger();  // no second run while one is going on
        if (byEscape) QTest::keyClick(&rig.window, Qt::Key_Escape);
        else QTest::mouseClick(rig.window.cmdCancel, Qt::LeftButton);
    });
    // While the box is up the buttons are back and the run is over, but the lists and labels
    // return only after it.
    bool checkedAtTheBox = false;
    rig.messages.onShow = [&](const testing::ShownBox& box) {
        if (box.text != "Cancelled by User") return;
        checkedAtTheBox = true;
        frmMarlquinmain& w = rig.window;
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(w.windowTitle(), QStringLiteral("Marlquin"));
        QVERIFY(w.cmdConvertOBJtoUVPOVmesh->isEnabled() && !w.cmdConvertOBJtoUVPOVmesh->isHidden());
        QVERIFY(w.mnuFileConvert2uvPOVmesh->isEnabled());
        QVERIFY(!w.cmdCancel->isEnabled() && w.cmdCancel->isHidden());
        QVERIFY(!rig.run.Busy);
        QCOMPARE(rig.messages.beeps, 1);
        QVERIFY(w.File1->isHidden() && w.Dir1->isHidden() && w.Drive1->isHidden());
        QVERIFY(w.lblDegenerate->isHidden() && w.lblMissingNormals->isHidden());  // nothing to warn of
    };
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QVERIFY(checkedAtTheBox);
    QCOMPARE(rig.boxesWith("Cancelled by User"), 1);
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    QCOMPARE(rig.messages.beeps, 1);  // one run ended
    QVERIFY(!rig.folder.exists("large.inc"));
    QVERIFY(!rig.folder.exists("large.pov"));
    // The reading stopped part of the way: the store holds what was read, not triangulated.
    QVERIFY(rig.store.FaceCount() < kLargeQuads);
    QCOMPARE(rig.store.TriangleCount(), 0);
    QVERIFY(!rig.run.Busy);
    QVERIFY(rig.window.cmdConvertOBJtoUVPOVmesh->isVisible());
    QVERIFY(rig.window.cmdCancel->isHidden());
    QVERIFY(!rig.window.File1->isHidden());
    QVERIFY(rig.window.lblDegenerate->isHidden());  // empty lines are not shown
    QCOMPARE(rig.store.FaceCount(), 0);
    QVERIFY(!rig.window.mnuFileExportPOV->isEnabled());
    QVERIFY(!rig.window.mnuToolsExportObeseFacesToPov->isEnabled());
}

void WindowRunsTest::overwriteQuestion_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void WindowRunsTest::overwriteQuestion() {
    QFETCH(bool, accept);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("a.inc", "earlier include");
    rig.open();
    rig.click("a.obj");
    rig.messages.answers.push_back(accept ? Answer::OK : Answer::Cancel);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QVERIFY(!rig.messages.boxes.empty());
    QCOMPARE(rig.messages.boxes.front().buttons, Buttons::OKCancel);
    QVERIFY(rig.messages.boxes.front().owned);
    if (accept) {
        QVERIFY(rig.folder.read("a.inc") != "earlier include");
        QVERIFY(rig.folder.exists("a.pov"));
        QCOMPARE(rig.boxesWith("Cancelled by User"), 0);
    } else {
        QCOMPARE(rig.folder.read("a.inc"), std::string("earlier include"));
        QVERIFY(!rig.folder.exists("a.pov"));
        QCOMPARE(rig.boxesWith("Cancelled by User"), 1);
    }
}

void WindowRunsTest::closeDuringARun_data() {
    QTest::addColumn<bool>("byExitEntry");
    QTest::addColumn<bool>("yes");
    QTest::newRow("close command, No") << false << false;
    QTest::newRow("close command, Yes") << false << true;
    QTest::newRow("Exit entry, No") << true << false;
    QTest::newRow("Exit entry, Yes") << true << true;
}

// No: the run goes on undisturbed. Yes: the window goes at once, the run stops at its next test
// of Cancelled, and only its end unloads the window, with no beep and no "Cancelled by User".
void WindowRunsTest::closeDuringARun() {
    QFETCH(bool, byExitEntry);
    QFETCH(bool, yes);
    Rig rig;
    rig.folder.write("large.obj", largeStrip(kLargeQuads));
    rig.open();
    rig.click("large.obj");
    rig.messages.answers.push_back(yes ? Answer::Yes : Answer::No);
    bool unloadedDuringRun = true;
    bool visibleAfterQuestion = false;
    rig.whileReading([&] {
        if (byExitEntry) rig.window.mnuFileExit->trigger();
        else sendCloseCommand(rig.window);
        unloadedDuringRun = rig.window.unloaded();
        visibleAfterQuestion = rig.window.isVisible();
        QVERIFY(rig.run.Busy);
    });
    QSignalSpy unloads(&rig.window, &frmMarlquinmain::windowUnloaded);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);

    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    const auto& question = rig.messages.boxes.front();
    QCOMPARE(question.text, std::string("Do you want to Canel the current conversion?"));
    QCOMPARE(question.title, std::string("Cancel to Exit"));
    QCOMPARE(question.buttons, Buttons::YesNo);
    QCOMPARE(question.icon, Icon::Question);
    QVERIFY(!unloadedDuringRun);
    QCOMPARE(visibleAfterQuestion, !yes);
    QCOMPARE(rig.window.unloaded(), yes);
    QCOMPARE(unloads.count(), yes ? 1 : 0);
    QCOMPARE(rig.folder.exists("large.inc"), !yes);
    QCOMPARE(rig.folder.exists("large.pov"), !yes);
    QCOMPARE(rig.messages.beeps, yes ? 0 : 1);
    QCOMPARE(rig.run.ExitRequested, yes);
}

void WindowRunsTest::exitWhileIdleUnloadsAtOnce() {
    Rig rig;
    QSignalSpy unloads(&rig.window, &frmMarlquinmain::windowUnloaded);
    rig.window.mnuFileExit->trigger();
    QCOMPARE(unloads.count(), 1);
    QVERIFY(rig.run.ExitRequested);
    QVERIFY(!rig.window.isVisible());
    QVERIFY(rig.messages.boxes.empty());
}

// A file of its own that fails: the one exact report naming it, the earlier output untouched.
void WindowRunsTest::errorReportNamesTheFileAndKeepsEarlierOutput() {
    Rig rig;
    const std::string bad = rig.folder.write("b.obj", "v 0 0 0\nv 1 2\n");
    rig.folder.write("b.inc", "earlier include");
    rig.folder.write("b.pov", "earlier scene");
    rig.open();
    rig.click("b.obj");
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QCOMPARE(rig.messages.texts(),
             std::vector<std::string>{"An unexpected error was encountered while Reading .OBJ file in ParseNum "
                                      "procedure : " + bad + ":2: vertex statement needs 3 numbers"});
    const auto& report = rig.messages.boxes.front();
    QCOMPARE(report.buttons, Buttons::OK);
    QCOMPARE(report.icon, Icon::Critical);
    QCOMPARE(report.title, std::string("Marlquin"));
    QCOMPARE(rig.messages.beeps, 2);  // the report's, then going idle
    QCOMPARE(rig.folder.read("b.inc"), std::string("earlier include"));
    QCOMPARE(rig.folder.read("b.pov"), std::string("earlier scene"));
    QVERIFY(!rig.run.Busy);
    QVERIFY(rig.window.File1->isVisible());
}

// The second of three files fails: the others are converted all the same, the failing file's
// earlier output stays, and one box at the end sums up, with the exact report in its details.
void WindowRunsTest::aFailingFileDoesNotEndARunOfSeveral() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    const std::string bad = rig.folder.write("b.obj", "v 0 0 0\nv 1 2\n");
    rig.folder.write("b.inc", "earlier include");
    rig.folder.write("c.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    rig.click("c.obj", Qt::ShiftModifier);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QCOMPARE(rig.messages.texts(), std::vector<std::string>{"2 of 3 files converted; failed: b.obj"});
    const auto& summary = rig.messages.boxes.front();
    QCOMPARE(summary.details, "b.obj:\n  An unexpected error was encountered while Reading .OBJ file in ParseNum "
                              "procedure : " + bad + ":2: vertex statement needs 3 numbers\n");
    QCOMPARE(summary.icon, Icon::Exclamation);
    QCOMPARE(rig.messages.beeps, 1);  // going idle, once
    for (const char* written : {"a.inc", "a.pov", "c.inc", "c.pov"}) QVERIFY2(rig.folder.exists(written), written);
    QCOMPARE(rig.folder.read("b.inc"), std::string("earlier include"));
    QVERIFY(!rig.folder.exists("b.pov"));
}

void WindowRunsTest::eachDefaultActionRunsByEnterAndTheButton_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("written");  // into the output folder
    QTest::addColumn<bool>("stored");          // the store holds the last frame's faces afterwards
    QTest::addColumn<QString>("result");       // how the result line starts
    const QStringList converted{"walk_1.inc", "walk_1.pov", "walk_2.inc", "walk_2.pov"};
    const QStringList animated{"walk.ini", "walk.pov", "walk_frames/walk.record", "walk_frames/walk_1.inc",
                               "walk_frames/walk_2.inc"};
    for (const bool byEnter : {false, true}) {
        const char* how = byEnter ? ", Enter" : ", the button";
        QTest::newRow((std::string("convert") + how).c_str())
            << int(DefaultAction::Convert) << byEnter << "Convert" << "uvPOV mesh" << converted << true << "walk_1.inc, walk_1.pov";
        QTest::newRow((std::string("import") + how).c_str())
            << int(DefaultAction::Import) << byEnter << "Import" << "into the store" << QStringList{} << true
            << "walk_2.obj imported: 500 faces";
        QTest::newRow((std::string("animation") + how).c_str())
            << int(DefaultAction::Animate) << byEnter << "Animate" << "uvPOV mesh" << animated << false << "walk.pov, walk.ini";
    }
}

// Two frames of a walk selected, in a folder that is not written to, and an output folder named:
// each action runs as its menu entry does (busy, then the button back with its caption, the result
// line), the animation into the output folder as the command line's animate -o puts it.
void WindowRunsTest::eachDefaultActionRunsByEnterAndTheButton() {
    QFETCH(int, action);
    QFETCH(bool, byEnter);
    QFETCH(QString, caption);
    QFETCH(QString, line);
    QFETCH(QStringList, written);
    QFETCH(bool, stored);
    QFETCH(QString, result);
    Rig rig;
    rig.run.MeshType = 1;
    std::filesystem::create_directories(rig.folder.file("frames"));
    std::filesystem::create_directories(rig.folder.file("out"));
    for (const char* name : {"frames/walk_1.obj", "frames/walk_2.obj"}) rig.folder.write(name, largeStrip(kQuads));
    std::filesystem::permissions(rig.folder.file("frames"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    rig.run.OutputFolder = rig.folder.file("out");
    rig.window.setDefaultAction(static_cast<DefaultAction>(action));
    QPushButton* button = rig.window.cmdConvertOBJtoUVPOVmesh;
    QCOMPARE(button->text(), caption);
    QCOMPARE(rig.window.lblDialect->text(), line);
    QVERIFY(rig.window.Dir1->setPath(QString::fromStdString(rig.folder.file("frames"))));
    rig.click("walk_1.obj");
    rig.click("walk_2.obj", Qt::ShiftModifier);
    bool busySeen = false;
    rig.window.afterProgress = [&] { busySeen |= rig.run.Busy && button->isHidden() && rig.window.cmdCancel->isVisible(); };
    if (byEnter) {
        rig.window.File1->setFocus();
        QTest::keyClick(rig.window.File1, Qt::Key_Return);
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(busySeen);
    QVERIFY(!rig.run.Busy);
    QVERIFY(button->isVisible() && button->isEnabled());
    QCOMPARE(button->text(), caption);
    QCOMPARE(filesUnder(rig.folder.file("out")), written);
    QCOMPARE(filesUnder(rig.folder.file("frames")), (QStringList{"walk_1.obj", "walk_2.obj"}));
    QCOMPARE(rig.store.FaceCount(), stored ? kQuads : 0);
    QVERIFY2(rig.window.lblResult->text().startsWith(result), qPrintable(rig.window.lblResult->text()));
    QVERIFY(rig.messages.boxes.empty());
}

void WindowRunsTest::roundingIsAppliedByConvertAndExport_data() {
    QTest::addColumn<QString>("run");  // "convert", "export": Import as read, then rounding chosen
    QTest::addColumn<bool>("rounded");
    QTest::newRow("convert as read") << "convert" << false;
    QTest::newRow("convert rounded") << "convert" << true;
    QTest::newRow("export as read") << "export" << false;
    QTest::newRow("export rounded after an import as read") << "export" << true;
}

// Rounding chosen in the options: the numbers of the include are those of the rounded values,
// written as the writers write any number; unticked, those of the file. The scene is the same.
void WindowRunsTest::roundingIsAppliedByConvertAndExport() {
    QFETCH(QString, run);
    QFETCH(bool, rounded);
    Rig rig;
    rig.run.MeshType = 1;
    rig.folder.write("r.obj", kManyPlaces);
    rig.open();
    rig.click("r.obj");
    const auto chooseRounding = [&] {
        acceptOptions(rig.window, [rounded](frmOptions& options) {
            const std::pair<const char*, int> boxes[] = {{"0", 2}, {"1", 3}, {"2", 1}};
            for (const auto& [index, places] : boxes) {
                optionsControl<QCheckBox>(options, (std::string("chkRound") + index).c_str())->setChecked(rounded);
                optionsControl<QSpinBox>(options, (std::string("txtRound") + index).c_str())->setValue(places);
            }
        });
    };
    chooseThenRun(rig, run, chooseRounding);
    QVERIFY(rig.messages.boxes.empty());
    const std::string include = rig.folder.read("r.inc");
    QVERIFY2(include.find(rounded ? kRounded : kAsRead) != std::string::npos, include.c_str());
    QVERIFY(rig.folder.read("r.pov").find("#include \"r.inc\"") != std::string::npos);
}

void WindowRunsTest::statisticsChosenInTheOptionsAreStoredAndApplied_data() {
    QTest::addColumn<QString>("run");  // "convert", "export": Import first, then the boxes chosen
    QTest::addColumn<bool>("inScene");
    QTest::addColumn<bool>("inMesh");
    QTest::addColumn<QString>("stored");  // the settings file's keys after OK, past the dialect's
    QTest::newRow("convert, as ever") << "convert" << true << false << "";
    QTest::newRow("convert, in the mesh only") << "convert" << false << true << "StatisticsInScene=False\nStatisticsInMesh=True\n";
    QTest::newRow("export, in both") << "export" << true << true << "StatisticsInMesh=True\n";
    QTest::newRow("export, in neither") << "export" << false << false << "StatisticsInScene=False\n";
}

// The statistics boxes: stored at OK, taken by the next Convert or Export (the include's counts,
// extents and area under the model's name; the scene's extents), and back after a restart.
void WindowRunsTest::statisticsChosenInTheOptionsAreStoredAndApplied() {
    QFETCH(QString, run);
    QFETCH(bool, inScene);
    QFETCH(bool, inMesh);
    QFETCH(QString, stored);
    TempFolder settings;
    const std::string ini = settings.file("Marlquin.INI");
    Rig rig;
    rig.run.MeshType = 1;
    rig.window.settingsFile = ini;
    rig.folder.write("r.obj", kManyPlaces);
    rig.open();
    rig.click("r.obj");
    const auto chooseStatistics = [&] {
        acceptOptions(rig.window, [&](frmOptions& options) {
            for (const char* box : {"chkStatistics0", "chkStatistics1"})
                QVERIFY2(!optionsControl(options, box)->testAttribute(Qt::WA_ForceDisabled), box);  // its own state
            optionsControl<QCheckBox>(options, "chkStatistics0")->setChecked(inScene);
            optionsControl<QCheckBox>(options, "chkStatistics1")->setChecked(inMesh);
        });
    };
    chooseThenRun(rig, run, chooseStatistics);
    QVERIFY(rig.messages.boxes.empty());
    const std::string include = rig.folder.read("r.inc");
    QCOMPARE(include.find("#declare r_triangles = 1;\r\n") != std::string::npos, inMesh);
    QCOMPARE(include.find("#declare r_area = ") != std::string::npos, inMesh);
    QCOMPARE(rig.folder.read("r.pov").find("#declare MarlquinmaxX = ") != std::string::npos, inScene);
    QCOMPARE(QString::fromStdString(settings.read("Marlquin.INI")), "[POVOptions]\nMeshType=1\n" + stored);

    Rig again;
    window::LoadSettings(again.window, again.run, ini);
    QCOMPARE(again.run.Statistics, statisticsPlacesOf(inScene, inMesh));
}

QTEST_MAIN(WindowRunsTest)
#include "window_runs_test.moc"
