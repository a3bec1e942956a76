// The main window driven as a user drives it: lists, clicks, menu entries and the close command,
// with every message box answered by the scripted seam.
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <filesystem>
#include <functional>

#include "platform/process.h"
#include "ui/twips.h"
#include "app/window/file_lists.h"
#include "app/window/main_window.h"
#include "app/window/render_preview.h"
#include "app/window/startup.h"
#include "about/splash.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;
using window::frmMarlquinmain;


class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startState();
    void menuEntries_data();
    void menuEntries();
    void layoutFollowsTheClientArea();
    void driveRootsFromTheMountTable();
    void folderListOpensAFolderAndTheFileListMatchesWithoutCase();
    void priorityTakesKeyboardChangesAtOnce();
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
    void progressPictureGrowsFromTheBottom();
    void unloadSavesOnlyWhatDiffersAndKeepsOtherLines();
    void exitSavesNothing();
    void startUpShowsTheSplashAndReadsTheSettingsBack();
    void badSettingsFilesGiveTheDefaults_data();
    void badSettingsFilesGiveTheDefaults();
    void animationConvertsTheSelectedFilesAsOneSequence();
    void animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds_data();
    void animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds();
    void animationAsksBeforeItOverwritesAndCancels();
    void renderPreviewShowsThePicture();
    void renderPreviewThatFailsSaysSoAndLeavesNothing_data();
    void renderPreviewThatFailsSaysSoAndLeavesNothing();
    void renderPreviewTakesTheUpAxisOfTheOptions();
};

void MainWindowTest::startState() {
    Rig rig;
    frmMarlquinmain& w = rig.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlquin"));
    QVERIFY(!w.windowIcon().isNull());
    const QSize frame = w.frameGeometry().size() - w.size();  // the limits are outer sizes
    QCOMPARE(w.minimumSize() + frame, QSize(326, 286));
    QCOMPARE(w.maximumHeight() + frame.height(), w.screen()->availableGeometry().height());
    QCOMPARE(w.maximumWidth() + frame.width(), w.screen()->geometry().width());  // the size control's default
    QCOMPARE(w.frameGeometry().size(), QSize(326, 286));

    QCOMPARE(w.cmdConvertOBJtoUVPOVmesh->text(), QStringLiteral("Convert"));
    QVERIFY(!w.cmdConvertOBJtoUVPOVmesh->isEnabled());
    QVERIFY(w.cmdConvertOBJtoUVPOVmesh->isDefault());
    QCOMPARE(w.cmdCancel->text(), QStringLiteral("&Cancel"));
    QVERIFY(w.cmdCancel->isHidden());
    QVERIFY(!w.cmdCancel->isEnabled());
    QCOMPARE(w.cmdCancel->geometry(), w.cmdConvertOBJtoUVPOVmesh->geometry());
    QVERIFY(w.lblMissingNormals->isHidden());
    QVERIFY(w.lblDegenerate->isHidden());
    QCOMPARE(w.lblMissingNormals->text(), QString());
    QCOMPARE(w.lblPriority->text(), QStringLiteral("Priority"));
    QVERIFY(w.lblPriority->font().bold());
    QCOMPARE(w.lblPriorityGUI->text(), QStringLiteral("GUI"));
    QCOMPARE(w.lblPriorityConvert->text(), QStringLiteral("Converting"));
    QCOMPARE(w.hscrlPriority->minimum(), 10);
    QCOMPARE(w.hscrlPriority->maximum(), 3000);
    QCOMPARE(w.hscrlPriority->pageStep(), 200);
    QCOMPARE(w.hscrlPriority->value(), 500);
    QCOMPARE(w.File1->selectionMode(), QAbstractItemView::ExtendedSelection);
    const QRect screen = w.screen()->geometry();
    QCOMPARE(w.frameGeometry().center(), screen.center());
}

void MainWindowTest::menuEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    const struct {
        const char* name;
        const char* caption;
        bool enabled;
    } entries[] = {
        {"mnuFileImportOBJ", "Import &OBJ", true},
        {"mnuFileExportPOV", "Export to POV", false},
        {"mnuFileConvert2uvPOVmesh", "&Convert OBJ to uvPOV mesh", true},
        {"mnuFileAnimationMarlquin", "&Anmiation Convert OBJ to uvPOV mesh", true},
        {"mnuFileExit", "E&xit", true},
        {"mnuToolsCorrectMissingNormalRefs", "Correct Missing Normal References", false},
        {"mnuToolsCorrctMissingNormals", "Correct Missing Normals", false},
        {"mnuToolsExportObeseFacesToPov", "Export Obese Faces to POV", false},
        {"mnuToolsExportOBJ", "Export to OBJ", false},
        {"mnuToolsRenderPreview", "&Render Preview", false},
        {"mnuToolsOptions", "&Options ...", true},
        {"mnuHelpAbout", "&About Marlquin ...", true},
    };
    for (const auto& e : entries) QTest::newRow(e.name) << e.name << e.caption << e.enabled;
}

// Every entry at start, and again after a run that left faces in the store: the entries
// without a handler stay disabled for good.
void MainWindowTest::menuEntries() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    Rig rig;
    auto* action = rig.window.findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->isEnabled(), enabled);

    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    const bool afterRun = enabled || name == "mnuFileExportPOV" || name == "mnuToolsExportObeseFacesToPov" ||
                          name == "mnuToolsRenderPreview" || name == "mnuToolsCorrectMissingNormalRefs" ||
                          name == "mnuToolsCorrctMissingNormals" || name == "mnuToolsExportOBJ";
    QCOMPARE(action->isEnabled(), afterRun);
}

void MainWindowTest::layoutFollowsTheClientArea() {
    Rig rig;
    frmMarlquinmain& w = rig.window;
    const double dpiX = w.logicalDpiX();
    const double dpiY = w.logicalDpiY();
    const int menu = w.menuBar()->height();
    // The client area 1200 twips wider and higher than the design's 4770 x 3600: the lists and
    // the priority group each take 600.
    w.resize(ui::twipsToPixels(5970, dpiX), ui::twipsToPixels(4800, dpiY) + menu);
    QTRY_COMPARE(w.centralWidget()->width(), ui::twipsToPixels(5970, dpiX));
    auto px = [&](double twips) { return ui::twipsToPixels(twips, dpiX); };
    auto py = [&](double twips) { return ui::twipsToPixels(twips, dpiY); };
    QCOMPARE(w.Dir1->geometry(), QRect(px(120), py(480), px(2775), py(w.clientHeightTwips() - 585)));
    QCOMPARE(w.File1->geometry().x(), px(3000));
    QCOMPARE(w.File1->geometry().width(), px(2895));
    QCOMPARE(w.hscrlPriority->geometry().x(), px(3600));
    QCOMPARE(w.lblPriorityConvert->geometry().x(), px(3600 + 2295 - 975));
    QCOMPARE(w.cmdConvertOBJtoUVPOVmesh->geometry().x(), px(5970 - 1170));
    QCOMPARE(w.cmdCancel->geometry().topLeft(), w.cmdConvertOBJtoUVPOVmesh->geometry().topLeft());
    QCOMPARE(w.lblDegenerate->geometry().y(), py(std::nearbyint(w.clientHeightTwips() - 3600) + 3240));

    // A resize clears what is drawn, also during a run.
    w.ProgressFile(1, 2);
    QVERIFY(w.drawing().pixelColor(0, w.drawing().height() - 1).alpha() != 0);
    w.resize(w.width() + 20, w.height());
    QTRY_COMPARE(w.drawing().pixelColor(0, w.drawing().height() - 1).alpha(), 0);
}

void MainWindowTest::driveRootsFromTheMountTable() {
    const std::string table =
        "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
        "/dev/sdc1 /mnt/data ext4 rw 0 0\n/dev/sdd1 /run/media/ann/disk ext4 rw 0 0\n"
        "tmpfs /run/user/1000 tmpfs rw 0 0\n/dev/sdc1 /mnt/data ext4 rw 0 0\nbroken-line\n";
    QCOMPARE(window::driveRoots(table, QStringLiteral("/home/ann")),
             (QStringList{"/", "/home/ann", "/media/ann/USB STICK", "/mnt/data", "/run/media/ann/disk"}));
}

void MainWindowTest::folderListOpensAFolderAndTheFileListMatchesWithoutCase() {
    Rig rig;
    std::filesystem::create_directories(rig.folder.file("models"));
    rig.folder.write("models/UPPER.OBJ", kSquare);
    rig.folder.write("models/lower.obj", kSquare);
    rig.folder.write("models/notes.txt", "x");
    std::filesystem::create_directories(rig.folder.file("models/sub.obj"));  // a folder, not a file
    rig.open();
    frmMarlquinmain& w = rig.window;
    QCOMPARE(w.File1->count(), 0);
    const auto subfolder = w.Dir1->findItems(QStringLiteral("models"), Qt::MatchEndsWith);
    QCOMPARE(subfolder.size(), 1);
    const QPoint at = w.Dir1->visualItemRect(subfolder.front()).center();
    QTest::mouseClick(w.Dir1->viewport(), Qt::LeftButton, {}, at);  // a double-click's first press
    QTest::mouseDClick(w.Dir1->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(w.Dir1->path(), QString::fromStdString(rig.folder.file("models")));
    QCOMPARE(w.File1->path(), w.Dir1->path());
    QStringList names;
    for (int i = 0; i < w.File1->count(); ++i) names << w.File1->item(i)->text();
    QCOMPARE(names, (QStringList{"lower.obj", "UPPER.OBJ"}));
    QCOMPARE(w.Drive1->drive(), QStringLiteral("/"));
    QVERIFY(!w.Dir1->setPath(QString::fromStdString(rig.folder.file("missing"))));
    QCOMPARE(w.Dir1->path(), QString::fromStdString(rig.folder.file("models")));

    // Changing the drive shows that drive's current folder: its root at first, then the last one shown.
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home == QLatin1String("/") || home.startsWith(QString::fromStdString(rig.folder.path()))) return;
    QVERIFY(w.Drive1->setDrive(home));
    QCOMPARE(w.Dir1->path(), home);
    QVERIFY(w.Drive1->setDrive(QStringLiteral("/")));
    QCOMPARE(w.Dir1->path(), QString::fromStdString(rig.folder.file("models")));
    QCOMPARE(w.File1->count(), 2);
}

void MainWindowTest::priorityTakesKeyboardChangesAtOnce() {
    Rig rig;
    QScrollBar* bar = rig.window.hscrlPriority;
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Left);
    QVERIFY(bar->value() != 500);
    QCOMPARE(rig.run.Priority, bar->value());
    QTest::keyClick(bar, Qt::Key_PageUp);
    QVERIFY(std::abs(bar->value() - 500) > 100);
    QCOMPARE(rig.run.Priority, bar->value());
}

void MainWindowTest::convertsTwoSelectedFiles() {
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

void MainWindowTest::namesWithBlanksAndLettersOutsideAscii_data() {
    QTest::addColumn<int>("meshType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");  // empty: both files are written
    QTest::newRow("blanks") << 4 << "my figure" << QString();
    QTest::newRow("outside ASCII, uvPOV") << 1 << "f\u00efgure" << QString();
    QTest::newRow("outside ASCII, POV-Ray 3.7")
        << 4 << "f\u00efgure" << "f\u00efgure.obj: the file name holds a letter outside ASCII";
}

// The entry's name reaches the files and the messages as the folder lists it.
void MainWindowTest::namesWithBlanksAndLettersOutsideAscii() {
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
void MainWindowTest::importExportAndObeseEntriesRunTheirActions() {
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
void MainWindowTest::noCurrentEntrySaysWhatToSelect() {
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

void MainWindowTest::cancelDuringALargeFile_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

void MainWindowTest::cancelDuringALargeFile() {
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

void MainWindowTest::overwriteQuestion_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void MainWindowTest::overwriteQuestion() {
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

void MainWindowTest::closeDuringARun_data() {
    QTest::addColumn<bool>("byExitEntry");
    QTest::addColumn<bool>("yes");
    QTest::newRow("close command, No") << false << false;
    QTest::newRow("close command, Yes") << false << true;
    QTest::newRow("Exit entry, No") << true << false;
    QTest::newRow("Exit entry, Yes") << true << true;
}

// No: the run goes on undisturbed. Yes: the window goes at once, the run stops at its next test
// of Cancelled, and only its end unloads the window, with no beep and no "Cancelled by User".
void MainWindowTest::closeDuringARun() {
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

void MainWindowTest::exitWhileIdleUnloadsAtOnce() {
    Rig rig;
    QSignalSpy unloads(&rig.window, &frmMarlquinmain::windowUnloaded);
    rig.window.mnuFileExit->trigger();
    QCOMPARE(unloads.count(), 1);
    QVERIFY(rig.run.ExitRequested);
    QVERIFY(!rig.window.isVisible());
    QVERIFY(rig.messages.boxes.empty());
}

// A file of its own that fails: the one exact report naming it, the earlier output untouched.
void MainWindowTest::errorReportNamesTheFileAndKeepsEarlierOutput() {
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
void MainWindowTest::aFailingFileDoesNotEndARunOfSeveral() {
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

void MainWindowTest::progressPictureGrowsFromTheBottom() {
    Rig rig;
    frmMarlquinmain& w = rig.window;
    const QImage picture(QStringLiteral(":/marlquin/progress.png"));
    QCOMPARE(picture.size(), QSize(704, 576));
    QSignalSpy captions(&w, &QWidget::windowTitleChanged);
    rig.run.AppTitle = "Reading a.obj";
    const auto drawn = [&w]() -> const QImage& { return w.drawing(); };
    const int height = drawn().height();

    w.ProgressFile(0, 0);  // nothing in all: 0 %, nothing drawn
    QCOMPARE(w.windowTitle(), QStringLiteral(" 0% Reading a.obj"));
    QCOMPARE(drawn().pixelColor(0, height - 1).alpha(), 0);

    w.ProgressFile(1, 2);
    // A paint shows the band before anything reads the drawing.
    const QImage shown = w.centralWidget()->grab().toImage();
    QCOMPARE(shown.pixel(shown.width() - 1, shown.height() - 1), drawn().pixel(shown.width() - 1, shown.height() - 1));
    QCOMPARE(w.windowTitle(), QStringLiteral(" 50% Reading a.obj"));
    const int row = static_cast<int>(std::nearbyint(height / 2.0));
    QCOMPARE(drawn().pixelColor(0, row - 1).alpha(), 0);
    QCOMPARE(drawn().pixel(0, row), picture.pixel(0, 0));  // the band starts with the picture's top
    QVERIFY(drawn().pixelColor(drawn().width() - 1, height - 1).alpha() != 0);

    const int changes = static_cast<int>(captions.count());
    w.ProgressFile(1, 2);  // the same again: the caption is not set again
    QCOMPARE(static_cast<int>(captions.count()), changes);

    rig.run.DegenerateCount = 3;
    rig.run.MissingNormalCount = 7;
    w.ProgressFile(2, 2);
    QCOMPARE(drawn().pixel(0, 0), picture.pixel(0, 0));  // 100 %: the whole picture fills the window
    QCOMPARE(w.lblDegenerate->text(), QStringLiteral("WARNING:  3 Degenerate Triangles found."));
    QCOMPARE(w.lblMissingNormals->text(), QStringLiteral("WARNING:  7 Missing Normals."));

    w.ProgressFile(0, 10);  // the work went back: cleared, nothing drawn
    QCOMPARE(drawn().pixelColor(0, height - 1).alpha(), 0);
    QCOMPARE(drawn().pixelColor(0, 0).alpha(), 0);
}

// With no file, the close command writes only the drive, the folder and the window's place (their
// comparison default is empty); a changed priority is added and every other line of an existing file stays.
void MainWindowTest::unloadSavesOnlyWhatDiffersAndKeepsOtherLines() {
    Rig rig;
    rig.open();
    const std::string ini = rig.folder.file("Marlquin.INI");
    rig.window.settingsFile = ini;
    rig.run.MeshType = 4;  // as a start without a settings file leaves it
    rig.window.close();
    QVERIFY(rig.window.unloaded());
    const std::string folder = rig.folder.path();
    const QRect place = rig.window.frameGeometry();
    const QSize client = rig.window.size();
    QCOMPARE(rig.folder.read("Marlquin.INI"), "[General]\nSourceDrive=/\nSourceFolder=" + folder + "\nWindowLeft=" +
                                                  std::to_string(place.x() * 15) + "\nWindowTop=" + std::to_string(place.y() * 15) +
                                                  "\nWindowWidth=" + std::to_string(client.width() * 15) +
                                                  "\nWindowHeight=" + std::to_string(client.height() * 15) + "\n");

    Rig again;
    again.open();
    again.folder.write("Marlquin.INI", "; kept comment\n[Other]\nkey=value\n[povoptions]\nMeshType=1\n");
    again.window.settingsFile = again.folder.file("Marlquin.INI");
    again.window.hscrlPriority->setValue(800);
    again.run.RemoveDegenerates = false;
    again.run.Up = UpAxis::Z;
    again.window.close();
    const std::string saved = again.folder.read("Marlquin.INI");
    QVERIFY2(saved.starts_with("; kept comment\n[Other]\nkey=value\n[povoptions]\nMeshType=1\nUpAxis=Z\n"), saved.c_str());
    QVERIFY(saved.find("Priority=800") != std::string::npos);
    QVERIFY(saved.find("RemoveDegenerates=False") != std::string::npos);
    QVERIFY(saved.find("SourceFolder=" + again.folder.path()) != std::string::npos);
    QVERIFY(rig.messages.boxes.empty());
}

void MainWindowTest::exitSavesNothing() {
    Rig rig;
    rig.window.settingsFile = rig.folder.file("Marlquin.INI");
    rig.window.hscrlPriority->setValue(800);
    rig.window.mnuFileExit->trigger();
    QVERIFY(rig.window.unloaded());
    QVERIFY(!rig.folder.exists("Marlquin.INI"));
}

// Main's order: the splash stays up at least a second and is down once the start is over; the
// window shows the settings that the previous run saved.
void MainWindowTest::startUpShowsTheSplashAndReadsTheSettingsBack() {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("models"));
    folder.write("Marlquin.INI", "[General]\nPriority=1234.5\nSourceDrive=/\nSourceFolder=" + folder.file("models") +
                                     "\n[POVOptions]\nMeshType=2.5\nUpAxis=Z\n[OBJ_Import]\nRemoveDegenerates=false\n");
    ScriptedMessages messages;
    window::Program program;
    bool splashUpWhenShown = false;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&] { splashUpWhenShown = program.MainForm && program.MainForm->splash().isVisible(); });
    window::StartUp(program, folder.file("Marlquin.INI"));
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(splashUpWhenShown);
    QVERIFY(!program.MainForm->splash().isVisible());
    QVERIFY(program.MainForm->isVisible());
    QCOMPARE(program.run.MeshType, int16_t{2});
    QCOMPARE(program.run.Up, UpAxis::Z);
    QVERIFY(program.run.RemoveDegenerates);  // only "False" exactly is false
    QCOMPARE(program.run.Priority, int16_t{1234});
    QCOMPARE(program.MainForm->hscrlPriority->value(), 1234);
    QCOMPARE(program.MainForm->Dir1->path(), QString::fromStdString(folder.file("models")));
    QCOMPARE(program.MainForm->Drive1->drive(), QStringLiteral("/"));
    QCOMPARE(program.run.AppTitle, std::string("Marlquin"));
    QVERIFY(messages.boxes.empty());
}

void MainWindowTest::badSettingsFilesGiveTheDefaults_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("junk") << "junk";
    QTest::newRow("huge") << "huge";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("missing folder and drive") << "missing";
}

void MainWindowTest::badSettingsFilesGiveTheDefaults() {
    QFETCH(QString, kind);
    Rig rig;
    rig.open();
    const std::string ini = rig.folder.file("Marlquin.INI");
    if (kind == "junk") {
        std::string junk;
        for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
        rig.folder.write("Marlquin.INI", junk + "\n[General\n=Priority\n[]\nPriority\n");
    } else if (kind == "huge") {
        rig.folder.write("Marlquin.INI", "[General]\nPriority=" + std::string(20 << 20, '9') + "\nMeshType=" +
                                             std::string(1000, '2') + "\n");
    } else if (kind == "unreadable") {
        std::filesystem::create_directories(ini);  // a folder where the file should be
    } else {
        rig.folder.write("Marlquin.INI", "[General]\nSourceDrive=/media/nobody/none\nSourceFolder=" +
                                             rig.folder.file("gone") + "\nPriority=abc\n");
    }
    rig.run.MeshType = 3;
    window::LoadSettings(rig.window, rig.run, ini);
    QCOMPARE(rig.run.MeshType, int16_t{4});
    QVERIFY(rig.run.RemoveDegenerates);
    QCOMPARE(rig.run.Priority, int16_t{500});
    QCOMPARE(rig.window.hscrlPriority->value(), 500);
    QCOMPARE(rig.window.Dir1->path(), QString::fromStdString(rig.folder.path()));
    QVERIFY(rig.messages.boxes.empty());
}

// In any order of selection, beside the frames, in the options' dialect, with the caption's
// percentage over the frames; other files of the folder are left out.
void MainWindowTest::animationConvertsTheSelectedFilesAsOneSequence() {
    Rig rig;
    for (const char* name : {"walk_1.obj", "walk_2.obj", "walk_3.obj", "other.obj"}) rig.folder.write(name, kSquare);
    rig.open();
    rig.click("walk_3.obj");
    rig.click("walk_1.obj", Qt::ControlModifier);
    rig.click("walk_2.obj", Qt::ControlModifier);
    QStringList captions;
    QObject::connect(&rig.window, &QWidget::windowTitleChanged, [&](const QString& title) { captions << title; });
    rig.window.mnuFileAnimationMarlquin->trigger();
    for (const char* written : {"walk.pov", "walk.ini", "walk_frames/walk_1.inc", "walk_frames/walk_3.inc"})
        QVERIFY2(rig.folder.exists(written), written);
    QVERIFY(!rig.folder.exists("walk_frames/other.inc"));
    QVERIFY(rig.folder.read("walk.pov").starts_with("#version unofficial MegaPOV 0.5;"));  // the settings' dialect 1
    QVERIFY(rig.messages.boxes.empty());
    QCOMPARE(rig.messages.beeps, 1);
    QVERIFY(!captions.filter(QRegularExpression(QStringLiteral("^ \\d+% Converting the frames of walk - Marlquin$"))).isEmpty());
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Marlquin"));
    QVERIFY(rig.window.mnuFileAnimationMarlquin->isEnabled());
    QVERIFY(rig.window.File1->isVisible());
}

void MainWindowTest::animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("problem");
    QTest::newRow("one file") << QStringList{"walk_1.obj"} << "An animation needs two frames or more.";
    QTest::newRow("no number") << QStringList{"walk_1.obj", "other.obj"} << "other.obj has no frame number";  // the name as written
    QTest::newRow("a gap") << QStringList{"walk_1.obj", "walk_3.obj"} << "Frame 2 is missing between walk_1.obj and walk_3.obj.";
}

void MainWindowTest::animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds() {
    QFETCH(QStringList, selected);
    QFETCH(QString, problem);
    Rig rig;
    for (const char* name : {"walk_1.obj", "walk_3.obj", "other.obj"}) rig.folder.write(name, kSquare);
    rig.open();
    for (int i = 0; i < selected.size(); ++i) rig.click(selected[i].toUtf8().constData(), i ? Qt::ControlModifier : Qt::NoModifier);
    rig.window.mnuFileAnimationMarlquin->trigger();
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    const QString text = QString::fromStdString(rig.messages.boxes.front().text);
    QVERIFY2(text.startsWith(problem), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("A sequence needs two or more OBJ files")), qPrintable(text));
    QCOMPARE(rig.messages.boxes.front().icon, Icon::Exclamation);
    QCOMPARE(rig.messages.beeps, 0);  // no run started
    QVERIFY(!rig.folder.exists("walk.pov"));
    QVERIFY(!rig.folder.exists("walk_frames"));
}

// The question of a Convert for a file that exists and would change; Cancel leaves it and writes
// no scene, and says so.
void MainWindowTest::animationAsksBeforeItOverwritesAndCancels() {
    Rig rig;
    for (const char* name : {"walk_1.obj", "walk_2.obj"}) rig.folder.write(name, kSquare);
    rig.folder.write("walk.ini", "an earlier INI");
    rig.open();
    rig.click("walk_1.obj");
    rig.click("walk_2.obj", Qt::ControlModifier);
    rig.messages.answers.push_back(Answer::Cancel);
    rig.window.mnuFileAnimationMarlquin->trigger();
    QVERIFY(!rig.messages.boxes.empty());
    QCOMPARE(rig.messages.boxes.front().buttons, Buttons::OKCancel);
    QVERIFY2(rig.messages.boxes.front().text.find("walk.ini") != std::string::npos, rig.messages.boxes.front().text.c_str());
    QCOMPARE(rig.folder.read("walk.ini"), std::string("an earlier INI"));
    QVERIFY(!rig.folder.exists("walk.pov"));
    QCOMPARE(rig.boxesWith("Cancelled by User"), 1);
}

void MainWindowTest::renderPreviewShowsThePicture() {
    if (platform::findProgram("povray").empty()) QSKIP("POV-Ray is not installed");
    Rig rig;
    const std::string examples = MARLQUIN_SOURCE_DIR "/examples/";
    for (const char* name : {"figure.obj", "figure.mtl", "uvtest.png"})
        std::filesystem::copy_file(examples + name, rig.folder.file(name));
    rig.open();
    rig.click("figure.obj");
    QVERIFY(rig.window.mnuToolsRenderPreview->isEnabled());  // the selected file is rendered
    rig.window.mnuFileImportOBJ->trigger();
    QVERIFY(rig.window.mnuToolsRenderPreview->isEnabled());
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    QVERIFY(!rig.window.mnuToolsRenderPreview->isEnabled());  // one render at a time
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Rendering a preview - Marlquin"));
    rig.window.mnuFileConvert2uvPOVmesh->trigger();           // and no run beside it
    QVERIFY(!rig.folder.exists("figure.inc"));
    QVERIFY(finished.wait(60000));
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Marlquin"));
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

void MainWindowTest::renderPreviewThatFailsSaysSoAndLeavesNothing_data() {
    QTest::addColumn<QString>("script");  // the stand-in for POV-Ray; empty: none installed
    QTest::addColumn<QString>("says");
    QTest::newRow("not installed") << "" << "POV-Ray";
    QTest::newRow("fails") << "echo 'Parse Error: No matching } in object' >&2; exit 1" << "Parse Error";
    QTest::newRow("times out") << "sleep 20" << "second";
}

// A box that says what went wrong, no preview window, and no scratch folder left behind.
void MainWindowTest::renderPreviewThatFailsSaysSoAndLeavesNothing() {
    QFETCH(QString, script);
    QFETCH(QString, says);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    rig.window.mnuFileImportOBJ->trigger();
    const std::string program = rig.folder.file("povray");
    if (!script.isEmpty()) {
        rig.folder.write("povray", "#!/bin/sh\n" + script.toStdString() + "\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    rig.window.previewProgram = program;
    rig.window.previewTimeLimit = std::chrono::milliseconds(1000);
    std::filesystem::create_directories(rig.folder.file("tmp"));
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(rig.folder.file("tmp")));
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    const bool done = finished.wait(20000);
    if (hadTemp) qputenv("TMPDIR", oldTemp);
    else qunsetenv("TMPDIR");
    QVERIFY(done);
    QCOMPARE(finished.front().front().toBool(), false);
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
void MainWindowTest::renderPreviewTakesTheUpAxisOfTheOptions() {
    if (platform::findProgram("povray").empty()) QSKIP("POV-Ray is not installed");
    Rig rig;
    for (const char* name : {"z_tower.obj", "cubes.mtl"})
        std::filesystem::copy_file(std::string(MARLQUIN_TEST_DATA "/render/") + name, rig.folder.file(name));
    rig.open();
    rig.click("z_tower.obj");
    rig.window.mnuFileImportOBJ->trigger();
    rig.run.Up = UpAxis::Z;
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    QVERIFY(finished.wait(60000));
    auto* preview = rig.window.findChild<window::frmRenderPreview*>();
    QVERIFY(preview);
    const QImage picture = preview->findChild<QLabel*>(QStringLiteral("picPreview"))->pixmap().toImage();
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) != qGray(picture.pixel(0, y)))
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    QVERIFY2(bottom - top > 2 * (right - left), "the tower stands");
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
