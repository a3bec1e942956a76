// The Options dialog: its controls and tool tips, the run state it shows, what OK and Apply take
// (only the groups touched), its tabs and tab order, and the output folder it accepts or refuses.
#include "app/options/options_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "ui/place.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

using namespace marlquin;

namespace {

// Looks a control up by object name through the dialog's whole widget tree. A missing name, or a
// control of another type than Widget, ends the run in qFatal, so callers use the pointer without
// testing it for null.
template <class Widget = QWidget>
Widget* child(const frmOptions& dialog, const char* name) {
    auto* found = dialog.findChild<Widget*>(name);
    if (found == nullptr) qFatal("no control %s", name);
    return found;
}

// The std::string temporary lives until the call has returned, so the pointer from c_str() is
// valid throughout the lookup. The same holds for the other names put together in this way below.
QRadioButton* exportFormat(const frmOptions& dialog, int i) {
    return child<QRadioButton>(dialog, ("optExportFormat" + std::to_string(i)).c_str());
}

QTabBar* tabs(const frmOptions& dialog) { return child<QTabBar>(dialog, "tbsOptions"); }

// Sends a real mouse press and release to the middle of the tab, so the dialog's own handling
// runs. Tests do this before clicking a control on another panel, because a panel that is not in
// front is disabled and its controls ignore the mouse.
void clickTab(frmOptions& dialog, int index) {
    QTest::mouseClick(tabs(dialog), Qt::LeftButton, {}, tabs(dialog)->tabRect(index).center());
}

// Aims eight pixels in from the left edge at half height, which lands on the indicator of a check
// box or radio button. The centre could miss, since such a button may be wider than its indicator
// and caption and takes clicks on those alone.
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2)); }

// The panel's left edge within its parent. The dialog puts a panel out of sight by moving it far
// to the left, so this number tells a shown panel from a parked one.
int panelLeft(const frmOptions& dialog, int i) {
    return child(dialog, ("picOptions" + std::to_string(i)).c_str())->x();
}

// Positions and sizes in these tests are written in twips and converted for the given widget, so
// the expected pixels come from the same conversion and no screen resolution is fixed in the test.
int across(const QWidget& widget, double twips) { return ui::pixelsAcross(widget, twips); }

// The export format buttons that are checked, by index.
QList<int> checkedFormats(const frmOptions& dialog) {
    // A list instead of a single index lets a test tell no checked button, one, and several by
    // mistake apart: {2} for uvPOV mesh2, {} for a mesh type that has no button.
    QList<int> checked;
    for (int i = 0; i < frmOptions::kExportFormats; ++i)
        if (exportFormat(dialog, i)->isChecked()) checked << i;
    return checked;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own RunState and dialog, so no row sees what another
// has changed. The dialog works on the RunState it was given, which is why tests can alter it
// behind the open dialog and read the result from it afterwards.
class OptionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // This dialog is never shown, and three of its panels are disabled from the start. The checks
    // below therefore ask for a control's own state instead of what would be seen on the screen.
    void controlsCaptionsStatesAndToolTips() {
        RunState run;
        frmOptions dialog(run, nullptr);
        QCOMPARE(dialog.windowTitle(), QString("Options"));
        // The mask joins both hints, so the check fails if either button is present.
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.size(), QSize(across(dialog, 6240), ui::pixelsDown(dialog, 5295)));

        const QStringList captions{"&General", "&POV Export", "&OBJ Export", "OBJ &Import"};
        const QStringList keys{"General", "POVExport", "OBJExport", "OBJImport"};
        const QStringList tips{"Set General Options", "Set Options for POV Export", "Set Options for OBJ Export",
                               "Set Options for OBJ Import"};
        QCOMPARE(tabs(dialog)->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs(dialog)->tabText(i), captions[i]);
            QCOMPARE(tabs(dialog)->tabData(i).toString(), keys[i]);
            QCOMPARE(tabs(dialog)->tabToolTip(i), tips[i]);
        }

        // A row that leaves out toolTip gets the empty string, so such a control is expected to
        // have no tip at all.
        struct Control {
            const char* name;
            const char* caption;
            bool enabled, visible, checked;
            const char* toolTip = "";
        };
        // The checked column is what a default RunState shows: uvPOV mesh, Y up, degenerate
        // vertices removed, normals smoothed, statistics in the scene file. The PCM 3 button
        // exists but is expected to be both hidden and disabled.
        const Control controls[] = {
            {"optExportFormat0", "POV TriMap macro mesh", true, true, false,
             "Requires Brennock's \"TriMap Macro file\" and standard POV-Ray 3.1g or later"},
            {"optExportFormat1", "uvPOV mesh", true, true, true, "Requires unofficial uvPOV-Ray 5.2 (or later) or Superpatch POV 3.1e (or later)"},
            {"optExportFormat2", "uvPOV mesh2", true, true, false, "Requires unofficial uvPOV-Ray 5.2 (or later) or Superpatch POV 3.1e (or later)"},
            {"optExportFormat3", "POV PCM 3 mesh", false, false, false,
             "Requires Brennock's \"PCM Macro file\" and standard POV-Ray 3.1g or later"},
            {"optExportFormat4", "POV-Ray 3.7 mesh2", true, true, false, "Requires POV-Ray 3.7 or later"},
            {"optUpAxis0", "+Y up (figure programs, most 3D suites)", true, true, true,
             "The model's up axis for the POV-Ray 3.7 scene's camera and the Render Preview"},
            {"optUpAxis1", "+Z up (CAD, 3D printing, scans)", true, true, false,
             "The model's up axis for the POV-Ray 3.7 scene's camera and the Render Preview"},
            {"chkOBJDegenerated", "Remove Degenerate Vertices after Import", true, true, true},
            {"chkCopyTextures", "Copy images", true, true, false,
             "POV-Ray 3.7: copy every image the model maps beside NAME.inc under plain names, so that the output folder "
             "renders anywhere"},
            {"chkSmoothNormals", "Smooth a mesh without normals up to", true, true, true,
             "Edges sharper than this many degrees stay sharp (60 unless changed); unchecked, the facets show"},
            {"optDefaultAction0", "Convert OBJ to POV (Single/Batch)", true, true, true},
            {"optDefaultAction1", "Import OBJ", true, true, false},
            {"optDefaultAction2", "Convert OBJ sequence to POV Animation", true, true, false},
            {"chkRound0", "Round Vertex co-ordinates to", true, true, false},
            {"chkRound1", "Round Normal co-ordinates to", true, true, false},
            {"chkRound2", "Round UV co-ordinates to", true, true, false},
            {"chkStatistics0", "Include in scene file", true, true, true, "Place mesh measurement data in scene file"},
            {"chkStatistics1", "Include in mesh file", true, true, false, "Place mesh measurement data in scene file"},
        };
        for (const Control& c : controls) {
            auto* button = child<QAbstractButton>(dialog, c.name);
            QCOMPARE(button->text(), QString(c.caption));
            // isEnabled() would also be false for a control on a disabled panel. WA_ForceDisabled
            // is set on a widget that was itself disabled, so it tells the two cases apart.
            QVERIFY2(!button->testAttribute(Qt::WA_ForceDisabled) == c.enabled, c.name);  // its own state
            // isVisible() is false for everything in a dialog that was not shown. isVisibleTo()
            // asks whether the control would appear once its parent does.
            QVERIFY2(button->isVisibleTo(button->parentWidget()) == c.visible, c.name);
            QVERIFY2(button->isChecked() == c.checked, c.name);
            QCOMPARE(button->toolTip(), QString(c.toolTip));
        }
        // Rounding is off for the three kinds of number in a default RunState, so each spin box is
        // disabled while its label and the box itself stay visible.
        for (int i = 0; i < 3; ++i) {
            auto* places = child<QSpinBox>(dialog, ("txtRound" + std::to_string(i)).c_str());
            auto* label = child<QLabel>(dialog, ("lblDecimal" + std::to_string(i)).c_str());
            QVERIFY(places->isVisibleTo(places->parentWidget()));
            QVERIFY2(places->testAttribute(Qt::WA_ForceDisabled), "until its box is ticked");
            QCOMPARE(places->minimum(), 0);
            // The upper limit matches the settings file, where 15 is the highest number of decimal
            // places that is read.
            QCOMPARE(places->maximum(), 15);
            QCOMPARE(label->text(), QString("Decimal places"));
            QVERIFY(label->isVisibleTo(label->parentWidget()));
            QVERIFY2(places->geometry().right() < label->geometry().left(), "the number before its label");
        }
        QVERIFY2(exportFormat(dialog, 4)->y() > exportFormat(dialog, 2)->y(), "3.7 below uvPOV mesh2");
        // Titles are compared with their ampersands, which mark the access keys, so a lost or
        // moved key fails here as well as a changed word.
        for (auto [frame, caption] : {std::pair{"fraDefaultAction", "&Default Action"}, std::pair{"fraSample1", "General"},
                                      std::pair{"fraSample2", "&Export Format"}, std::pair{"fraTextures", "&Textures"},
                                      std::pair{"fraStatistics", "&Statistics"}, std::pair{"fraUpAxis", "&Up Axis (POV-Ray 3.7)"},
                                      std::pair{"fraSample3", "No Options Yet"},
                                      std::pair{"fraSample4", "&Degenerate Vertices"},
                                      std::pair{"fraNormals", "&Normals (POV-Ray 3.7)"}})
            QCOMPARE(child<QGroupBox>(dialog, frame)->title(), QString(caption));
        // The third member is the button's left edge in twips, converted in the same way as the
        // dialog's width above.
        for (auto [button, caption, left] : {std::tuple{"cmdOK", "OK", 2490}, std::tuple{"cmdCancel", "Cancel", 3720},
                                             std::tuple{"cmdApply", "Apply", 4920}}) {
            QCOMPARE(child<QPushButton>(dialog, button)->text(), QString(caption));
            QCOMPARE(child<QPushButton>(dialog, button)->x(), across(dialog, left));
        }
    }

    // The mesh types 7 and -1 have no button. They are here to show that the dialog opens with no
    // format checked, and that OK then leaves such a number alone.
    void loadShowsTheRunStateWithBothFlagsClear_data() {
        QTest::addColumn<int>("meshType");
        QTest::addColumn<bool>("removeDegenerates");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<bool>("zUp");
        QTest::newRow("TriMap") << 0 << true << QList<int>{0} << false;
        QTest::newRow("uvPOV mesh2, keep degenerates") << 2 << false << QList<int>{2} << false;
        // Hiding the button does not stop it from being checked. A run state that holds 3 is still
        // shown by button 3, so the list is {3} and not empty.
        QTest::newRow("PCM 3: the hidden button") << 3 << true << QList<int>{3} << false;
        QTest::newRow("POV-Ray 3.7") << 4 << true << QList<int>{4} << false;
        QTest::newRow("POV-Ray 3.7, Z up") << 4 << true << QList<int>{4} << true;
        QTest::newRow("no writer: no button") << 7 << true << QList<int>{} << true;
        QTest::newRow("negative: no button") << -1 << false << QList<int>{} << false;
    }
    // Besides the opening state, this checks that filling the controls from the run state does not
    // count as the user touching them. If it did, OK would write the controls back, and a mesh
    // type of 7 would be lost.
    void loadShowsTheRunStateWithBothFlagsClear() {
        QFETCH(int, meshType);
        QFETCH(bool, removeDegenerates);
        QFETCH(QList<int>, checked);
        QFETCH(bool, zUp);
        RunState run;
        run.MeshType = static_cast<int16_t>(meshType);
        run.RemoveDegenerates = removeDegenerates;
        run.Up = zUp ? UpAxis::Z : UpAxis::Y;
        frmOptions dialog(run, nullptr);
        QCOMPARE(checkedFormats(dialog), checked);
        QCOMPARE(child<QCheckBox>(dialog, "chkOBJDegenerated")->isChecked(), removeDegenerates);
        QCOMPARE(child<QRadioButton>(dialog, "optUpAxis0")->isChecked(), !zUp);
        QCOMPARE(child<QRadioButton>(dialog, "optUpAxis1")->isChecked(), zUp);
        // The flags must be clear although the constructor has just set buttons that differ from a
        // default RunState, for example Z up or kept degenerates.
        QVERIFY(!dialog.exportFormatChanged());
        QVERIFY(!dialog.degeneratesChanged());
        QVERIFY(!dialog.upAxisChanged());
        // The first panel opens at 240 twips. A click on a tab later puts the chosen panel at 210,
        // so the two numbers are not interchangeable.
        QCOMPARE(panelLeft(dialog, 0), across(dialog, 240));
        for (int i = 1; i < 4; ++i) {
            // A parked panel is disabled as well as moved away, which keeps its controls out of
            // the Tab order and deaf to access keys.
            QCOMPARE(panelLeft(dialog, i), across(dialog, -20000));
            QVERIFY(!child(dialog, ("picOptions" + std::to_string(i)).c_str())->isEnabled());
        }

        // QPushButton::click() needs no visible window, unlike the mouse clicks in the other
        // tests, so the dialog can stay hidden here.
        child<QPushButton>(dialog, "cmdOK")->click();
        QCOMPARE(run.MeshType, meshType);  // untouched values are kept, even without a button
        QCOMPARE(run.RemoveDegenerates, removeDegenerates);
        QCOMPARE(run.Up, zUp ? UpAxis::Z : UpAxis::Y);
    }

    // What OK and Cancel take. The run state is changed behind the open dialog where that shows
    // whether a value was written back from the controls.
    void okTakesOnlyTheGroupsTouched_data() {
        using Step = std::function<void(frmOptions&, RunState&)>;
        // Each row carries its user actions as a function. It gets the run state too, so that a
        // row can change a value at a chosen moment before, between or after the clicks.
        QTest::addColumn<Step>("steps");
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<int>("meshType");
        QTest::addColumn<bool>("removeDegenerates");
        QTest::addColumn<bool>("zUp");
        // The Export tab has to come to the front first, since its panel is disabled until then
        // and the button would not react.
        const Step mesh2 = [](frmOptions& d, RunState&) {
            clickTab(d, 1);
            click(exportFormat(d, 2));
        };
        // The same steps are ended in four ways. OK alone takes the 2. Cancel, Esc and the close
        // command leave the 1 that a default RunState holds.
        QTest::newRow("uvPOV mesh2 and OK") << mesh2 << "cmdOK" << 2 << true << false;
        QTest::newRow("uvPOV mesh2 and Cancel") << mesh2 << "cmdCancel" << 1 << true << false;
        QTest::newRow("uvPOV mesh2 and Esc") << mesh2 << "Esc" << 1 << true << false;
        QTest::newRow("uvPOV mesh2 and the close command") << mesh2 << "close" << 1 << true << false;
        QTest::newRow("POV-Ray 3.7 mesh2") << Step([](frmOptions& d, RunState&) {
            clickTab(d, 1);
            click(exportFormat(d, 4));
        }) << "cmdOK" << 4 << true << false;
        // The dialog opened with button 1 checked, and the run state is then set to 0. Clicking
        // button 1 changes nothing on the screen, yet OK must write 1 over the 0: a click counts
        // as a touch even when the choice stays the same.
        QTest::newRow("the selected button clicked again is taken") << Step([](frmOptions& d, RunState& run) {
            run.MeshType = 0;
            clickTab(d, 1);
            click(exportFormat(d, 1));
        }) << "cmdOK" << 1 << true << false;
        // The dialog still shows format 1 while the run state holds 0. The result must stay 0,
        // because writing back every control on OK would give 1.
        QTest::newRow("an untouched format is not written back") << Step([](frmOptions& d, RunState& run) {
            run.MeshType = 0;
            clickTab(d, 3);
            click(child(d, "chkOBJDegenerated"));
        }) << "cmdOK" << 0 << false << false;
        // Two clicks leave the box ticked as it was at the opening. The run state is set to false
        // after them, so the expected true can come only from the box being written back.
        QTest::newRow("degenerates clicked twice are written back") << Step([](frmOptions& d, RunState& run) {
            clickTab(d, 3);
            click(child(d, "chkOBJDegenerated"));
            click(child(d, "chkOBJDegenerated"));
            run.RemoveDegenerates = false;
        }) << "cmdOK" << 1 << true << false;
        // Toggling from the keyboard has to count as a touch just as the mouse does. One press
        // unticks the box, and OK takes false.
        QTest::newRow("space on the check box") << Step([](frmOptions& d, RunState&) {
            clickTab(d, 3);
            child(d, "chkOBJDegenerated")->setFocus();
            QTest::keyClick(child(d, "chkOBJDegenerated"), Qt::Key_Space);
        }) << "cmdOK" << 1 << false << false;
        // The up axis buttons share the Export panel with the formats but have their own flag, so
        // the rows below expect the mesh type to stay 1.
        const Step zUp = [](frmOptions& d, RunState&) {
            clickTab(d, 1);
            click(child(d, "optUpAxis1"));
        };
        QTest::newRow("Z up and OK") << zUp << "cmdOK" << 1 << true << true;
        QTest::newRow("Z up and Cancel") << zUp << "cmdCancel" << 1 << true << false;
        // The format is touched and the axis is not. OK takes format 4 and must leave the Z that
        // was set behind the dialog, although the dialog shows Y.
        QTest::newRow("an untouched up axis is not written back") << Step([](frmOptions& d, RunState& run) {
            run.Up = UpAxis::Z;
            clickTab(d, 1);
            click(exportFormat(d, 4));
        }) << "cmdOK" << 4 << true << true;
        // The counterpart for the axis of clicking the selected format again: Y is already
        // checked, and the click writes it over the Z.
        QTest::newRow("Y up clicked again is taken") << Step([](frmOptions& d, RunState& run) {
            run.Up = UpAxis::Z;
            clickTab(d, 1);
            click(child(d, "optUpAxis0"));
        }) << "cmdOK" << 1 << true << false;
    }
    // The normals of a mesh without any (smooth up to the crease, or flat) and the copied images:
    // shown as the run state holds them, and taken only when touched.
    void normalsAndCopiedImagesAreTakenWhenTouched() {
        RunState run;
        // A crease other than the usual 60 shows that the spin box is filled from the run state.
        // The value then goes from 45 to 50 behind the dialog, to 30 by Apply, and to -1 when the
        // box is unticked.
        run.SmoothingCrease = 45;
        frmOptions dialog(run, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(child<QCheckBox>(dialog, "chkSmoothNormals")->isChecked());
        QCOMPARE(child<QSpinBox>(dialog, "spnCrease")->value(), 45);
        QVERIFY(!child<QCheckBox>(dialog, "chkCopyTextures")->isChecked());
        run.SmoothingCrease = 50;  // behind the dialog: untouched, it is not written back
        run.CopyTextures = true;
        click(child(dialog, "cmdApply"));
        QCOMPARE(run.SmoothingCrease, 50.0);
        QVERIFY(run.CopyTextures);

        clickTab(dialog, 3);
        // A value set from code counts as a touch of the normals group just as typing does, so
        // Apply takes the 30.
        child<QSpinBox>(dialog, "spnCrease")->setValue(30);
        click(child(dialog, "cmdApply"));
        QCOMPARE(run.SmoothingCrease, 30.0);
        // Unticking is stored in the same field as the angle: -1 means no smoothing, so no second
        // flag is needed in the run state.
        click(child(dialog, "chkSmoothNormals"));
        clickTab(dialog, 1);
        click(child(dialog, "chkCopyTextures"));
        click(child(dialog, "cmdOK"));
        QCOMPARE(run.SmoothingCrease, -1.0);  // flat
        QVERIFY(run.CopyTextures);
    }

    void okTakesOnlyTheGroupsTouched() {
        // The type is written out because the alias Step is local to the data function. Its comma
        // stands inside parentheses, so the macro still sees two arguments.
        QFETCH(std::function<void(frmOptions&, RunState&)>, steps);
        QFETCH(QString, closeWith);
        QFETCH(int, meshType);
        QFETCH(bool, removeDegenerates);
        QFETCH(bool, zUp);
        RunState run;
        frmOptions dialog(run, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The steps run after the dialog was built and shown. What they write into the run state
        // is therefore newer than what the controls display.
        steps(dialog, run);
        // Neither Esc nor the close command has a button of its own, and QDialog turns both into a
        // rejection. Any other value in this column is the object name of the button to click.
        if (closeWith == "Esc")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (closeWith == "close")
            dialog.close();
        else
            click(child(dialog, closeWith.toUtf8().constData()));
        QVERIFY(!dialog.isVisible());
        // The result matters to a caller that uses exec(): of the four ways out, OK alone may
        // report Accepted.
        QCOMPARE(dialog.result(), closeWith == "cmdOK" ? QDialog::Accepted : QDialog::Rejected);
        QCOMPARE(run.MeshType, meshType);
        QCOMPARE(run.RemoveDegenerates, removeDegenerates);
        QCOMPARE(run.Up, zUp ? UpAxis::Z : UpAxis::Y);
    }

    // The default action and the decimal places: shown as given, and taken only when touched; a
    // number can be changed while its box is ticked, and an unticked box writes the numbers as read.
    void defaultActionAndRoundingAreTakenWhenTouched_data() {
        using Step = std::function<void(frmOptions&, RunState&)>;
        // The first column is the action handed to the dialog, the fourth the action it must
        // report once closed. The rows start from the places {3, -1, 0}, where -1 means that the
        // numbers are not rounded.
        QTest::addColumn<int>("shownAction");
        QTest::addColumn<Step>("steps");
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<int>("action");
        QTest::addColumn<QList<int>>("places");  // vertices, normals, texture coordinates
        const Step nothing = [](frmOptions&, RunState&) {};
        const Step animate = [](frmOptions& d, RunState&) { click(child(d, "optDefaultAction2")); };
        // From {3, -1, 0} this gives {-1, 2, 0}. Ticking the normals box enables its spin box,
        // which is set to 2, and unticking the vertices box turns the 3 into -1. The texture
        // coordinates keep their 0.
        const Step importAndRound = [](frmOptions& d, RunState&) {
            click(child(d, "optDefaultAction1"));
            click(child(d, "chkRound1"));
            // The box has to be ticked first, since its number is disabled while it is not.
            child<QSpinBox>(d, "txtRound1")->setValue(2);
            click(child(d, "chkRound0"));  // ticked at the opening: now unticked
        };
        QTest::newRow("untouched") << 1 << nothing << "cmdOK" << 1 << QList<int>{3, -1, 0};
        QTest::newRow("animation and OK") << 0 << animate << "cmdOK" << 2 << QList<int>{3, -1, 0};
        QTest::newRow("animation and Cancel") << 0 << animate << "cmdCancel" << 0 << QList<int>{3, -1, 0};
        QTest::newRow("import, rounding changed, OK") << 0 << importAndRound << "cmdOK" << 1 << QList<int>{-1, 2, 0};
        QTest::newRow("import, rounding changed, Cancel") << 2 << importAndRound << "cmdCancel" << 2 << QList<int>{3, -1, 0};
        // The 9 is set behind the dialog, which still shows 3. Only the action is touched, so the
        // 9 must survive OK. Action and rounding are separate groups.
        QTest::newRow("untouched rounding is not written back") << 0 << Step([](frmOptions& d, RunState& run) {
            run.RoundVertices = 9;
            click(child(d, "optDefaultAction1"));
        }) << "cmdOK" << 1 << QList<int>{9, -1, 0};
        // The box for texture coordinates is ticked at the opening because 0 places is a real
        // choice. Selecting the text first makes the typed 12 replace the 0 instead of being added
        // to it.
        QTest::newRow("a number typed") << 0 << Step([](frmOptions& d, RunState&) {
            auto* places = child<QSpinBox>(d, "txtRound2");
            places->setFocus();
            places->selectAll();
            QTest::keyClicks(places, "12");
        }) << "cmdOK" << 0 << QList<int>{3, -1, 12};
    }
    void defaultActionAndRoundingAreTakenWhenTouched() {
        QFETCH(int, shownAction);
        QFETCH(std::function<void(frmOptions&, RunState&)>, steps);
        QFETCH(QString, closeWith);
        QFETCH(int, action);
        QFETCH(QList<int>, places);
        RunState run;
        // The normals are left at their default, so one dialog shows both a ticked and an unticked
        // box.
        run.RoundVertices = 3;
        run.RoundUVs = 0;
        // The default action is handed over as an argument of its own and read back through
        // defaultAction(). It does not travel through the run state as the other groups do.
        frmOptions dialog(run, nullptr, static_cast<DefaultAction>(shownAction));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(child<QRadioButton>(dialog, ("optDefaultAction" + std::to_string(i)).c_str())->isChecked(), i == shownAction);
        // Each pair holds the tick and the number. Zero places still means ticked: only -1 stands
        // for no rounding, and a test for a number above zero would lose the third case.
        const std::array<std::pair<bool, int>, 3> shown{{{true, 3}, {false, 4}, {true, 0}}};  // unticked: 4 offered
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(child<QCheckBox>(dialog, ("chkRound" + std::to_string(i)).c_str())->isChecked(), shown[i].first);
            auto* number = child<QSpinBox>(dialog, ("txtRound" + std::to_string(i)).c_str());
            QCOMPARE(number->isEnabled(), shown[i].first);
            QCOMPARE(number->value(), shown[i].second);
        }
        // Disabling a spin box or offering 4 for an unticked one happens while the dialog loads,
        // and must not count as a touch.
        QVERIFY(!dialog.defaultActionChanged());
        QVERIFY(!dialog.roundingChanged());
        steps(dialog, run);
        // Whatever the steps clicked, each number must be enabled exactly while its box is ticked.
        // This covers both directions, as importAndRound ticks one box and unticks another.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(child(dialog, ("txtRound" + std::to_string(i)).c_str())->isEnabled(),
                     child<QCheckBox>(dialog, ("chkRound" + std::to_string(i)).c_str())->isChecked());
        click(child(dialog, closeWith.toUtf8().constData()));
        QVERIFY(!dialog.isVisible());
        // The dialog still answers after it has closed. After Cancel it must report the action it
        // was opened with and not the button last clicked.
        QCOMPARE(int(dialog.defaultAction()), action);
        // The extra parentheses keep the commas of the braced list from being read as further
        // macro arguments.
        QCOMPARE((QList<int>{run.RoundVertices, run.RoundNormals, run.RoundUVs}), places);
    }

    // The statistics boxes: shown as the run state holds them, and taken only when touched.
    void statisticsAreTakenWhenTouched_data() {
        QTest::addColumn<int>("shown");  // StatisticsPlaces
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<int>("taken");
        // The places are passed as plain ints, so the test data needs no registered type for the
        // enumeration.
        const int scene = int(StatisticsPlaces::Scene), mesh = int(StatisticsPlaces::Mesh), both = int(StatisticsPlaces::Both);
        const int none = int(StatisticsPlaces::None);
        QTest::newRow("untouched") << both << QStringList{} << "cmdOK" << both;
        QTest::newRow("mesh too") << scene << QStringList{"chkStatistics1"} << "cmdOK" << both;
        // Starting from the scene alone, the first click unticks the scene's box and the second
        // ticks the mesh's, which leaves the mesh alone.
        QTest::newRow("mesh only") << scene << QStringList{"chkStatistics0", "chkStatistics1"} << "cmdOK" << mesh;
        QTest::newRow("neither") << mesh << QStringList{"chkStatistics1"} << "cmdOK" << none;
        QTest::newRow("neither, cancelled") << mesh << QStringList{"chkStatistics1"} << "cmdCancel" << mesh;
        // Two clicks return the box to where it was. The group is touched, but the value written
        // back is the same None.
        QTest::newRow("clicked twice") << none << QStringList{"chkStatistics0", "chkStatistics0"} << "cmdOK" << none;
    }
    void statisticsAreTakenWhenTouched() {
        QFETCH(int, shown);
        QFETCH(QStringList, clicks);
        QFETCH(QString, closeWith);
        QFETCH(int, taken);
        RunState run;
        run.Statistics = StatisticsPlaces(shown);
        frmOptions dialog(run, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The two boxes together show one value. Both ticked is Both, neither is None, and the
        // helpers inScene and inMesh split the value for the comparison.
        QCOMPARE(child<QCheckBox>(dialog, "chkStatistics0")->isChecked(), inScene(run.Statistics));
        QCOMPARE(child<QCheckBox>(dialog, "chkStatistics1")->isChecked(), inMesh(run.Statistics));
        QVERIFY(!dialog.statisticsChanged());
        // The statistics boxes are on the Export panel, which must be in front before they accept
        // clicks.
        clickTab(dialog, 1);
        for (const QString& box : clicks) click(child(dialog, box.toUtf8().constData()));
        click(child(dialog, closeWith.toUtf8().constData()));
        QCOMPARE(int(run.Statistics), taken);
    }

    void tabsShowTheirPanels() {
        RunState run;
        frmOptions dialog(run, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A tab change has to move three things together: the tab bar's index, the chosen panel to
        // 210 twips, and the other panels to -20000 and disabled. A panel left enabled off screen
        // could still take the focus.
        auto expectShown = [&](int shown) {
            QCOMPARE(tabs(dialog)->currentIndex(), shown);
            for (int i = 0; i < 4; ++i) {
                QWidget* panel = child(dialog, ("picOptions" + std::to_string(i)).c_str());
                QCOMPARE(panel->x(), across(dialog, i == shown ? 210 : -20000));
                QCOMPARE(panel->isEnabled(), i == shown);
            }
        };
        clickTab(dialog, 0);  // the selected tab: the first panel moves from 240 to 210
        expectShown(0);
        clickTab(dialog, 2);
        expectShown(2);

        // Ctrl+Tab steps on from wherever the focus is, the last tab wrapping to the first.
        QWidget* focused = child(dialog, "chkOBJDegenerated");
        // The box lies on the last panel, so that panel must be in front before the box can take
        // the focus. Ctrl+Tab from inside the panel then has to reach the dialog and wrap from tab
        // 3 to tab 0.
        clickTab(dialog, 3);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Tab, Qt::ControlModifier);
        expectShown(0);
        for (int i = 1; i <= 3; ++i) {
            // The panel that held the focus has just been disabled, so there may be no focus
            // widget at all. The key then goes to the dialog itself.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Tab,
                            Qt::ControlModifier);
            expectShown(i);
        }
        // None of these three keys may change the tab: not Ctrl+Shift+Tab, which arrives as
        // Backtab, nor Ctrl+Alt+Tab, nor plain Tab. The last tab is still the one shown after
        // them.
        QTest::keyClick(&dialog, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&dialog, Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(&dialog, Qt::Key_Tab);
        expectShown(3);
    }

    // Walks the focus with plain Tab while the first panel is in front. It guards the rule that
    // parked panels are disabled, since the focus would otherwise wander to controls far off the
    // left edge.
    void tabKeyReachesOnlyControlsInSight() {
        RunState run;
        frmOptions dialog(run, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* panel = child(dialog, "picOptions0");
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr);
            // Three places are in sight: the tab bar, controls placed directly on the dialog, and
            // anything inside the first panel. A control on another panel has that panel or a
            // frame as its parent and fails.
            const bool inSight = focused == tabs(dialog) || focused->parentWidget() == &dialog || panel->isAncestorOf(focused);
            QVERIFY2(inSight, qPrintable(focused->objectName()));
        }
    }

    // Apply takes what was touched as OK does and leaves the dialog open, with no box; what it
    // took counts as untouched afterwards, so a later OK does not write it back again.
    void applyTakesTheValuesAndStaysOpen() {
        // Collects message boxes instead of showing them, so the test can see that Apply raises
        // none and does not stall on one.
        testing::ScriptedMessages messages;
        RunState run;
        frmOptions dialog(run, nullptr);
        // The spy has to be connected before the first click on Apply, or the count below would
        // miss that signal.
        QSignalSpy applied(&dialog, &frmOptions::applied);
        dialog.show();
        clickTab(dialog, 1);
        click(exportFormat(dialog, 2));
        click(child(dialog, "cmdApply"));
        QVERIFY(messages.boxes.empty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(run.MeshType, 2);
        QCOMPARE(applied.count(), 1);
        QVERIFY(!dialog.exportFormatChanged());

        // The format was applied as 2, and the run state now says 0. If Apply had left the format
        // marked as touched, OK would write the 2 back over it.
        run.MeshType = 0;
        clickTab(dialog, 3);
        click(child(dialog, "chkOBJDegenerated"));
        click(child(dialog, "cmdOK"));
        QCOMPARE(run.MeshType, 0);
        QCOMPARE(run.RemoveDegenerates, false);
        // OK sends the signal as well, so a listener hears of the values once for Apply and once
        // for OK.
        QCOMPARE(applied.count(), 2);
        QVERIFY(!dialog.isVisible());
    }

    // Beside each source, or a folder that exists: typed, or chosen with the folder button. A
    // folder that does not exist is refused with a box, and nothing is taken.
    void outputFolder_data() {
        // Words in angle brackets are markers that the test replaces. <out> stands for the full
        // path of the folder "out" made for the row, which is not known until the test runs.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");  // "<choose>": the folder button's dialog picks "out"
        QTest::addColumn<bool>("beside");    // then "Beside each source" is clicked
        QTest::addColumn<QString>("taken");  // "<refused>": the dialog stays open
        // The test makes no folder called /stored, yet expects the text to be kept and no box to
        // appear: an untouched folder is not questioned.
        QTest::newRow("untouched") << "/stored" << "" << false << "/stored";
        QTest::newRow("typed") << "" << "out" << false << "<out>";
        QTest::newRow("chosen") << "" << "<choose>" << false << "<out>";
        QTest::newRow("beside again") << "/stored" << "" << true << "";
        QTest::newRow("missing") << "" << "nowhere" << false << "<refused>";
        // The path exists but is a file, so checking for mere existence would not be enough to
        // refuse it.
        QTest::newRow("a file") << "" << "file.txt" << false << "<refused>";
    }
    void outputFolder() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, beside);
        QFETCH(QString, taken);
        testing::TempFolder folder;
        // "out" and file.txt are made afresh for each row. Nothing makes "nowhere", so that row
        // types a path that does not exist.
        std::filesystem::create_directories(folder.file("out"));
        folder.write("file.txt", "x");
        testing::ScriptedMessages messages;
        RunState run;
        run.OutputFolder = stored.toStdString();
        // Set explicitly, because the refused rows must find this 1 unchanged and the others must
        // find the 2 clicked below.
        run.MeshType = 1;
        frmOptions dialog(run, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* text = child<QLineEdit>(dialog, "txtOutputFolder");
        QCOMPARE(text->text(), stored);
        // The empty string is what stands for "beside each source", so it selects the first button
        // and any other text the second.
        QCOMPARE(child<QRadioButton>(dialog, "optOutputFolder1")->isChecked(), !stored.isEmpty());
        QCOMPARE(child<QRadioButton>(dialog, "optOutputFolder0")->isChecked(), stored.isEmpty());
        clickTab(dialog, 1);
        click(exportFormat(dialog, 2));  // a change in another group, taken only with the folder
        clickTab(dialog, 0);
        if (typed == "<choose>") {
            // The click on the folder button does not return until the chooser has closed. The
            // timer is set beforehand and fires inside the chooser's own event loop, where it can
            // pick the folder and accept.
            QTimer::singleShot(0, [&] {
                auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(chooser);
                QCOMPARE(chooser->objectName(), QStringLiteral("dlgOutputFolder"));
                chooser->setDirectory(QString::fromStdString(folder.path()));
                chooser->selectFile(QStringLiteral("out"));
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object system.
                QMetaObject::invokeMethod(chooser, "accept");
            });
            click(child(dialog, "cmdOutputFolder"));
        } else if (!typed.isEmpty()) {
            text->setFocus();
            // The full path is typed, starting from an empty field in the rows that come here. A
            // bare name would depend on the directory the test runs in.
            QTest::keyClicks(text, QString::fromStdString(folder.file(typed.toStdString())));
        }
        if (beside) click(child(dialog, "optOutputFolder0"));
        click(child(dialog, "cmdOK"));
        if (taken == "<refused>") {
            // A refusal holds back the whole dialog. The format was clicked to 2, but the run
            // state must keep 1 along with its empty folder, so the folder has to be checked
            // before any group is written.
            QCOMPARE(messages.boxes.size(), std::size_t{1});
            QVERIFY2(messages.boxes.front().text.find("is not a folder that exists") != std::string::npos,
                     messages.boxes.front().text.c_str());
            QVERIFY(dialog.isVisible());
            QCOMPARE(run.OutputFolder, std::string());
            QCOMPARE(run.MeshType, 1);
            return;
        }
        QVERIFY(messages.boxes.empty());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(run.OutputFolder, taken == "<out>" ? folder.file("out") : taken.toStdString());
        QCOMPARE(run.MeshType, 2);
    }

    void shownModal() {
        RunState run;
        QWidget owner;
        frmOptions dialog(run, &owner);
        bool modal = false;
        // exec() blocks until the dialog closes, so the clicks are queued beforehand and run
        // inside its event loop. Without the click on OK, exec() would not return.
        QTimer::singleShot(0, [&] {
            // The answer is stored and checked after exec(). A failed check at this point would
            // leave the function before the click that closes the dialog.
            modal = QApplication::activeModalWidget() == &dialog;
            clickTab(dialog, 1);
            click(exportFormat(dialog, 0));
            click(child(dialog, "cmdOK"));
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(modal);
        QCOMPARE(run.MeshType, 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
