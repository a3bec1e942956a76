// The main window as it is used day to day: what a run leaves behind (clickable rows, the focus,
// the summary of a batch), the lists' order and how they follow the disk, and the boxes.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "app/options/options_dialog.h"
#include "app/settings/settings.h"
#include "app/window/startup.h"
#include "app/window/render_preview.h"
#include "platform/process.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "tests/support/processes.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;

namespace {

// A face with a corner repeated and corners without a normal: both warning lines have a count.
constexpr const char* kWarned = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1// 2// 2// 3//\nf 1 3 4\n";
// A face of five corners, for the obese-face scene.
constexpr const char* kPentagon = "v 0 0 0\nv 1 0 0\nv 1.5 1 0\nv 0.5 2 0\nv -0.5 1 0\nf 1 2 3 4 5\n";

// The data tables carry a Kind as int, and the tests cast it back with static_cast before they use
// it.
enum class Kind { Convert, ConvertWarned, Import, Obese, Batch, Animation };

// Runs one kind of run over the rig's folder, which holds the files every kind needs.
void runKind(Rig& rig, Kind kind) {
    // Each case first selects its files by mouse click, then starts the command as the user would.
    // The callers look at the window straight after this call, so a command has to be finished
    // when it returns; they check that with rig.run.Busy.
    switch (kind) {
    case Kind::Convert:
        rig.click("a.obj");
        QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
        break;
    case Kind::ConvertWarned:
        rig.click("warned.obj");
        QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
        break;
    case Kind::Import:
        rig.click("a.obj");
        rig.window.mnuFileImportOBJ->trigger();
        break;
    // Two commands in a row: the pentagon is imported first, so that the export finds a mesh with
    // a five-cornered face.
    case Kind::Obese:
        rig.click("pentagon.obj");
        rig.window.mnuFileImportOBJ->trigger();
        rig.window.mnuToolsExportObeseFacesToPov->trigger();
        break;
    case Kind::Batch:
        rig.click("a.obj");
        // Ctrl adds warned.obj alone. Shift would also take pentagon.obj and the two walk files,
        // which sort between a.obj and warned.obj.
        rig.click("warned.obj", Qt::ControlModifier);
        QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
        break;
    case Kind::Animation:
        rig.click("walk_1.obj");
        // Shift takes the range from the entry clicked before. The two walk files are neighbours
        // in the list, so the range is just these two.
        rig.click("walk_2.obj", Qt::ShiftModifier);
        rig.window.mnuFileAnimationMarlquin->trigger();
        break;
    }
}

// Rows for two tests. The first fetches only the kind; the focus test also fetches the current
// entry, which after several clicks is the file clicked last, as warned.obj is for the batch.
void addKinds() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("current");  // the file list's current entry afterwards
    QTest::newRow("convert") << int(Kind::Convert) << "a.obj";
    QTest::newRow("convert with warnings") << int(Kind::ConvertWarned) << "warned.obj";
    QTest::newRow("import") << int(Kind::Import) << "a.obj";
    QTest::newRow("obese faces") << int(Kind::Obese) << "pentagon.obj";
    QTest::newRow("batch") << int(Kind::Batch) << "warned.obj";
    QTest::newRow("animation") << int(Kind::Animation) << "walk_2.obj";
}

// A folder with enough files and subfolders that both lists scroll.
void fillForEveryKind(Rig& rig) {
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("warned.obj", kWarned);
    rig.folder.write("pentagon.obj", kPentagon);
    rig.folder.write("walk_1.obj", kSquare);
    rig.folder.write("walk_2.obj", kSquare);
    // The names z0.obj to z29.obj sort after the files the runs use, so those stay together at the
    // top of the list, within reach of a click.
    for (int i = 0; i < 30; ++i) {
        const std::string number = std::to_string(i);
        rig.folder.write(std::string("z").append(number).append(".obj"), kSquare);
        std::filesystem::create_directory(rig.folder.file(std::string("sub").append(number)));
    }
    // Opened last, when all files and folders are on the disk, so the lists have them from the
    // start without waiting for a change to be noticed.
    rig.open();
}

// The widget that a click at a point of a list lands on, as the window finds it.
QWidget* widgetAt(frmMarlquinmain& w, QWidget* inside, QPoint point) {
    // childAt gives the deepest visible child at the point, or null when there is none. A label
    // lying over a list is therefore returned in place of the list's viewport, which is what the
    // callers look for. The central widget must be an ancestor of the widget passed in, or mapTo
    // has no valid result.
    return w.centralWidget()->childAt(inside->mapTo(w.centralWidget(), point));
}

// The last row of a list shown whole.
int lastWholeRow(QListWidget* list) {
    // Stays -1 for an empty list or one too low to show a single row whole.
    int last = -1;
    for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        // The rectangle is in viewport coordinates and bottom() is the last pixel inside it. In a
        // viewport 100 high, a row 20 high at top 80 has bottom 99 and counts; the next one, with
        // bottom 119, does not.
        if (r.top() >= 0 && r.bottom() < list->viewport()->height()) last = i;
    }
    return last;
}

}  // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row. The class has no fields, so a test
// builds all it needs itself and none depends on what another left behind.
class DailyUseTest : public QObject {
    Q_OBJECT
private slots:
    void everyRowTakesItsClickAfterARun_data() { addKinds(); }
    void everyRowTakesItsClickAfterARun();
    void focusReturnsToTheFileListAfterARun_data() { addKinds(); }
    void focusReturnsToTheFileListAfterARun();
    void batchSummaryNamesEveryFilesWarnings();
    void namesSortNaturallyInBothLists();
    void fileListFollowsItsFolder();
    void f5ReadsTheFolderAgain();
    void enterPressesOKInTheOptions();
    void detailsBoxShowsFifteenLinesAndResizes();
    void realBoxesCarryTheirKindsIcon_data();
    void realBoxesCarryTheirKindsIcon();
    void aFileArgumentThatIsNotThereGetsABox();
    void resultLineSaysWhatWasWrittenAndWhere_data();
    void resultLineSaysWhatWasWrittenAndWhere();
    void resultLineIsClearedWhenTheNextRunStarts();
    void optionsAreKeptWhenOKIsPressedAndSurviveExit();
    void windowKeepsItsSizeAndPlace();
    void aPlaceOffEveryScreenIsMovedOntoOne();
    void previewRendersTheSelectedFile_data();
    void previewRendersTheSelectedFile();
    void previewShowsPovRaysProgressAndCancelEndsIt_data();
    void previewShowsPovRaysProgressAndCancelEndsIt();
    void smallIconsAreDrawnForTheirSize_data();
    void smallIconsAreDrawnForTheirSize();
};

// After a run, a click on the last whole row of either list must reach that list and not a line of
// text that the run has made visible.
void DailyUseTest::everyRowTakesItsClickAfterARun() {
    QFETCH(int, kind);
    Rig rig;
    // A small window leaves little spare room, so both lists scroll and any line that appears has
    // to take its space from something.
    rig.window.resize(500, 420);
    fillForEveryKind(rig);
    runKind(rig, static_cast<Kind>(kind));
    QVERIFY(!rig.run.Busy);
    frmMarlquinmain& w = rig.window;
    // Makes sure that this row of the table really has a warning line showing; without one the
    // clicks below would prove little.
    if (static_cast<Kind>(kind) == Kind::ConvertWarned) QVERIFY(w.lblDegenerate->isVisible());
    // A line without text must be hidden, and one with text shown, whichever run came before.
    for (QLabel* line : {w.lblMissingNormals, w.lblDegenerate})
        QCOMPARE(line->isVisible(), !line->text().isEmpty());
    // The casts give the braced list a single element type, which the loop needs.
    for (QListWidget* list : {static_cast<QListWidget*>(w.Dir1), static_cast<QListWidget*>(w.File1)}) {
        const QByteArray name = list->objectName().toUtf8();
        const int row = lastWholeRow(list);
        // Row 0 is refused along with -1: a list squeezed to a single row would be of little use.
        QVERIFY2(row > 0, name);
        const QPoint centre = list->visualItemRect(list->item(row)).center();
        QWidget* hit = widgetAt(w, list->viewport(), centre);
        // hit is null where no child lies at the point, so the message has to test it before
        // asking for its name.
        QVERIFY2(hit == list->viewport(), name + " row under " + (hit ? hit->objectName().toUtf8() : "nothing"));
        QTest::mouseClick(hit, Qt::LeftButton, {}, centre);
        QCOMPARE(list->currentRow(), row);
        QScrollBar* bar = list->verticalScrollBar();
        QVERIFY2(bar->isVisible(), name);
        // A point three pixels above the lower end of the scroll bar, the part that something
        // overlapping from below would cover first.
        const QPoint downArrow(bar->width() / 2, bar->height() - 3);
        QVERIFY2(widgetAt(w, bar, downArrow) == bar, name);
    }
}

void DailyUseTest::focusReturnsToTheFileListAfterARun() {
    QFETCH(int, kind);
    QFETCH(QString, current);
    Rig rig;
    fillForEveryKind(rig);
    runKind(rig, static_cast<Kind>(kind));
    QVERIFY(!rig.run.Busy);
    // Focus is checked on File1 itself, as the key press below goes to whichever widget holds it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(rig.window.File1));
    QCOMPARE(rig.window.File1->fileName(), current);
    // The arrow keys now move in the list, not the priority bar.
    const int priority = rig.window.hscrlPriority->value();
    // End is a telling key: a bar with the focus would jump to its maximum, while the list only
    // moves its current entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(rig.window.hscrlPriority->value(), priority);
}

// A writer's warning and the reader's go into the one summary at the end, under each file's name;
// no box comes up during the run.
void DailyUseTest::batchSummaryNamesEveryFilesWarnings() {
    Rig rig;
    for (const char* name : {"double_sided.obj", "sides.mtl"})
        std::filesystem::copy_file(std::string(MARLQUIN_TEST_DATA "/render/") + name, rig.folder.file(name));
    rig.folder.write("warned.obj", kWarned);
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("bad.obj", "v 0 0 0\nv 1 2\n");
    rig.folder.write("odd.obj", std::string(kSquare) + "bogus statement\n");
    rig.open();
    // The writer's warning about reversed faces, looked for below, is expected with this mesh
    // type.
    rig.run.MeshType = kPovRay37;
    int boxesDuringTheRun = 0;
    // Counts only boxes that come up while the run is busy. The summary comes after the run, so it
    // is stored in boxes but adds 0 here.
    rig.messages.onShow = [&](const ShownBox&) { boxesDuringTheRun += rig.run.Busy ? 1 : 0; };
    rig.click("a.obj");
    rig.click("warned.obj", Qt::ShiftModifier);  // a, bad, double_sided, odd, warned
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QCOMPARE(boxesDuringTheRun, 0);
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    const ShownBox& summary = rig.messages.boxes.front();
    // Of the five files only bad.obj fails, as its second vertex has just two coordinates. The
    // checks of the start and the end leave the words between them open.
    QVERIFY2(summary.text.starts_with("4 of 5 files converted; failed: bad.obj"), summary.text.c_str());
    QVERIFY2(summary.text.ends_with("; warnings: double_sided.obj, odd.obj, warned.obj"), summary.text.c_str());
    // The writer's text must stand after the heading of double_sided.obj and before that of
    // odd.obj. If it is missing, find gives npos, the largest value, and the comparison fails. A
    // missing odd.obj heading would also give npos and let the comparison pass, which the loop
    // over the four headings catches.
    const std::size_t doubleSided = summary.details.find("double_sided.obj:\n");
    QVERIFY2(doubleSided != std::string::npos &&
                 summary.details.find("reversed copies of faces left out", doubleSided) <
                     summary.details.find("odd.obj:"),
             summary.details.c_str());
    for (const char* name : {"bad.obj:", "double_sided.obj:", "odd.obj:", "warned.obj:"})
        QVERIFY2(summary.details.find(name) != std::string::npos, name);
    // None of the other four names ends in a.obj, so this search cannot hit one of their headings
    // by accident.
    QVERIFY(summary.details.find("a.obj:") == std::string::npos);  // nothing to say about it
    QCOMPARE(summary.icon, Icon::Exclamation);
}

void DailyUseTest::namesSortNaturallyInBothLists() {
    Rig rig;
    // Written out of order and with one capital letter. Numbers count by value, so m_2 comes
    // before m_10, where a plain comparison of characters would put it after m_12; case is
    // ignored, so M_11 falls between m_10 and m_12.
    for (const char* name : {"m_10.obj", "m_2.obj", "M_11.obj", "m_1.obj", "m_12.obj"}) rig.folder.write(name, kSquare);
    for (const char* name : {"take 10", "take 9", "Take 100"}) std::filesystem::create_directory(rig.folder.file(name));
    rig.open();
    QStringList files;
    for (int i = 0; i < rig.window.File1->count(); ++i) files << rig.window.File1->item(i)->text();
    QCOMPARE(files, (QStringList{"m_1.obj", "m_2.obj", "m_10.obj", "M_11.obj", "m_12.obj"}));
    QStringList folders;
    // Only the last three entries are compared, since the list can hold other folders before the
    // subfolders of the open one. trimmed() drops the spaces around a name.
    for (int i = rig.window.Dir1->count() - 3; i < rig.window.Dir1->count(); ++i)
        folders << rig.window.Dir1->item(i)->text().trimmed();
    QCOMPARE(folders, (QStringList{"take 9", "take 10", "Take 100"}));
}

// Files that come, go or are renamed in the open folder show at once; the selection stays.
void DailyUseTest::fileListFollowsItsFolder() {
    Rig rig;
    rig.folder.write("b.obj", kSquare);
    rig.folder.write("c.obj", kSquare);
    rig.open();
    rig.click("c.obj");
    rig.folder.write("a_new.obj", kSquare);
    // Written before the wait below, so it is already on the disk when a_new.obj shows up in the
    // list.
    rig.folder.write("notes.txt", "not a mesh");
    // The change arrives through the event loop, which QTRY_VERIFY keeps running until the
    // condition holds or its time is up. A plain QVERIFY could look too early.
    QTRY_VERIFY(rig.entry("a_new.obj") != nullptr);
    QVERIFY(rig.entry("notes.txt") == nullptr);
    QCOMPARE(rig.window.File1->fileName(), QStringLiteral("c.obj"));
    QVERIFY(rig.entry("c.obj")->isSelected());
    std::filesystem::remove(rig.folder.file("b.obj"));
    QTRY_VERIFY(rig.entry("b.obj") == nullptr);
    std::filesystem::rename(rig.folder.file("a_new.obj"), rig.folder.file("d.obj"));
    QTRY_VERIFY(rig.entry("d.obj") != nullptr);
    QVERIFY(rig.entry("a_new.obj") == nullptr);
    // Left are c.obj and the renamed d.obj; the old name of a renamed file must not stay beside
    // the new one.
    QCOMPARE(rig.window.File1->count(), 2);
    QCOMPARE(rig.window.File1->fileName(), QStringLiteral("c.obj"));
}

void DailyUseTest::f5ReadsTheFolderAgain() {
    Rig rig;
    rig.folder.write("b.obj", kSquare);
    rig.open();
    rig.click("b.obj");
    // Whether the watcher has told the list yet or not, F5 reads the folder now.
    rig.folder.write("a.obj", kSquare);
    std::filesystem::create_directory(rig.folder.file("new folder"));
    // The key goes to the window and not to a list, so F5 has to work wherever the focus is. The
    // checks after it do not wait: the folder must be read by the time the key press returns.
    QTest::keyClick(&rig.window, Qt::Key_F5);
    QVERIFY(rig.entry("a.obj") != nullptr);
    QCOMPARE(rig.window.File1->fileName(), QStringLiteral("b.obj"));
    // Compared by its ending, because the text of a folder entry can have spaces before the name.
    QVERIFY(!rig.window.Dir1->findItems(QStringLiteral("new folder"), Qt::MatchEndsWith).isEmpty());
}

void DailyUseTest::enterPressesOKInTheOptions() {
    ScriptedMessages messages;
    RunState run;
    // Starts at 1, so that the 2 expected at the end can only come from the choice made in the
    // dialog.
    run.MeshType = 1;
    frmOptions options(run, nullptr);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto* mesh2 = options.findChild<QRadioButton*>(QStringLiteral("optExportFormat2"));
    options.findChild<QTabBar*>(QStringLiteral("tbsOptions"))->setCurrentIndex(1);
    mesh2->click();
    QVERIFY(options.findChild<QPushButton*>(QStringLiteral("cmdOK"))->isDefault());
    // Return goes to the focused widget, as from a real keyboard, and the dialog passes it on to
    // its default button. Where nothing has the focus the dialog gets the key itself, since
    // keyClick needs a widget.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &options, Qt::Key_Return);
    QCOMPARE(options.result(), int(QDialog::Accepted));
    QVERIFY(!options.isVisible());
    QCOMPARE(run.MeshType, int16_t{2});
}

void DailyUseTest::detailsBoxShowsFifteenLinesAndResizes() {
    std::string details;
    // Forty files of two lines each make 80 lines, far more than the pane shows, so its height
    // comes from the box and not from a short text.
    for (int i = 1; i <= 40; ++i) details += "file" + std::to_string(i) + ".obj:\n  a warning\n";
    const auto box = ui::makeDetailsBox(nullptr, "3 of 4 files converted", details, Buttons::OK, Icon::Exclamation,
                                        kProgramTitle);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto* pane = box->findChild<QPlainTextEdit*>(QStringLiteral("txtDetails"));
    QVERIFY(pane && pane->isVisible());
    // The division rounds down, so a line cut off at the lower edge is not counted.
    const int lines = pane->viewport()->height() / pane->fontMetrics().lineSpacing();
    QVERIFY2(lines >= 15, qPrintable(QString::number(lines)));
    QVERIFY(box->isSizeGripEnabled());
    const QSize before = box->size();
    box->resize(before + QSize(200, 200));
    // The window system may apply a new size later, so the test waits for it.
    QTRY_COMPARE(box->size(), before + QSize(200, 200));
    QVERIFY(pane->height() > 15 * pane->fontMetrics().lineSpacing() + 150);
    auto* ok = box->findChild<QPushButton*>();
    QVERIFY(ok && ok->isDefault());
    QTest::mouseClick(ok, Qt::LeftButton);
    // The box returns the answer plus one. QDialog gives 0 for a box that was rejected, and the
    // shift keeps an answer of value 0 apart from that.
    QCOMPARE(box->result(), int(Answer::OK) + 1);
}

void DailyUseTest::realBoxesCarryTheirKindsIcon_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("shown");
    // A message without an icon of its own is shown as information, not with an empty place.
    QTest::newRow("a plain message") << int(Icon::None) << int(QMessageBox::Information);
    QTest::newRow("a warning") << int(Icon::Exclamation) << int(QMessageBox::Warning);
    QTest::newRow("an error") << int(Icon::Critical) << int(QMessageBox::Critical);
    QTest::newRow("a question") << int(Icon::Question) << int(QMessageBox::Question);
}

// The real boxes, closed by the test as soon as they are up.
void DailyUseTest::realBoxesCarryTheirKindsIcon() {
    QFETCH(int, icon);
    QFETCH(int, shown);
    // No icon has the value -1, so the comparison at the end also fails if no box was ever seen.
    int seen = -1;
    QTimer poll;
    // showMessage does not return until its box is closed, so the look at the box has to come from
    // a timer that fires within the box's own event loop. Ticks that come before the box is up
    // find no QMessageBox and return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = box->icon();
        // Ends the modal loop, which lets showMessage return to the test.
        box->done(QMessageBox::Ok);
    });
    poll.start(0);
    ui::showMessage(nullptr, "text", Buttons::OK, static_cast<Icon>(icon));
    QCOMPARE(seen, shown);
}

void DailyUseTest::aFileArgumentThatIsNotThereGetsABox() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    // The rig has not opened its folder here, so the later call for a.obj must itself bring the
    // list to the file.
    rig.window.showFileOrSayWhy(QString::fromStdString(rig.folder.file("gone.obj")));
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    QCOMPARE(rig.messages.boxes.front().text, "The file " + rig.folder.file("gone.obj") + " does not exist.");
    QCOMPARE(rig.messages.boxes.front().icon, Icon::Exclamation);
    rig.window.showFileOrSayWhy(QString::fromStdString(rig.folder.file("a.obj")));
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});  // shown, nothing to say
    QCOMPARE(rig.window.File1->fileName(), QStringLiteral("a.obj"));
}

void DailyUseTest::resultLineSaysWhatWasWrittenAndWhere_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("intoAnotherFolder");  // the options name an output folder
    QTest::addColumn<QString>("line");            // OUT and FOLDER stand for the folders
    QTest::newRow("convert") << int(Kind::Convert) << false << "a.inc and a.pov in FOLDER";
    QTest::newRow("convert elsewhere") << int(Kind::Convert) << true << "a.inc and a.pov in OUT";
    // A file with warnings still counts as written, so warned.inc and warned.pov stand in the line
    // beside the files of a.obj.
    QTest::newRow("batch with a warning") << int(Kind::Batch) << false
                                          << "a.inc, a.pov, warned.inc and warned.pov in FOLDER";
    QTest::newRow("import") << int(Kind::Import) << false << "a.obj imported: 2 faces, ready for Export and Render Preview";
    QTest::newRow("obese faces") << int(Kind::Obese) << false << "Obese.pov in FOLDER";
    QTest::newRow("obese faces elsewhere") << int(Kind::Obese) << true << "Obese.pov in OUT";
    QTest::newRow("animation") << int(Kind::Animation) << false
                               << "walk.pov, walk.ini and walk_frames in FOLDER: render it with povray walk.ini in that folder";
}

void DailyUseTest::resultLineSaysWhatWasWrittenAndWhere() {
    QFETCH(int, kind);
    QFETCH(bool, intoAnotherFolder);
    QFETCH(QString, line);
    Rig rig;
    // Made for every row, but only the rows with intoAnotherFolder hand it to the run.
    TempFolder out;
    if (intoAnotherFolder) rig.run.OutputFolder = out.path();
    fillForEveryKind(rig);
    // Empty before the run, so the text found afterwards comes from this run.
    QCOMPARE(rig.window.lblResult->text(), QString());
    runKind(rig, static_cast<Kind>(kind));
    line.replace(QStringLiteral("FOLDER"), QString::fromStdString(rig.folder.path()));
    line.replace(QStringLiteral("OUT"), QString::fromStdString(out.path()));
    QCOMPARE(rig.window.lblResult->text(), line);
    QVERIFY(rig.window.lblResult->isVisible());
    // The line alone could name a file that is not there, so the file is also looked for in the
    // folder the options chose.
    if (static_cast<Kind>(kind) == Kind::Obese) QVERIFY((intoAnotherFolder ? out : rig.folder).exists("Obese.pov"));
    if (static_cast<Kind>(kind) == Kind::Convert) QVERIFY((intoAnotherFolder ? out : rig.folder).exists("a.pov"));
}

// A run that is asked whether to overwrite shows no line of the run before; one that fails or is
// cancelled says nothing of files it did not write.
void DailyUseTest::resultLineIsClearedWhenTheNextRunStarts() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    // The first run leaves a.inc and a.pov behind; the second finds them and has to ask before it
    // overwrites them.
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QVERIFY(!rig.window.lblResult->text().isEmpty());
    // A value the line would not have: if the question never comes, it stays and the comparison
    // with the empty string fails.
    QString duringTheRun = QStringLiteral("not asked");
    rig.messages.answers = {Answer::Cancel};
    rig.messages.onShow = [&](const ShownBox& box) {
        // Only the question with OK and Cancel is recorded, so another box of the same run does
        // not replace what was seen at that moment.
        if (box.buttons == Buttons::OKCancel) duringTheRun = rig.window.lblResult->text();
    };
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QCOMPARE(duringTheRun, QString());
    QCOMPARE(rig.boxesWith("Cancelled by User"), 1);
    QCOMPARE(rig.window.lblResult->text(), QString());
}

// OK stores what it took in the settings file at once; Exit then saves nothing else.
void DailyUseTest::optionsAreKeptWhenOKIsPressedAndSurviveExit() {
    Rig rig;
    rig.open();
    rig.window.settingsFile = rig.folder.file("Marlquin.INI");
    rig.run.MeshType = 1;
    // The menu command stays in the dialog's modal loop until it closes, so a timer inside that
    // loop has to work the dialog.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* options = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
        if (!options) return;
        // Stopped first, so that a further tick cannot work the dialog a second time while the
        // clicks are handled.
        poll.stop();
        options->findChild<QTabBar*>(QStringLiteral("tbsOptions"))->setCurrentIndex(1);
        options->findChild<QRadioButton*>(QStringLiteral("optExportFormat2"))->click();
        options->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    poll.start(0);
    rig.window.mnuToolsOptions->trigger();
    QCOMPARE(rig.run.MeshType, int16_t{2});
    // The whole file is compared: only the setting that was changed is in it, not the other
    // options.
    QCOMPARE(rig.folder.read("Marlquin.INI"), std::string("[POVOptions]\nMeshType=2\n"));
    // Changes something outside the options dialog. Exit must leave the file as it was, byte for
    // byte, so the priority may not appear in it.
    rig.window.hscrlPriority->setValue(900);
    rig.window.mnuFileExit->trigger();
    QVERIFY(rig.window.unloaded());
    QCOMPARE(rig.folder.read("Marlquin.INI"), std::string("[POVOptions]\nMeshType=2\n"));
    QCOMPARE(ReadSettings(rig.folder.file("Marlquin.INI")).MeshType, int16_t{2});
}

void DailyUseTest::windowKeepsItsSizeAndPlace() {
    TempFolder folder;
    const std::string ini = folder.file("Marlquin.INI");
    ScriptedMessages messages;
    // Kept outside the block, which ends the first window, its store and its run state before the
    // second window is made. The two share only the settings file, as two starts of the program
    // do.
    QRect before;
    {
        MeshStore store;
        RunState run;
        frmMarlquinmain w(store, run);
        w.settingsFile = ini;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(520, 410);
        w.move(40, 30);
        // The geometry is recorded only after the window system has applied the size; otherwise
        // the old one could be compared.
        QTRY_COMPARE(w.size(), QSize(520, 410));
        before = w.geometry();
        w.close();
    }
    MeshStore store;
    RunState run;
    frmMarlquinmain w(store, run);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    window::LoadSettings(w, run, ini);
    QTRY_COMPARE(w.geometry(), before);
    QVERIFY(messages.boxes.empty());
}

void DailyUseTest::aPlaceOffEveryScreenIsMovedOntoOne() {
    TempFolder folder;
    // The file counts 15 units to a pixel: 7500 by 6000 becomes 500 by 400. At that scale the
    // place is 20000 pixels left of the origin and 6000 below it.
    folder.write("Marlquin.INI", "[General]\nWindowLeft=-300000\nWindowTop=90000\nWindowWidth=7500\nWindowHeight=6000\n");
    Rig rig;
    window::LoadSettings(rig.window, rig.run, folder.file("Marlquin.INI"));
    QTRY_COMPARE(rig.window.size(), QSize(500, 400));
    const QRect area = rig.window.screen()->availableGeometry();
    // frameGeometry includes the title bar and the borders, so the window must be within reach as
    // a whole and not only its inner area.
    QVERIFY2(area.contains(rig.window.frameGeometry()), qPrintable(QString("%1,%2").arg(rig.window.x()).arg(rig.window.y())));
}

void DailyUseTest::previewRendersTheSelectedFile_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("zUp");
    QTest::addColumn<QString>("title");
    QTest::newRow("not the stored mesh") << "b.obj" << false << "Render Preview - b.obj (POV-Ray 3.7 mesh2, +Y up)";
    QTest::newRow("the stored mesh, Z up") << "a.obj" << true << "Render Preview - a.obj (POV-Ray 3.7 mesh2, +Z up)";
}

// The first of the selected files is read first unless its mesh is the one in the store.
void DailyUseTest::previewRendersTheSelectedFile() {
    if (platform::findProgram("povray").empty()) QSKIP("POV-Ray is not installed");
    QFETCH(QString, selected);
    QFETCH(bool, zUp);
    QFETCH(QString, title);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("b.obj", kPentagon);
    rig.open();
    rig.click("a.obj");
    // Puts the mesh of a.obj, two faces, into the store. The row for b.obj then needs a new import
    // before it can render, the one for a.obj does not.
    rig.window.mnuFileImportOBJ->trigger();
    QCOMPARE(rig.store.FaceCount(), 2);
    rig.click(selected.toUtf8().constData());
    rig.run.Up = zUp ? UpAxis::Z : UpAxis::Y;
    // The import just made may have beeped already, so only the beeps after this point are
    // compared.
    const int beeps = rig.messages.beeps;
    // Connected before the command starts, so that no signal is missed.
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.front().front().toBool(), true);
    QCOMPARE(rig.run.SourceFile, rig.folder.file(selected.toStdString()));
    // The pentagon is a single face, the square two, so the count tells which mesh is in the
    // store.
    QCOMPARE(rig.store.FaceCount(), selected == "b.obj" ? 1 : 2);
    QCOMPARE(rig.messages.beeps, beeps + (selected == "b.obj" ? 1 : 0));  // the import's end, when there is one
    auto* preview = rig.window.findChild<window::frmRenderPreview*>();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), title);
    QTRY_VERIFY(rig.window.findChild<window::frmPreviewProgress*>() == nullptr);  // closed, and gone
    QVERIFY(rig.messages.boxes.empty());
}

void DailyUseTest::previewShowsPovRaysProgressAndCancelEndsIt_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

// A stand-in for POV-Ray that tells of its progress and then renders for good.
void DailyUseTest::previewShowsPovRaysProgressAndCancelEndsIt() {
    QFETCH(bool, byEscape);
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.open();
    rig.click("a.obj");
    const std::string pidFile = rig.folder.file("povray.pid");
    // The script writes its own process number and then becomes sleep through exec, which keeps
    // that number. The process watched below is thus the one that would go on running, with no
    // shell in between.
    rig.folder.write("povray", "#!/bin/sh\necho $$ > '" + pidFile +
                                   "'\necho 'Parsing 7K tokens' >&2\necho 'Rendered 1024 of 307200 pixels (0%)' >&2\n"
                                   "exec sleep 60\n");
    // Without the right to execute, the script could not be started as a program.
    std::filesystem::permissions(rig.folder.file("povray"), std::filesystem::perms::owner_all);
    rig.window.previewProgram = rig.folder.file("povray");
    QSignalSpy finished(&rig.window, &frmMarlquinmain::previewFinished);
    rig.window.mnuToolsRenderPreview->trigger();
    QTRY_VERIFY(rig.window.findChild<window::frmPreviewProgress*>() != nullptr);
    auto* progress = rig.window.findChild<window::frmPreviewProgress*>();
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->windowTitle(), QStringLiteral("Rendering a.obj (POV-Ray 3.7 mesh2, +Y up)"));
    // The line about parsing comes first, so the test waits until the later one about pixels has
    // taken its place.
    QTRY_COMPARE(progress->lblProgress->text(), QStringLiteral("Rendering: 1024 of 307200 pixels"));
    const pid_t pid = awaitPidFile(pidFile, std::chrono::seconds(10));
    // The process must be seen running before the cancel, or its end below would prove nothing.
    QVERIFY(pid > 0 && processRuns(pid));
    if (byEscape) QTest::keyClick(progress, Qt::Key_Escape);
    else QTest::mouseClick(progress->cmdCancel, Qt::LeftButton);
    QVERIFY(awaitProcessEnd(pid));
    // Exactly one signal, carrying false: a cancelled preview reports its end once and not as a
    // success.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().toBool(), false);
    // The progress window may be deleted only when the event loop runs again, hence the wait.
    QTRY_VERIFY(rig.window.findChild<window::frmPreviewProgress*>() == nullptr);
    QVERIFY(rig.window.findChild<window::frmRenderPreview*>() == nullptr);
    QVERIFY(rig.messages.boxes.empty());
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Marlquin"));
    QVERIFY(rig.window.mnuToolsRenderPreview->isEnabled());
}

void DailyUseTest::smallIconsAreDrawnForTheirSize_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("16") << 16;
    QTest::newRow("24") << 24;
}

// At least a third of the square opaque, and the figure more than a sliver: over half the width.
void DailyUseTest::smallIconsAreDrawnForTheirSize() {
    QFETCH(int, side);
    // Converted to a format with an alpha channel of 8 bits, so that the threshold of 128 below
    // means half opaque.
    const QImage icon = window::programIcon().pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(side, side));
    // Starts as an empty span: an icon with no opaque pixel leaves left at side and right at -1, a
    // width of -side, which fails the last check.
    int opaque = 0, left = side, right = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (qAlpha(icon.pixel(x, y)) < 128) continue;
            ++opaque;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    // Multiplied out to avoid rounding: at side 16 it takes 86 opaque pixels of 256, at side 24 it
    // takes 192 of 576.
    QVERIFY2(3 * opaque >= side * side, qPrintable(QString::number(opaque)));
    // Both end columns count, hence the + 1. The figure must span at least 9 columns at side 16
    // and 13 at side 24.
    QVERIFY2(2 * (right - left + 1) > side, qPrintable(QString("%1 to %2").arg(left).arg(right)));
}

// Creates the QApplication before the test object runs, which widgets need. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(DailyUseTest)
#include "daily_use_test.moc"
