// The main window at rest and as it draws: its state at start, the menu entries, the layout as the
// client area changes, the drive and folder lists, the priority bar and the progress picture.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

#include "ui/twips.h"
#include "app/window/file_lists.h"
#include "app/window/main_window.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;
using window::frmMarlquinmain;

// Checks the main window through the Rig, which holds the window, its run state, a temporary
// folder and recorded messages. A test sets up the files or run state it needs, drives the window
// by mouse, keyboard, resize or a direct ProgressFile call, then reads the public widgets back.
// The mount table test needs no window and calls driveRoots on plain text. Checks that depend on a
// queued event poll with QTRY_COMPARE, while a plain QCOMPARE straight after an action also
// requires the effect to be there at once.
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
    void progressPictureGrowsFromTheBottom();
};

void MainWindowTest::startState() {
    Rig rig;
    frmMarlquinmain& w = rig.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlquin"));
    QVERIFY(!w.windowIcon().isNull());
    // Qt's minimum and maximum sizes leave out the frame, so its size is added back before
    // comparing. The size control keeps the limits in twips: 4890 / 15 = 326 and 4290 / 15 = 286.
    const QSize frame = w.frameGeometry().size() - w.size();  // the limits are outer sizes
    QCOMPARE(w.minimumSize() + frame, QSize(326, 286));
    // The height limit comes from the available area, without panels or docks, while the width
    // limit on the next check comes from the full screen.
    QCOMPARE(w.maximumHeight() + frame.height(), w.screen()->availableGeometry().height());
    QCOMPARE(w.maximumWidth() + frame.width(), w.screen()->geometry().width());  // the size control's default
    QCOMPARE(w.frameGeometry().size(), QSize(326, 286));

    QCOMPARE(w.cmdConvertOBJtoUVPOVmesh->text(), QStringLiteral("Convert"));
    QVERIFY(!w.cmdConvertOBJtoUVPOVmesh->isEnabled());
    QVERIFY(w.cmdConvertOBJtoUVPOVmesh->isDefault());
    QCOMPARE(w.cmdCancel->text(), QStringLiteral("&Cancel"));
    QVERIFY(w.cmdCancel->isHidden());
    QVERIFY(!w.cmdCancel->isEnabled());
    // Cancel lies exactly over Convert and starts hidden and disabled, so only one of the two
    // shows at rest.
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

// One row for each menu entry: the object name that findChild looks up, the caption with its
// ampersand, and whether the entry is enabled before any file is selected. Captions are compared
// letter by letter, so a changed wording in the window has to be changed here too.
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

    // One selected file and one click on Convert make a whole run. The click returns only when the
    // run is over, so the entry's new state can be read right after it.
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    // The six names listed here are the six rows that start disabled, so every row of the table
    // expects an enabled entry after the run. A new entry that stays disabled needs this condition
    // to tell it apart.
    const bool afterRun = enabled || name == "mnuFileExportPOV" || name == "mnuToolsExportObeseFacesToPov" ||
                          name == "mnuToolsRenderPreview" || name == "mnuToolsCorrectMissingNormalRefs" ||
                          name == "mnuToolsCorrctMissingNormals" || name == "mnuToolsExportOBJ";
    QCOMPARE(action->isEnabled(), afterRun);
}

void MainWindowTest::layoutFollowsTheClientArea() {
    Rig rig;
    frmMarlquinmain& w = rig.window;
    // Positions are worked out in twips and turned into pixels with the screen's own resolution,
    // so the test does not depend on 96 dpi, where 15 twips make one pixel.
    const double dpiX = w.logicalDpiX();
    const double dpiY = w.logicalDpiY();
    // The menu bar takes its height from the window but not from the client area, so it is added
    // to the height asked for.
    const int menu = w.menuBar()->height();
    // The client area 1200 twips wider and higher than the design's 4770 x 3600: the lists and
    // the priority group each take 600.
    w.resize(ui::twipsToPixels(5970, dpiX), ui::twipsToPixels(4800, dpiY) + menu);
    QTRY_COMPARE(w.centralWidget()->width(), ui::twipsToPixels(5970, dpiX));
    auto px = [&](double twips) { return ui::twipsToPixels(twips, dpiX); };
    auto py = [&](double twips) { return ui::twipsToPixels(twips, dpiY); };
    // The height is taken from the client height the window reports, not from 4800, because
    // converting to whole pixels and back can lose a few twips. With exactly 4800 the list is 4800
    // - 585 = 4215 twips high, 281 pixels at 96 dpi.
    QCOMPARE(w.Dir1->geometry(), QRect(px(120), py(480), px(2775), py(w.clientHeightTwips() - 585)));
    // The file list starts at 3000 and is 2895 wide, so it ends at 5895 and leaves 75 twips of the
    // 5970 free on the right.
    QCOMPARE(w.File1->geometry().x(), px(3000));
    QCOMPARE(w.File1->geometry().width(), px(2895));
    QCOMPARE(w.hscrlPriority->geometry().x(), px(3600));
    // The label starts 975 twips before 3600 + 2295 = 5895, the same right edge as the file list,
    // so it moves with the window's width.
    QCOMPARE(w.lblPriorityConvert->geometry().x(), px(3600 + 2295 - 975));
    QCOMPARE(w.cmdConvertOBJtoUVPOVmesh->geometry().x(), px(5970 - 1170));
    QCOMPARE(w.cmdCancel->geometry().topLeft(), w.cmdConvertOBJtoUVPOVmesh->geometry().topLeft());
    // The warning keeps its distance from the bottom: its design position 3240 plus the growth
    // over 3600. At 4800 that is 1200 + 3240 = 4440 twips.
    QCOMPARE(w.lblDegenerate->geometry().y(), py(std::nearbyint(w.clientHeightTwips() - 3600) + 3240));

    // A resize clears what is drawn, also during a run.
    w.ProgressFile(1, 2);
    // Half of the work done fills the lower half, so the bottom left pixel must be opaque before
    // the resize. Without this check the cleared pixel below would prove nothing.
    QVERIFY(w.drawing().pixelColor(0, w.drawing().height() - 1).alpha() != 0);
    w.resize(w.width() + 20, w.height());
    QTRY_COMPARE(w.drawing().pixelColor(0, w.drawing().height() - 1).alpha(), 0);
}

void MainWindowTest::driveRootsFromTheMountTable() {
    // The table holds the cases that matter: \040 as an escaped space in a path, /mnt/data mounted
    // twice, system mounts such as /proc and /run/user/1000, and a line without fields.
    const std::string table =
        "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
        "/dev/sdc1 /mnt/data ext4 rw 0 0\n/dev/sdd1 /run/media/ann/disk ext4 rw 0 0\n"
        "tmpfs /run/user/1000 tmpfs rw 0 0\n/dev/sdc1 /mnt/data ext4 rw 0 0\nbroken-line\n";
    // The home folder is in no line of the table; it comes from the second argument. The system
    // mounts and the broken line give no root, the doubled mount gives one, and the escaped space
    // is decoded.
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
    // The starting folder has no .obj file of its own, so the two names found later can only come
    // from the opened subfolder.
    QCOMPARE(w.File1->count(), 0);
    const auto subfolder = w.Dir1->findItems(QStringLiteral("models"), Qt::MatchEndsWith);
    QCOMPARE(subfolder.size(), 1);
    // visualItemRect gives viewport coordinates, which is why the mouse events go to the viewport
    // and not to the list itself.
    const QPoint at = w.Dir1->visualItemRect(subfolder.front()).center();
    QTest::mouseClick(w.Dir1->viewport(), Qt::LeftButton, {}, at);  // a double-click's first press
    QTest::mouseDClick(w.Dir1->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(w.Dir1->path(), QString::fromStdString(rig.folder.file("models")));
    QCOMPARE(w.File1->path(), w.Dir1->path());
    QStringList names;
    for (int i = 0; i < w.File1->count(); ++i) names << w.File1->item(i)->text();
    // Both spellings of the extension match, and the order ignores case as well: a plain byte
    // order would put UPPER.OBJ first. The text file and the folder named sub.obj are left out.
    QCOMPARE(names, (QStringList{"lower.obj", "UPPER.OBJ"}));
    QCOMPARE(w.Drive1->drive(), QStringLiteral("/"));
    // A path that does not exist is refused with false, and the list stays on the folder it
    // showed.
    QVERIFY(!w.Dir1->setPath(QString::fromStdString(rig.folder.file("missing"))));
    QCOMPARE(w.Dir1->path(), QString::fromStdString(rig.folder.file("models")));

    // Changing the drive shows that drive's current folder: its root at first, then the last one shown.
    const QString home = QDir::cleanPath(QDir::homePath());
    // The drive change needs two separate roots. With a home of "/" or one inside the test's
    // folder there is nothing to switch between, so the test ends here without failing.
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
    // Only a change is required, not a direction or a step size. The run's priority is compared
    // without a wait, so the bar must pass its value on during the key press.
    QVERIFY(bar->value() != 500);
    QCOMPARE(rig.run.Priority, bar->value());
    QTest::keyClick(bar, Qt::Key_PageUp);
    // A page is 200, so one page after a single small step lies well over 100 from 500 whichever
    // way the keys move the bar. With a step of 1 that is 299 or 699, for example.
    QVERIFY(std::abs(bar->value() - 500) > 100);
    QCOMPARE(rig.run.Priority, bar->value());
}

void MainWindowTest::progressPictureGrowsFromTheBottom() {
    Rig rig;
    frmMarlquinmain& w = rig.window;
    const QImage picture(QStringLiteral(":/marlquin/progress.png"));
    QCOMPARE(picture.size(), QSize(704, 576));
    QSignalSpy captions(&w, &QWidget::windowTitleChanged);
    rig.run.AppTitle = "Reading a.obj";
    // Asks the window for its drawing at each use instead of keeping a reference from before the
    // next ProgressFile call.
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
    // The band's first row at 50 %, rounded to a whole pixel as the window does it: a height of
    // 260 gives 130, so row 129 is still transparent and row 130 is drawn.
    const int row = static_cast<int>(std::nearbyint(height / 2.0));
    QCOMPARE(drawn().pixelColor(0, row - 1).alpha(), 0);
    QCOMPARE(drawn().pixel(0, row), picture.pixel(0, 0));  // the band starts with the picture's top
    QVERIFY(drawn().pixelColor(drawn().width() - 1, height - 1).alpha() != 0);

    const int changes = static_cast<int>(captions.count());
    w.ProgressFile(1, 2);  // the same again: the caption is not set again
    QCOMPARE(static_cast<int>(captions.count()), changes);

    // Both counts are set before the call because ProgressFile is what brings them into the
    // warning labels.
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

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
