/*
 * Lets the user edit the options of a run in four tabbed panels and writes back only what was
 * touched. The constructor builds the controls from the tables below, then Load fills them from
 * the run state and clears the change flags. From then on a control's signals raise its group's
 * flag, and OK and Apply go through takeValues, which copies the flagged groups into the run state
 * and emits applied. A value the controls cannot show exactly therefore survives until its own
 * group is touched. Cancel writes nothing, but does not take back what an earlier Apply wrote.
 */
#include "app/options/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>

#include <cmath>

#include "mesh/rounding.h"
#include "ui/message_seam.h"
#include "ui/place.h"

namespace marlquin {
namespace {

// Measures here are in twips, 1440 to the inch, and become pixels through the ui helpers. The
// width of 6240 is thus four and a third inches.
constexpr double kWidth = 6240, kHeight = 5295;
constexpr double kPanelTop = 480;
// A panel is put away by moving it, not by hiding it: 5685 wide at -20000, it ends at -14315, well
// left of the dialog. Load places the first panel at 240, while a tab selection places one at 210.
constexpr double kFirstPanelLeft = 240, kSelectedPanelLeft = 210, kHiddenPanelLeft = -20000;

// The key is stored as the tab's data; panels are found by the tab's index instead.
struct TabDesign {
    const char* caption;
    const char* key;
    const char* toolTip;
};

// The order is that of picOptions: tab i brings up panel i, so an entry added or moved here needs
// the same change in buildPanels.
constexpr TabDesign kTabs[] = {
    {"&General", "General", "Set General Options"},
    {"&POV Export", "POVExport", "Set Options for POV Export"},
    {"&OBJ Export", "OBJExport", "Set Options for OBJ Export"},
    {"OBJ &Import", "OBJImport", "Set Options for OBJ Import"},
};

// The top is measured inside the button's frame. The default actions are placed 60 above the top
// given here, so 300, 600 and 900 become 240, 540 and 840.
struct ButtonDesign {
    const char* caption;
    double top;
    const char* toolTip;
    bool available = true;  // enabled and visible
};

constexpr const char* kUvPovToolTip = "Requires unofficial uvPOV-Ray 5.2 (or later) or Superpatch POV 3.1e (or later)";

// Indexed by MeshType. The POV-Ray 3.7 button stands where the hidden PCM 3 one would.
constexpr ButtonDesign kExportFormatButtons[frmOptions::kExportFormats] = {
    {"POV TriMap macro mesh", 240, "Requires Brennock's \"TriMap Macro file\" and standard POV-Ray 3.1g or later"},
    {"uvPOV mesh", 480, kUvPovToolTip},
    {"uvPOV mesh2", 720, kUvPovToolTip},
    {"POV PCM 3 mesh", 960, "Requires Brennock's \"PCM Macro file\" and standard POV-Ray 3.1g or later", false},
    {"POV-Ray 3.7 mesh2", 960, "Requires POV-Ray 3.7 or later"},
};

constexpr const char* kUpAxisToolTip = "The model's up axis for the POV-Ray 3.7 scene's camera and the Render Preview";

// Indexed by UpAxis.
constexpr const char* kUpAxisCaptions[] = {"+Y up (figure programs, most 3D suites)", "+Z up (CAD, 3D printing, scans)"};

// Indexed by DefaultAction.
constexpr ButtonDesign kDefaultActions[] = {
    {"Convert OBJ to POV (Single/Batch)", 300, ""},
    {"Import OBJ", 600, ""},
    {"Convert OBJ sequence to POV Animation", 900, ""},
};

// Vertices, normals, UVs: Load and takeValues address the rounding controls by the same three
// indexes, so the order must agree in all three places.
constexpr const char* kRoundCaptions[] = {"Round Vertex co-ordinates to", "Round Normal co-ordinates to",
                                          "Round UV co-ordinates to"};
// The places a box shows while it is not ticked.
constexpr int kSuggestedPlaces = 4;

// Numbers the object names of a control array from 0, as in "chkRound0" to "chkRound2".
QString name(const char* stem, std::size_t index) { return stem + QString::number(index); }

// Frames stand a little below the panel's top, clear of the tabs.
QGroupBox* frame(QWidget* panel, const char* objectName, const char* caption, ui::TwipRect place) {
    // The place is taken by value, so the shift below leaves the caller's numbers alone. The
    // output folder frame, given at 2820 and 900 high, stands at 2880 and ends at 3780, exactly
    // the panel's height; a taller one would be cut off.
    auto* box = new QGroupBox(QString::fromUtf8(caption), panel);
    box->setObjectName(objectName);
    place.top += 60;
    ui::placeInTwips(*box, place);
    return box;
}

// Works for any widget with a constructor from a text and a parent; for a QLineEdit the caption is
// its initial content. The owner becomes the Qt parent, which deletes the widget and from whose
// corner the place is measured.
template <class Widget>
Widget* control(QWidget* owner, const QString& objectName, const char* caption, const ui::TwipRect& place) {
    auto* widget = new Widget(QString::fromUtf8(caption), owner);
    widget->setObjectName(objectName);
    ui::placeInTwips(*widget, place);
    return widget;
}

}  // namespace

// The order matters: the controls must exist before the event filters are installed and before
// Load fills them.
frmOptions::frmOptions(RunState& run, QWidget* parent, DefaultAction action)
    : QDialog(parent), run_(run), action_(action) {
    // CustomizeWindowHint drops the default title bar hints, leaving just the title and the close
    // button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Options"));

    tbsOptions = new QTabBar(this);
    tbsOptions->setObjectName("tbsOptions");
    tbsOptions->setDrawBase(false);
    for (const TabDesign& tab : kTabs) {
        const int index = tbsOptions->addTab(QString::fromUtf8(tab.caption));
        tbsOptions->setTabData(index, QString::fromUtf8(tab.key));
        tbsOptions->setTabToolTip(index, QString::fromUtf8(tab.toolTip));
    }
    // The tab's height follows the font and style, so it is asked for rather than designed; the
    // pane below takes what is left of the strip.
    const int tabHeight = tbsOptions->sizeHint().height();
    const QRect strip(ui::pixelsAcross(*this, 120), ui::pixelsDown(*this, 120), ui::pixelsAcross(*this, 5895),
                      ui::pixelsDown(*this, 4245));
    tbsOptions->setGeometry(strip.left(), strip.top(), strip.width(), tabHeight);
    // Made before the panels because later siblings stack above earlier ones. It overlaps the tabs
    // by one pixel to join them: with tabs 30 high it starts 29 below the strip's top and is 29
    // shorter than the strip, so the bottom edge stays put.
    auto* pane = new QFrame(this);  // the tab strip's body, under the panels
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setGeometry(strip.left(), strip.top() + tabHeight - 1, strip.width(), strip.height() - tabHeight + 1);

    buildPanels();

    auto* cmdOK = control<QPushButton>(this, "cmdOK", "OK", {2490, 4455, 1095, 375});
    auto* cmdCancel = control<QPushButton>(this, "cmdCancel", "Cancel", {3720, 4455, 1095, 375});
    auto* cmdApply = control<QPushButton>(this, "cmdApply", "Apply", {4920, 4455, 1095, 375});
    cmdOK->setDefault(true);  // Enter presses it
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects the dialog too
    connect(cmdApply, &QPushButton::clicked, this, &frmOptions::cmdApplyClick);

    // The dialog sees key presses before its controls do.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // findChildren returns just the widgets that exist at the call, nested ones such as a spin
    // box's line edit included; a control made after this point would keep Ctrl+Tab to itself. The
    // dialog needs the filter too, for keys sent to it directly.
    installEventFilter(this);

    Load();
    connect(tbsOptions, &QTabBar::currentChanged, this, &frmOptions::tbsOptionsClick);
    // currentChanged stays silent when the selected tab is clicked again, so that case is handled
    // here. In a fresh dialog a click on General moves its panel from 240 to 210. A click on
    // another tab fails the test and is left to currentChanged.
    connect(tbsOptions, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index == tbsOptions->currentIndex()) tbsOptionsClick();  // a click on the selected tab
    });
}

// Creates the panels in tab order and connects each group's controls to its change flag. Radio
// buttons exclude one another within their frame, so every group of choices needs a frame of its
// own.
void frmOptions::buildPanels() {
    for (std::size_t i = 0; i < picOptions.size(); ++i) {
        picOptions[i] = new QWidget(this);
        picOptions[i]->setObjectName(name("picOptions", i));
        ui::placeInTwips(*picOptions[i], {kFirstPanelLeft, kPanelTop, 5685, 3780});
    }

    QWidget* general = picOptions[0];
    QGroupBox* fraDefaultAction = frame(general, "fraDefaultAction", "&Default Action", {120, 0, 5445, 1320});
    for (std::size_t i = 0; i < optDefaultAction.size(); ++i) {
        const ButtonDesign& design = kDefaultActions[i];
        auto* button = control<QRadioButton>(fraDefaultAction, name("optDefaultAction", i), design.caption,
                                             {120, design.top - 60, 5205, 255});
        // Only the button being switched on counts; the one it switches off reports false, which
        // leaves the flag as it was.
        connect(button, &QRadioButton::toggled, this, [this](bool on) { DefaultActionChanged |= on; });
        // Clicking a button that is already selected toggles nothing, yet it is a choice by the
        // user, so it raises the flag as well.
        connect(button, &QRadioButton::clicked, this, [this] { DefaultActionChanged = true; });
        optDefaultAction[i] = button;
    }
    buildRounding(frame(general, "fraSample1", "General", {120, 1440, 5445, 1320}));
    buildOutputFolder(general);

    QWidget* povExport = picOptions[1];
    QGroupBox* fraSample2 = frame(povExport, "fraSample2", "&Export Format", {120, 0, 3480, 1335});
    for (std::size_t i = 0; i < optExportFormat.size(); ++i) {
        const ButtonDesign& design = kExportFormatButtons[i];
        auto* button = control<QRadioButton>(fraSample2, name("optExportFormat", i), design.caption,
                                             {120, design.top, 3240, 255});
        button->setToolTip(QString::fromUtf8(design.toolTip));
        // An unavailable button keeps its index, so the numbers after it still match MeshType. A
        // run state holding 3 checks the hidden button: no visible one appears selected, and 3
        // stays in force until the user picks another.
        button->setEnabled(design.available);
        button->setVisible(design.available);
        connect(button, &QRadioButton::toggled, this, [this](bool on) { ExportFormatChanged |= on; });
        connect(button, &QRadioButton::clicked, this, [this] { ExportFormatChanged = true; });
        optExportFormat[i] = button;
    }
    QGroupBox* fraTextures = frame(povExport, "fraTextures", "&Textures", {3720, 0, 1845, 1335});
    chkCopyTextures = control<QCheckBox>(fraTextures, "chkCopyTextures", "Copy images", {120, 300, 1605, 255});
    chkCopyTextures->setToolTip(tr("POV-Ray 3.7: copy every image the model maps beside NAME.inc under plain names, so that "
                                   "the output folder renders anywhere"));
    connect(chkCopyTextures, &QCheckBox::stateChanged, this, [this] { CopyTexturesChanged = true; });
    QGroupBox* fraStatistics = frame(povExport, "fraStatistics", "&Statistics", {120, 1440, 5445, 960});
    // Index 0 is the scene file and 1 the mesh file, as Load and takeValues read them.
    const char* statistics[] = {"Include in scene file", "Include in mesh file"};
    for (std::size_t i = 0; i < chkStatistics.size(); ++i) {
        chkStatistics[i] = control<QCheckBox>(fraStatistics, name("chkStatistics", i), statistics[i],
                                              {120, 300 + 300 * static_cast<double>(i), 5205, 255});
        chkStatistics[i]->setToolTip(tr("Place mesh measurement data in scene file"));
        connect(chkStatistics[i], &QCheckBox::stateChanged, this, [this] { StatisticsChanged = true; });
    }

    QGroupBox* fraUpAxis = frame(povExport, "fraUpAxis", "&Up Axis (POV-Ray 3.7)", {120, 2520, 5445, 960});
    for (std::size_t i = 0; i < optUpAxis.size(); ++i) {
        auto* button = control<QRadioButton>(fraUpAxis, name("optUpAxis", i), kUpAxisCaptions[i],
                                             {120, 300 + 300 * static_cast<double>(i), 5205, 255});
        button->setToolTip(QString::fromUtf8(kUpAxisToolTip));
        connect(button, &QRadioButton::toggled, this, [this](bool on) { UpAxisChanged |= on; });
        connect(button, &QRadioButton::clicked, this, [this] { UpAxisChanged = true; });
        optUpAxis[i] = button;
    }

    // This panel has no controls and no flag, but must exist so that the import panel keeps index
    // 3 like its tab.
    frame(picOptions[2], "fraSample3", "No Options Yet", {120, 0, 5445, 3660});

    QGroupBox* fraSample4 = frame(picOptions[3], "fraSample4", "&Degenerate Vertices", {120, 0, 5445, 720});
    chkOBJDegenerated = control<QCheckBox>(fraSample4, "chkOBJDegenerated", "Remove Degenerate Vertices after Import",
                                           {120, 300, 5205, 255});
    connect(chkOBJDegenerated, &QCheckBox::stateChanged, this, [this] { DegeneratesChanged = true; });

    // Unchecked, a mesh without normals keeps its facets.
    QGroupBox* fraNormals = frame(picOptions[3], "fraNormals", "&Normals (POV-Ray 3.7)", {120, 840, 5445, 720});
    chkSmoothNormals = control<QCheckBox>(fraNormals, "chkSmoothNormals", "Smooth a mesh without normals up to",
                                          {120, 300, 3480, 255});
    spnCrease = new QSpinBox(fraNormals);
    spnCrease->setObjectName("spnCrease");
    ui::placeInTwips(*spnCrease, {3660, 255, 795, 315});
    // Whole degrees only. A fractional crease in the run state is shown rounded, and keeps its
    // fraction unless this group is touched.
    spnCrease->setRange(0, 180);
    control<QLabel>(fraNormals, "lblCreaseDegrees", "degrees", {4530, 300, 795, 255});
    const QString tip = tr("Edges sharper than this many degrees stay sharp (60 unless changed); unchecked, the facets show");
    for (QWidget* widget : {static_cast<QWidget*>(chkSmoothNormals), static_cast<QWidget*>(spnCrease)}) widget->setToolTip(tip);
    connect(chkSmoothNormals, &QCheckBox::stateChanged, this, [this] { NormalsChanged = true; });
    connect(spnCrease, &QSpinBox::valueChanged, this, [this] { NormalsChanged = true; });
}

// Each list of numbers that Convert and Export write, rounded to its own number of places or as
// read; the number can be changed while its box is ticked.
void frmOptions::buildRounding(QWidget* frame) {
    // The rows start at 300, 660 and 1020. The spin box is taller than its tick box and begins 45
    // higher to line up with it; the last one ends at 1290, inside the frame's 1320.
    for (std::size_t i = 0; i < chkRound.size(); ++i) {
        const double top = 300 + 360 * static_cast<double>(i);
        chkRound[i] = control<QCheckBox>(frame, name("chkRound", i), kRoundCaptions[i], {120, top, 3000, 255});
        txtRound[i] = new QSpinBox(frame);
        txtRound[i]->setObjectName(name("txtRound", i));
        ui::placeInTwips(*txtRound[i], {3240, top - 45, 600, 315});
        // The range must be set before Load runs, since setValue clamps to it.
        txtRound[i]->setRange(0, kMostDecimalPlaces);
        txtRound[i]->setToolTip(tr("0 to 15: fewer places, smaller files"));
        control<QLabel>(frame, name("lblDecimal", i), "Decimal places", {3930, top, 1395, 255});
        QSpinBox* places = txtRound[i];
        // Follows changes of the tick only; Load sets the starting state itself.
        connect(chkRound[i], &QCheckBox::toggled, places, &QWidget::setEnabled);
        connect(chkRound[i], &QCheckBox::stateChanged, this, [this] { RoundingChanged = true; });
        connect(places, &QSpinBox::valueChanged, this, [this] { RoundingChanged = true; });
    }
}

// Beside each source, as a conversion writes by default, or in a folder of the user's choice, which
// a read-only source needs.
void frmOptions::buildOutputFolder(QWidget* panel) {
    QGroupBox* fraOutputFolder = frame(panel, "fraOutputFolder", "Output &folder", {120, 2820, 5445, 900});
    const QString tip = QStringLiteral("Where Convert and Export write NAME.inc and NAME.pov");
    fraOutputFolder->setToolTip(tip);
    optOutputFolder[0] = control<QRadioButton>(fraOutputFolder, name("optOutputFolder", 0), "&Beside each source",
                                               {120, 270, 5205, 255});
    optOutputFolder[1] = control<QRadioButton>(fraOutputFolder, name("optOutputFolder", 1), "&In:", {120, 570, 735, 255});
    txtOutputFolder = control<QLineEdit>(fraOutputFolder, "txtOutputFolder", "", {870, 555, 3975, 285});
    auto* cmdOutputFolder = control<QPushButton>(fraOutputFolder, "cmdOutputFolder", "...", {4905, 540, 420, 315});
    cmdOutputFolder->setToolTip(QStringLiteral("Choose the output folder"));
    for (QRadioButton* option : optOutputFolder)
        connect(option, &QRadioButton::clicked, this, [this] { OutputFolderChanged = true; });
    // textEdited comes from the user's typing and not from setText, so filling the field in Load
    // does not select this option. Typing a path implies the choice of "In:".
    connect(txtOutputFolder, &QLineEdit::textEdited, this, [this] {
        optOutputFolder[1]->setChecked(true);
        OutputFolderChanged = true;
    });
    connect(cmdOutputFolder, &QPushButton::clicked, this, &frmOptions::chooseOutputFolder);
}

// Lets the user pick the folder, starting from the one in the field. Cancelling changes nothing.
// As setText and setChecked emit neither textEdited nor clicked, the option and the flag are set
// by hand.
void frmOptions::chooseOutputFolder() {
    QFileDialog chooser(this, QStringLiteral("Output folder"), txtOutputFolder->text());
    chooser.setObjectName(QStringLiteral("dlgOutputFolder"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    txtOutputFolder->setText(QDir::toNativeSeparators(chooser.selectedFiles().front()));
    optOutputFolder[1]->setChecked(true);
    OutputFolderChanged = true;
}

// Sizes and centres the dialog, puts the first panel in view and copies the run state into the
// controls. It relies on the first tab being current, as it is in a newly filled tab bar.
void frmOptions::Load() {
    setFixedSize(ui::pixelsAcross(*this, kWidth), ui::pixelsDown(*this, kHeight));
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen()) {
        // The screen's own corner is added because a second screen need not begin at 0. On a
        // screen 1920 wide starting at 0, a dialog 416 wide goes to (1920 - 416) / 2 = 752.
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    picOptions[0]->move(ui::pixelsAcross(*this, kFirstPanelLeft), ui::pixelsDown(*this, kPanelTop));
    // Out of sight and disabled, so that neither Tab nor an access key reaches a control unseen.
    for (std::size_t i = 1; i < picOptions.size(); ++i) {
        picOptions[i]->move(ui::pixelsAcross(*this, kHiddenPanelLeft), ui::pixelsDown(*this, kPanelTop));
        picOptions[i]->setEnabled(false);
    }
    // A MeshType without a button (below 0 or beyond the last) selects none.
    if (run_.MeshType >= 0 && run_.MeshType < kExportFormats) optExportFormat[run_.MeshType]->setChecked(true);
    optUpAxis[run_.Up == UpAxis::Z ? 1 : 0]->setChecked(true);
    chkOBJDegenerated->setChecked(run_.RemoveDegenerates);
    chkCopyTextures->setChecked(run_.CopyTextures);
    // A negative crease means no smoothing; 0 still counts as on. When it is off, the spin box
    // offers the default crease instead of the negative number.
    chkSmoothNormals->setChecked(run_.SmoothingCrease >= 0);
    spnCrease->setValue(static_cast<int>(std::lround(run_.SmoothingCrease >= 0 ? run_.SmoothingCrease : kDefaultCrease)));
    // An empty folder stands for writing beside each source.
    optOutputFolder[run_.OutputFolder.empty() ? 0 : 1]->setChecked(true);
    txtOutputFolder->setText(QString::fromStdString(run_.OutputFolder));
    optDefaultAction[static_cast<std::size_t>(action_)]->setChecked(true);
    chkStatistics[0]->setChecked(inScene(run_.Statistics));
    chkStatistics[1]->setChecked(inMesh(run_.Statistics));
    // A negative number of places means the numbers are written as read. With 3, -1 and 6, the
    // first and last boxes are ticked and show 3 and 6, while the middle one is unticked, disabled
    // and shows the suggested 4.
    const std::array<int8_t, 3> places{run_.RoundVertices, run_.RoundNormals, run_.RoundUVs};
    for (std::size_t i = 0; i < chkRound.size(); ++i) {
        chkRound[i]->setChecked(places[i] >= 0);
        // Needed besides the toggled connection: clearing a box that is already clear emits no
        // signal, which would leave its spin box enabled.
        txtRound[i]->setEnabled(places[i] >= 0);
        txtRound[i]->setValue(places[i] >= 0 ? places[i] : kSuggestedPlaces);
    }
    // This has to come last. Filling the controls above emits the same signals as a user's change,
    // and a flag left up would make takeValues write a group nobody touched.
    ExportFormatChanged = false;
    DegeneratesChanged = false;
    OutputFolderChanged = false;
    UpAxisChanged = false;
    CopyTexturesChanged = false;
    NormalsChanged = false;
    DefaultActionChanged = false;
    RoundingChanged = false;
    StatisticsChanged = false;
}

// Brings the selected tab's panel into view and puts the others away, disabled. Only the
// horizontal position changes; the height set by buildPanels is kept.
void frmOptions::tbsOptionsClick() {
    const int selected = tbsOptions->currentIndex();
    for (std::size_t i = 0; i < picOptions.size(); ++i) {
        const bool shown = static_cast<int>(i) == selected;
        picOptions[i]->move(ui::pixelsAcross(*this, shown ? kSelectedPanelLeft : kHiddenPanelLeft), picOptions[i]->y());
        picOptions[i]->setEnabled(shown);
    }
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab and nothing else: Ctrl+Shift+Tab arrives as Backtab and does nothing.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            // Wraps from the last tab to the first: (3 + 1) % 4 = 0. Returning true consumes the
            // key, so the focused control does not also act on it.
            tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The values of the groups the user touched go into the run state. An output folder must be one
// that exists, as the command line's -o asks.
bool frmOptions::takeValues() {
    // The folder is checked before anything is written, so a refusal leaves the run state whole.
    // It is checked only if touched: a stored folder that has since vanished does not block
    // changes to other options. With "Beside each source" chosen the text stays empty, which is
    // the value stored for it.
    std::string outputFolder;
    if (OutputFolderChanged && optOutputFolder[1]->isChecked()) {
        const QFileInfo folder(txtOutputFolder->text().trimmed());
        if (txtOutputFolder->text().trimmed().isEmpty() || !folder.isDir()) {
            ui::showMessage(this,
                            "The output folder \"" + txtOutputFolder->text().toStdString() +
                                "\" is not a folder that exists; choose one with the ... button.",
                            Buttons::OK, Icon::Exclamation, kProgramTitle);
            return false;
        }
        // A relative entry is resolved against the current folder now, so a later change of that
        // folder does not move the output. cleanPath then removes doubled separators and ".."
        // steps: "/data/../out//x" becomes "/out/x".
        outputFolder = QDir::cleanPath(folder.absoluteFilePath()).toStdString();
    }
    if (ExportFormatChanged) {
        for (std::size_t i = 0; i < optExportFormat.size(); ++i)
            if (optExportFormat[i]->isChecked()) run_.MeshType = static_cast<int16_t>(i);
    }
    if (UpAxisChanged) run_.Up = optUpAxis[1]->isChecked() ? UpAxis::Z : UpAxis::Y;
    if (DegeneratesChanged) run_.RemoveDegenerates = chkOBJDegenerated->checkState() != Qt::Unchecked;
    if (CopyTexturesChanged) run_.CopyTextures = chkCopyTextures->isChecked();
    // Unticked, the degrees in the spin box are dropped and -1 is stored, so the next dialog
    // offers the default again.
    if (NormalsChanged) run_.SmoothingCrease = chkSmoothNormals->isChecked() ? spnCrease->value() : -1;
    if (OutputFolderChanged) run_.OutputFolder = outputFolder;
    if (DefaultActionChanged)
        for (std::size_t i = 0; i < optDefaultAction.size(); ++i)
            if (optDefaultAction[i]->isChecked()) action_ = static_cast<DefaultAction>(i);
    if (RoundingChanged) {
        // The three are written together, even if one was changed. Ticked at 3, unticked, and
        // ticked at 6 give 3, -1 and 6; the spin box's range keeps the value within int8_t.
        const auto placesOf = [this](std::size_t i) { return static_cast<int8_t>(chkRound[i]->isChecked() ? txtRound[i]->value() : -1); };
        run_.RoundVertices = placesOf(0);
        run_.RoundNormals = placesOf(1);
        run_.RoundUVs = placesOf(2);
    }
    if (StatisticsChanged) run_.Statistics = statisticsPlacesOf(chkStatistics[0]->isChecked(), chkStatistics[1]->isChecked());
    // Emitted after the last write, so a listener finds the complete new values. It is emitted
    // even when no flag was up.
    emit applied();
    return true;
}

// After a refused folder the dialog stays open with the user's entries intact.
void frmOptions::cmdOKClick() {
    if (takeValues()) accept();
}

// As OK, but the dialog stays open; what is taken counts as untouched from here on.
void frmOptions::cmdApplyClick() {
    // A refusal keeps the flags, so the next attempt still writes the pending changes. After
    // success they are cleared; otherwise a later OK would write these groups again, over anything
    // the run state had received in between.
    if (!takeValues()) return;
    ExportFormatChanged = false;
    UpAxisChanged = false;
    DegeneratesChanged = false;
    OutputFolderChanged = false;
    CopyTexturesChanged = false;
    NormalsChanged = false;
    DefaultActionChanged = false;
    RoundingChanged = false;
    StatisticsChanged = false;
}

}  // namespace marlquin
