#include "app/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "about/splash.h"
#include "app/options/options_dialog.h"
#include "app/settings/settings.h"
#include "app/view3d/view_window.h"
#include "ui/message_seam.h"
#include "ui/window_bridge.h"
#include "app/window/drawing_surface.h"
#include "app/window/file_lists.h"
#include "app/window/progress.h"
#include "app/window/render_preview.h"
#include "app/window/result_line.h"
#include "core/batch.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "run/chunk_workers.h"

namespace marlquin::window {

namespace {

// About 30 captions a second at most, which the eye takes for a steady count.
constexpr std::chrono::milliseconds kCaptionInterval(34);

QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Names the widget after its row in the design table and hands the same pointer back, so that the
// call can wrap a new expression in the constructor's initializers.
template <class W>
W* named(W* widget, Control c) {
    widget->setObjectName(qtext(kControls[c].name));
    return widget;
}

// A warning line: highlight text on the highlight colour, in a band behind the text only, so that
// it reads on the window's background and on the progress picture alike.
class WarningLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        // Without this an empty line would still paint a band as wide as its padding over the
        // progress picture.
        if (text().isEmpty()) return;
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int pad = metrics.averageCharWidth() / 2;
        // Half an average character of padding goes on both sides of the text, and the label's own
        // width is the limit: with a pad of 3, a text 200 pixels wide gets a band of 206, or of
        // 180 in a label that is 180 wide.
        const QRect band(0, 0, std::min(width(), metrics.horizontalAdvance(text()) + 2 * pad), height());
        painter.fillRect(band, palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(band.adjusted(pad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

QLabel* makeLabel(Control c, QWidget* parent) {
    const ControlDesign& d = kControls[c];
    QLabel* label = named(d.highlightText ? new WarningLine(qtext(d.caption), parent) : new QLabel(qtext(d.caption), parent), c);
    label->setAlignment((d.align == Align::Centre  ? Qt::AlignHCenter
                         : d.align == Align::Right ? Qt::AlignRight
                                                   : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    if (d.bold || d.small) {
        QFont font = label->font();
        // Takes the table's flag instead of plain true, because small labels come through here too
        // and have to keep the regular weight.
        font.setBold(d.bold);
        font.setPointSizeF(8.25);
        label->setFont(font);
    }
    return label;
}

QPushButton* makeButton(Control c, QWidget* parent) {
    return named(new QPushButton(qtext(kControls[c].caption), parent), c);
}

QScrollBar* makePriorityBar(QWidget* parent) {
    auto* bar = named(new QScrollBar(Qt::Horizontal, parent), hscrlPriority);
    bar->setRange(kPriorityMin, kPriorityMax);
    bar->setPageStep(kPriorityLargeStep);
    // The range has to be set first: a new scroll bar ends at 99 and would cut the start value of
    // 500 down to that. No slot is connected yet, so this value does not reach run_.Priority from
    // here.
    bar->setValue(kPriorityStart);
    bar->setTracking(false);  // the value is taken when it changes, not while the thumb is dragged
    bar->setFocusPolicy(Qt::StrongFocus);  // a click or Tab gives it the arrow keys
    bar->setInvertedControls(false);       // the left arrow key moves the thumb to the left
    return bar;
}

// The caption of the Convert button, which names the default action.
QString buttonCaptionOf(DefaultAction action) {
    switch (action) {
        case DefaultAction::Import: return QStringLiteral("Import");
        case DefaultAction::Animate: return QStringLiteral("Animate");
        case DefaultAction::Convert: break;
    }
    return QStringLiteral("Convert");
}

// What the line beside the button says: the dialect written, or for Import, that nothing is.
std::string_view dialectLineOf(DefaultAction action, int16_t meshType) {
    return action == DefaultAction::Import ? "into the store" : dialectOf(meshType).shortName;
}

QString dialectToolTipOf(DefaultAction action) {
    switch (action) {
        case DefaultAction::Import:
            return QStringLiteral("Import reads the selected file into the store and writes nothing (Tools > Options > General)");
        case DefaultAction::Animate:
            return QStringLiteral("The mesh dialect that Animate writes the frames in (Tools > Options > POV Export)");
        case DefaultAction::Convert: break;
    }
    return QStringLiteral("The mesh dialect that Convert writes (Tools > Options > POV Export)");
}

bool correctsNormals(std::string_view action) {
    return action == kFixNormalReferencesAction || action == kFixNormalsAction;
}

// The actions over the store alone, for which no file need be selected.
bool worksOnTheStore(std::string_view action) { return action == kObeseAction || correctsNormals(action); }

bool startsWithAnyOf(std::string_view text, const std::vector<std::string>& names) {
    return std::ranges::any_of(names, [text](const std::string& name) { return text.starts_with(name); });
}

std::string nothingSelectedFor(std::string_view action) {
    const std::string_view what = action == kImportAction   ? "to import"
                                  : action == kExportAction || action == kExportOBJAction ? "under whose names to export the mesh"
                                                            : "to convert";
    return "Select the .obj files " + std::string(what) +
           " in the file list first: click one, and Shift or Ctrl and a click add more.";
}

}  // namespace

QIcon programIcon() {
    QIcon icon(QStringLiteral(":/marlquin/marlquin.png"));
    // Each size is a picture of its own, so that Qt can choose one near the size asked for instead
    // of scaling a single picture to them all.
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addFile(QStringLiteral(":/marlquin/marlquin-%1.png").arg(size));
    return icon;
}

frmMarlquinmain::frmMarlquinmain(MeshStore& store, RunState& run, QWidget* parent)
    : QMainWindow(parent),
      Drive1(named(new DriveList, window::Drive1)),
      Dir1(named(new FolderList, window::Dir1)),
      File1(named(new FileList(QStringLiteral("*.obj")), window::File1)),
      cmdConvertOBJtoUVPOVmesh(makeButton(window::cmdConvertOBJtoUVPOVmesh, nullptr)),
      cmdCancel(makeButton(window::cmdCancel, nullptr)),
      lblPriority(makeLabel(window::lblPriority, nullptr)),
      hscrlPriority(makePriorityBar(nullptr)),
      lblPriorityGUI(makeLabel(window::lblPriorityGUI, nullptr)),
      lblPriorityConvert(makeLabel(window::lblPriorityConvert, nullptr)),
      lblMissingNormals(makeLabel(window::lblMissingNormals, nullptr)),
      lblDegenerate(makeLabel(window::lblDegenerate, nullptr)),
      lblDialect(makeLabel(window::lblDialect, nullptr)),
      lblResult(new QLabel),
      store_(store),
      run_(run),
      job_{store, run, *this},
      surface_(new DrawingSurface(this, [this] { Form_Resize(); })),
      splash_(new about::AbSplash(this)),
      picProgress_(QStringLiteral(":/marlquin/progress.png")),
      captions_(kCaptionInterval),
      captionSlot_(new QTimer(this)) {
    setObjectName(QStringLiteral("frmMarlquinmain"));
    setWindowTitle(qtext(kProgramTitle));
    setWindowIcon(programIcon());
    setCentralWidget(surface_);
    createStatusBar();
    createControls();
    createShortcuts();
    resize(ui::twipsToPixels(8715, logicalDpiX()), ui::twipsToPixels(7425, logicalDpiY()));
    createMenus();
    createSizeControl();
    createConnections();
    setUpTabOrder();
    Dir1->setPath(QDir::currentPath());  // the file list and the drive follow
    showDialect();
}

void frmMarlquinmain::createStatusBar() {
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(lblResult, 1);
    statusBar()->setSizeGripEnabled(true);
}

// The controls of the layout table on the drawing surface, as the table shows and enables them;
// Convert is the default button.
void frmMarlquinmain::createControls() {
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        QWidget* w = widgetOf(c);
        w->setParent(surface_);
        w->setVisible(kControls[c].visible);
        w->setEnabled(kControls[c].enabled);
    }
    cmdConvertOBJtoUVPOVmesh->setDefault(true);
    cmdConvertOBJtoUVPOVmesh->setAutoDefault(true);
}

void frmMarlquinmain::createShortcuts() {
    // The cancel button: Esc presses it, and its caption's Alt+C still does.
    auto* escape = new QShortcut(Qt::Key_Escape, this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (cmdCancel->isVisible() && cmdCancel->isEnabled()) cmdCancel->click();
        else if (previewing_) cancelRenderPreview();
    });
    // F5 reads the folder again, as a file manager does.
    auto* reread = new QShortcut(Qt::Key_F5, this);
    connect(reread, &QShortcut::activated, this, [this] {
        Dir1->refresh();
        File1->refresh();
    });
}

// The size control Trelliq1 with its stored limits, on the window as its container.
void frmMarlquinmain::createSizeControl() {
    controls::PropertyBag& stored = form_.storedForm["Trelliq1"];
    stored.WriteProperty("WidthMin", kWidthMinPx, 0);
    stored.WriteProperty("HeightMin", kHeightMinPx, 0);
    stored.WriteProperty("HeightMax", heightMaxPixels(), 0);
    form_.screen = screenMetrics();
    form_.addMember("hwnd", [this](controls::MemberArgs) { return std::intptr_t{ui::windowHandle(*this)}; });
    Trelliq1_ = std::make_unique<controls::Trelliq>(form_.siteFor("Trelliq1"));
    Trelliq1_->ReadProperties(form_.storedPropertiesOf("Trelliq1"));
}

void frmMarlquinmain::createConnections() {
    captionSlot_->setSingleShot(true);
    captionSlot_->setTimerType(Qt::PreciseTimer);
    connect(captionSlot_, &QTimer::timeout, this, [this] { sendDueCaption(); });
    connect(Drive1, &DriveList::driveChanged, this, [this](const QString& root) {
        if (Dir1->setPath(Drive1->currentFolderOf(root))) return;
        message("The drive " + root.toStdString() + " cannot be read.", Buttons::OK, Icon::Exclamation, kProgramTitle);
        Drive1->setDriveOf(Dir1->path());
    });
    connect(Dir1, &FolderList::pathChanged, this, [this](const QString& folder) {
        File1->setPath(folder);
        Drive1->setDriveOf(folder);
    });
    connect(File1, &QListWidget::itemClicked, this, [this] { File1_Click(); });
    connect(File1, &QListWidget::currentRowChanged, this, [this] { File1_Click(); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { cmdConvertOBJtoUVPOVmesh->click(); });
    connect(hscrlPriority, &QScrollBar::valueChanged, this,
            [this](int value) { run_.Priority = static_cast<int16_t>(value); });
    connect(cmdConvertOBJtoUVPOVmesh, &QPushButton::clicked, this, [this] { runDefaultAction(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { run_.Cancelled = true; });
    connectMenus();
}

// Tab runs through the lists, then the button that acts on them, then the priority bar.
void frmMarlquinmain::setUpTabOrder() {
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);
    setTabOrder(File1, cmdConvertOBJtoUVPOVmesh);
    setTabOrder(cmdConvertOBJtoUVPOVmesh, cmdCancel);
    setTabOrder(cmdCancel, hscrlPriority);
}

// The preview maker was given this window and a callback that uses its members, so it has to go
// while they still exist.
frmMarlquinmain::~frmMarlquinmain() { preview_.reset(); }

// The folder is opened before the drive is shown, so an unknown root or an unreadable folder
// leaves both lists as they were.
bool frmMarlquinmain::openDrive(const QString& root) {
    if (Drive1->findText(root) < 0 || !Dir1->setPath(Drive1->currentFolderOf(root))) return false;
    Drive1->setCurrentIndex(Drive1->findText(root));
    return true;
}

// Opens the file's folder and then looks for the name among the listed entries. A false can
// therefore leave the lists on the new folder: it stays open when the file is missing there or
// does not match the list's pattern.
bool frmMarlquinmain::showFile(const QString& path) {
    const QFileInfo file(path);
    if (!Dir1->setPath(file.absolutePath())) return false;
    const QList<QListWidgetItem*> found = File1->findItems(file.fileName(), Qt::MatchExactly);
    if (found.isEmpty() || !file.isFile()) return false;
    File1->setCurrentItem(found.front());
    return true;
}

// Why a file named to the program is not shown: it is gone, a folder, unreadable or no .obj file.
void frmMarlquinmain::showFileOrSayWhy(const QString& path) {
    const QFileInfo file(path);
    if (showFile(path) && file.isReadable()) return;
    const std::string named = path.toStdString();
    std::string why;
    if (!file.exists()) why = "The file " + named + " does not exist.";
    else if (file.isDir()) why = named + " is a folder, not an OBJ file.";
    else if (!file.isReadable()) why = "The file " + named + " cannot be read: it is not open to you.";
    else why = named + " is not an .obj file, which the file list shows.";
    std::fprintf(stderr, "marlquin: %s\n", why.c_str());
    message(why, Buttons::OK, Icon::Exclamation, kProgramTitle);
}

// The array is indexed by the Control enum, so its order must be the enum's. A control added there
// and forgotten here shifts the ones behind it, and the last place comes back as a null pointer,
// which the constructor and Form_Resize would both use.
QWidget* frmMarlquinmain::widgetOf(Control c) const {
    const std::array<QWidget*, kControlCount> widgets{
        Drive1,        Dir1,           File1,
        cmdConvertOBJtoUVPOVmesh,      cmdCancel,
        lblPriority,   hscrlPriority,  lblPriorityGUI,
        lblPriorityConvert,            lblMissingNormals,
        lblDegenerate, lblDialect};
    return widgets[c];
}

void frmMarlquinmain::createMenus() {
    auto entry = [this](QMenu* menu, const char* name, const char* caption, bool enabled) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileImportOBJ = entry(mnuFile, "mnuFileImportOBJ", "Import &OBJ", true);
    separator(mnuFile, "mnuFileSeperator0");
    mnuFileExportPOV = entry(mnuFile, "mnuFileExportPOV", "Export to POV", false);
    separator(mnuFile, "mnuFileSeperator1");
    mnuFileConvert2uvPOVmesh = entry(mnuFile, "mnuFileConvert2uvPOVmesh", "&Convert OBJ to uvPOV mesh", true);
    mnuFileAnimationMarlquin =
        entry(mnuFile, "mnuFileAnimationMarlquin", "&Anmiation Convert OBJ to uvPOV mesh", true);
    separator(mnuFile, "mnuFileSeperator10");
    mnuFileExit = entry(mnuFile, "mnuFileExit", "E&xit", true);

    QMenu* mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuToolsCorrectMissingNormalRefs =
        entry(mnuTools, "mnuToolsCorrectMissingNormalRefs", "Correct Missing Normal References", false);
    mnuToolsCorrctMissingNormals = entry(mnuTools, "mnuToolsCorrctMissingNormals", "Correct Missing Normals", false);
    mnuToolsExportObeseFacesToPov =
        entry(mnuTools, "mnuToolsExportObeseFacesToPov", "Export Obese Faces to POV", false);
    mnuToolsExportOBJ = entry(mnuTools, "mnuToolsExportOBJ", "Export to OBJ", false);
    mnuToolsRenderPreview = entry(mnuTools, "mnuToolsRenderPreview", "&Render Preview", false);
    mnuTools3DView = entry(mnuTools, "mnuTools3DView", "3D View", true);
    // Its button stands at the menu bar's end, where it takes no room from the window's controls.
    auto* cmd3DView = new QToolButton(menuBar());
    cmd3DView->setObjectName(QStringLiteral("cmd3DView"));
    cmd3DView->setDefaultAction(mnuTools3DView);
    cmd3DView->setAutoRaise(true);
    cmd3DView->setFocusPolicy(Qt::NoFocus);  // as a tool bar's buttons: Tab runs through the controls
    menuBar()->setCornerWidget(cmd3DView);
    separator(mnuTools, "mnuToolsSeperator0");
    mnuToolsOptions = entry(mnuTools, "mnuToolsOptions", "&Options ...", true);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpAbout = entry(mnuHelp, "mnuHelpAbout", "&About Marlquin ...", true);
}

void frmMarlquinmain::connectMenus() {
    connect(mnuFileImportOBJ, &QAction::triggered, this, [this] { runAction(kImportAction); });
    connect(mnuFileExportPOV, &QAction::triggered, this, [this] { runAction(kExportAction); });
    connect(mnuFileConvert2uvPOVmesh, &QAction::triggered, this, [this] { runAction(kConvertAction); });
    connect(mnuFileAnimationMarlquin, &QAction::triggered, this, [this] { mnuFileAnimationMarlquin_Click(); });
    connect(mnuToolsExportObeseFacesToPov, &QAction::triggered, this, [this] { runAction(kObeseAction); });
    connect(mnuToolsCorrectMissingNormalRefs, &QAction::triggered, this, [this] { runAction(kFixNormalReferencesAction); });
    connect(mnuToolsCorrctMissingNormals, &QAction::triggered, this, [this] { runAction(kFixNormalsAction); });
    connect(mnuToolsExportOBJ, &QAction::triggered, this, [this] { runAction(kExportOBJAction); });
    connect(mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });
    connect(mnuToolsRenderPreview, &QAction::triggered, this, [this] { renderSelectedPreview(); });
    connect(mnuTools3DView, &QAction::triggered, this, [this] { open3DView(); });
    connect(mnuToolsOptions, &QAction::triggered, this, [this] { mnuToolsOptions_Click(); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { splash_->ShowAbout(this); });
}

// Load: the Cancel button in the Convert button's place, the size control hooked, the window at
// the control's smallest size and centred on the screen, laid out, the warning lines empty.
void frmMarlquinmain::Form_Load() {
    StandaloneRun = RunningStandalone();
    if (StandaloneRun) hookSizeControl();
    // The size control's limits are outer sizes, so the frame is subtracted before resize(), which
    // takes the size without it.
    const QSize outer(ui::twipsToPixels(Trelliq1_->WidthMin(), logicalDpiX()),
                      ui::twipsToPixels(Trelliq1_->HeightMin(), logicalDpiY()));
    loadSize_ = outer;
    frame_ = frameGeometry().size() - geometry().size();
    resize(outer - frame_);
    if (const QScreen* screen = this->screen()) {
        // The screen's origin is added because a second screen need not begin at 0: on one that
        // starts at 1920 and is 1920 wide, a window of 326 goes to 1920 + (1920 - 326) / 2 = 2717.
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
    // Called outright, since resize() to a size the window already has would bring no resize event
    // and so no layout.
    Form_Resize();
    lblMissingNormals->setText(QString());
    lblDegenerate->setText(QString());
}

namespace {

// The top left corner for a window rectangle: where it is when a screen shows enough of it to take
// it by its title bar, else inside the available area of the screen nearest to it.
QPoint onAScreen(const QRect& outer) {
    constexpr int kGrip = 40;  // pixels of the title bar that must be seen
    const QRect titleBar(outer.topLeft(), QSize(outer.width(), std::min(outer.height(), kGrip)));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry().intersected(titleBar);
        if (seen.width() >= std::min(kGrip, outer.width()) && seen.height() >= std::min(kGrip / 2, outer.height()))
            return outer.topLeft();
    }
    const QScreen* nearest = QGuiApplication::screenAt(outer.center());
    if (nearest == nullptr) nearest = QGuiApplication::primaryScreen();
    if (nearest == nullptr) return outer.topLeft();
    const QRect area = nearest->availableGeometry();
    return {std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
            std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()))};
}

}  // namespace

// A size control that cannot hook the window says why; the window goes on without its limits.
void frmMarlquinmain::hookSizeControl() {
    // Measured again, because the window may have come up on another screen, with another dpi,
    // than the one the constructor measured.
    form_.screen = screenMetrics();
    try {
        Trelliq1_->Hook(ui::windowHandle(*this));
    } catch (const controls::ControlError& e) {
        message(e.description(), Buttons::OK, Icon::Exclamation, kProgramTitle);
    }
}

// Maximised, the window fills the screen's height but for its panels.
int frmMarlquinmain::heightMaxPixels() const {
    const QScreen* shown = screen();
    return shown != nullptr ? shown->availableGeometry().height() : kHeightMinPx;
}

// The screen as the size control measures it: twips per pixel from the logical dpi.
controls::ScreenMetrics frmMarlquinmain::screenMetrics() const {
    controls::ScreenMetrics metrics;
    // At 96 dpi, 1440 / 96 gives 15 twips per pixel, so a screen 1920 pixels wide measures 28800
    // twips.
    metrics.twipsPerPixelX = static_cast<float>(ui::kTwipsPerInch / logicalDpiX());
    metrics.twipsPerPixelY = static_cast<float>(ui::kTwipsPerInch / logicalDpiY());
    if (const QScreen* shown = screen()) {
        metrics.widthTwips = shown->geometry().width() * double(metrics.twipsPerPixelX);
        metrics.heightTwips = shown->geometry().height() * double(metrics.twipsPerPixelY);
    }
    return metrics;
}

// The window manager may make its frame known only after the window is shown. Until then the
// window keeps the outer size Load gave it: the size control's limits follow the frame through
// the window bridge, and this keeps the size itself.
// A stored place and size are given again then: before, the window manager knew neither where the
// frame goes nor the size asked for.
void frmMarlquinmain::keepLoadSizeAsTheFrameBecomesKnown() {
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame == frame_) return;
    const bool atLoadSize = size() == loadSize_ - frame_;
    frame_ = frame;
    if (windowState() & Qt::WindowMaximized) return;  // the window manager sizes it
    if (storedPlace_) {
        resize(storedPlace_->size());
        move(onAScreen(QRect(storedPlace_->topLeft(), size() + frame_)));
        return;
    }
    if (atLoadSize) resize(loadSize_ - frame_);
}

// The window manager's frame is known by the first paint after mapping at the latest.
bool frmMarlquinmain::event(QEvent* event) {
    const QEvent::Type type = event->type();
    // Before the first showing there is neither a load size nor a frame to compare with, hence the
    // test of loaded_. The event itself still goes on to the base class.
    if (loaded_ && (type == QEvent::Move || type == QEvent::Paint || type == QEvent::WindowActivate))
        keepLoadSizeAsTheFrameBecomesKnown();
    return QMainWindow::event(event);
}

void frmMarlquinmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Loads on the first showing and not when the window is hidden and shown again. The flag is
    // set before the call, so that events served by a message box inside Form_Load cannot start it
    // a second time.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

// Convert is the default button: Enter and the keypad's Enter press it wherever the focus is,
// unless the control with the focus takes the key itself (the folder list opening a folder).
void frmMarlquinmain::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries the keypad modifier, which is masked out here; with Shift, Ctrl
    // or Alt the key goes on to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (cmdConvertOBJtoUVPOVmesh->isVisible() && cmdConvertOBJtoUVPOVmesh->isEnabled())
            cmdConvertOBJtoUVPOVmesh->click();
        // Accepted even when Convert is hidden or disabled, so Enter during a run ends here
        // without effect.
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void frmMarlquinmain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Form_Resize returns early for a minimized window, so the layout is made up for when the
    // window comes back.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) Form_Resize();
}

double frmMarlquinmain::clientWidthTwips() const { return ui::pixelsToTwips(surface_->width(), logicalDpiX()); }
double frmMarlquinmain::clientHeightTwips() const { return ui::pixelsToTwips(surface_->height(), logicalDpiY()); }
const QImage& frmMarlquinmain::drawing() const { return surface_->image(); }

void frmMarlquinmain::Form_Resize() {
    if (isMinimized()) return;
    placeControls();
    clearDrawing();
    FormWidthPx = static_cast<float>(surface_->width());
    FormHeightPx = static_cast<float>(surface_->height());
    PictureWidthPx = static_cast<float>(picProgress_.width());
    PictureHeightPx = static_cast<float>(picProgress_.height());
}

void frmMarlquinmain::placeControls() {
    ControlRects rects = layOut(clientWidthTwips(), clientHeightTwips());
    keepListsAboveWarnings(rects, !lblMissingNormals->isHidden(), !lblDegenerate->isHidden());
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const ui::TwipRect& r = rects[i];
        widgetOf(static_cast<Control>(i))
            ->setGeometry(ui::twipsToPixels(r.left, dpiX), ui::twipsToPixels(r.top, dpiY),
                          ui::twipsToPixels(r.width, dpiX), ui::twipsToPixels(r.height, dpiY));
    }
}

// Unload saves the settings, unless the program is being left through Exit or during a run.
void frmMarlquinmain::Form_Unload() {
    if (!run_.ExitRequested) writeSettings();
}

// ---- The settings file -----------------------------------------------------------------------

void frmMarlquinmain::readSettings(const std::string& file) {
    const WindowSettings stored = ReadSettings(file);
    run_.conversion() = stored.conversion();  // the output folder is looked at when a run starts
    setDefaultAction(stored.Action);

    // A drive or folder that is not stored, or no longer exists, is not taken: the lists keep
    // what they show.
    openDrive(QString::fromStdString(stored.SourceDrive));
    Dir1->setPath(QString::fromStdString(stored.SourceFolder));
    placeAsStored(stored);

    run_.Priority = 500;
    if (stored.Priority) {
        run_.Priority = *stored.Priority;
        hscrlPriority->setValue(run_.Priority);
    }
}

void frmMarlquinmain::writeSettings() {
    if (!settingsFile.empty()) WriteSettings(*this, settingsFile, settingsValues());
}

void frmMarlquinmain::writeOptionSettings() {
    if (!settingsFile.empty()) WriteOptionSettings(*this, settingsFile, settingsValues());
}

// OK and Apply: what they take is kept at once, also when the program is left through Exit.
void frmMarlquinmain::mnuToolsOptions_Click() {
    frmOptions options(run_, this, defaultAction_);
    connect(&options, &frmOptions::applied, this, [this, &options] {
        setDefaultAction(options.defaultAction());
        writeOptionSettings();
    });
    options.exec();
}

WindowSettings frmMarlquinmain::settingsValues() const {
    WindowSettings values;
    values.conversion() = run_.conversion();
    values.SourceDrive = Drive1->drive().toStdString();
    values.SourceFolder = Dir1->path().toStdString();
    values.Priority = static_cast<int16_t>(hscrlPriority->value());
    values.Action = defaultAction_;
    // Maximised, the window keeps the place it comes back to.
    const bool maximized = isMaximized();
    const QRect client = maximized ? normalGeometry() : geometry();
    const QPoint place = maximized ? normalGeometry().topLeft() - (geometry().topLeft() - frameGeometry().topLeft())
                                   : frameGeometry().topLeft();
    const auto twipsAcross = [this](int px) { return static_cast<int32_t>(std::lround(ui::pixelsToTwips(px, logicalDpiX()))); };
    const auto twipsDown = [this](int px) { return static_cast<int32_t>(std::lround(ui::pixelsToTwips(px, logicalDpiY()))); };
    values.WindowLeft = twipsAcross(place.x());
    values.WindowTop = twipsDown(place.y());
    values.WindowWidth = twipsAcross(client.width());
    values.WindowHeight = twipsDown(client.height());
    values.WindowMaximized = maximized;
    return values;
}

// The place and size the window had when it was last closed; a place that no screen shows any
// more (a screen taken away) is moved onto the screen that shows most of it, or the primary one.
void frmMarlquinmain::placeAsStored(const WindowSettings& stored) {
    if (!stored.WindowLeft || !stored.WindowTop || !stored.WindowWidth || !stored.WindowHeight) return;
    const QSize client(ui::twipsToPixels(*stored.WindowWidth, logicalDpiX()), ui::twipsToPixels(*stored.WindowHeight, logicalDpiY()));
    QRect outer(QPoint(ui::twipsToPixels(*stored.WindowLeft, logicalDpiX()), ui::twipsToPixels(*stored.WindowTop, logicalDpiY())),
                client + frame_);
    loadSize_ = QSize();  // Load's size no longer counts
    resize(client);
    outer.setSize(size() + frame_);  // as the size control let it be
    move(onAScreen(outer));
    if (stored.WindowMaximized) {
        showMaximized();
        return;
    }
    storedPlace_ = QRect(outer.topLeft(), size());
}

// ---- The run --------------------------------------------------------------------------------

void frmMarlquinmain::runAction(std::string_view action) {
    if (run_.Busy) return;  // no second run while one is going on
    if (previewing_) {
        beep();
        return;
    }
    if (!worksOnTheStore(action) && selectedEntries().empty()) {
        message(nothingSelectedFor(action), Buttons::OK, Icon::Exclamation, kProgramTitle);
        return;
    }
    if (const std::optional<std::string> refusal = refusalOf(action)) {
        beep();
        message(*refusal, Buttons::OK, Icon::Exclamation, kProgramTitle);
        return;
    }
    run_.CurrentAction = action;
    Execute_Procedure();
}

void frmMarlquinmain::runDefaultAction() {
    switch (defaultAction_) {
        case DefaultAction::Convert: return runAction(kConvertAction);
        case DefaultAction::Import: return runAction(kImportAction);
        case DefaultAction::Animate: return mnuFileAnimationMarlquin_Click();
    }
}

// A folder named in the options must be there to be written into.
std::optional<std::string> frmMarlquinmain::outputFolderRefusal() const {
    const std::string& folder = run_.OutputFolder;
    if (folder.empty() || platform::pathKind(folder) == platform::PathKind::Folder) return std::nullopt;
    return "The output folder " + folder + " is not a folder that exists; choose another in Tools > Options.";
}

// What writes must have a folder to write into, and two entries must not write the same files.
std::optional<std::string> frmMarlquinmain::refusalOf(std::string_view action) const {
    if (action == kImportAction || correctsNormals(action)) return std::nullopt;
    if (std::optional<std::string> refusal = outputFolderRefusal()) return refusal;
    if (action == kObeseAction) return std::nullopt;
    const std::vector<Entry> entries = selectedEntries();
    std::vector<std::string> names;
    for (const Entry& entry : entries) names.push_back(platform::fileNamePartOfText(entry.SourcePath));
    return clashAmong(entries, names);
}

// No current entry: nothing is read or written, even when entries are selected.
std::vector<Entry> frmMarlquinmain::selectedEntries() const {
    std::vector<Entry> entries;
    if (File1->currentRow() < 0) return entries;
    const std::string folder = Dir1->path().toStdString();
    // Walks the rows from top to bottom, so the entries are converted in the order of the list and
    // not in the order they were clicked.
    for (int i = 0; i < File1->count(); ++i) {
        if (!File1->item(i)->isSelected()) continue;
        std::string source = sourcePathIn(folder, File1->item(i)->text().toStdString());
        std::string base = outputBaseIn(run_.OutputFolder, source);
        // The base is derived from the source above, before the source is moved out.
        entries.push_back({std::move(source), std::move(base)});
    }
    return entries;
}

// The selected files as the frames of one animation, in the options' dialect, in the options'
// output folder when one is named (as animate -o puts it), else beside them.
void frmMarlquinmain::mnuFileAnimationMarlquin_Click() {
    if (run_.Busy) return;
    if (previewing_) {
        beep();
        return;
    }
    std::vector<std::string> names;
    for (const Entry& entry : selectedEntries()) names.push_back(platform::FileNamePart(entry.SourcePath));
    FrameOrder order = orderFrames(names);
    if (!order.problem.empty()) {
        if (!startsWithAnyOf(order.problem, names))  // a file's name stays as it is written
            order.problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(order.problem[0])));
        message(order.problem + ".\n\n" + std::string(kWhatASequenceNeeds), Buttons::OK, Icon::Exclamation, kProgramTitle);
        return;
    }
    if (const std::optional<std::string> refusal = outputFolderRefusal()) {
        beep();
        message(*refusal, Buttons::OK, Icon::Exclamation, kProgramTitle);
        return;
    }
    const std::string folder = Dir1->path().toStdString();
    for (Frame& frame : order.frames) frame.source = sourcePathIn(folder, frame.source);
    std::string name = sequenceNameOf(order.frames);
    const Animation animation(run_.OutputFolder.empty() ? folder : run_.OutputFolder, std::move(name), std::move(order.frames));
    const RunOutcome outcome = Animate(job_, animation, {.jobs = std::max(1u, threadsFor(0) / 2)});
    if (run_.ExitRequested) {
        unload();
        return;
    }
    if (outcome != RunOutcome::Done) return;
    const std::string ini = platform::fileNamePartOfText(animation.iniPath());
    lblResult->setText(QString::fromStdString(
        writtenLine({{platform::fileNamePartOfText(animation.scenePath()), ini, animation.framesFolderName()}},
                    folderShown(animation.folder(), QDir::homePath().toStdString())) +
        ": render it with povray " + ini + " in that folder"));
}

void frmMarlquinmain::Execute_Procedure() {
    const std::vector<Entry> entries = selectedEntries();
    const std::string_view action = run_.CurrentAction;  // the writers name their own work in it
    const bool overEach = !worksOnTheStore(action) && entries.size() > 1;
    std::vector<RunOutcome> outcomes;
    if (overEach) outcomes = runOverEach(entries);
    else outcomes.assign(std::max<std::size_t>(entries.size(), 1), marlquin::Execute_Procedure(job_, entries));
    if (run_.ExitRequested) {
        unload();
        return;
    }
    showResult(action, entries, outcomes);
}

// What the run wrote and where, or what it read.
void frmMarlquinmain::showResult(std::string_view action, const std::vector<Entry>& entries,
                                 const std::vector<RunOutcome>& outcomes) {
    const std::string home = QDir::homePath().toStdString();
    std::string line;
    if (action == kObeseAction) {
        if (outcomes.front() == RunOutcome::Done) {
            const std::string scene = ObeseScenePath(obeseBaseOf(run_));
            line = writtenLine({{platform::fileNamePartOfText(scene)}}, folderShown(platform::folderPartOfText(scene), home));
        }
    } else if (correctsNormals(action)) {
        if (outcomes.front() == RunOutcome::Done)
            line = std::to_string(run_.CornersGivenNormals) + " corners given normals; Export to POV writes them in every "
                   "dialect";
    } else if (action == kExportOBJAction) {
        std::vector<std::vector<std::string>> written;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (outcomes[i] == RunOutcome::Done) written.push_back({platform::fileNamePartOfText(objTargetOf(entries[i].OutputBase))});
        if (!written.empty())
            line = writtenLine(written, folderShown(platform::folderPartOfText(entries.front().OutputBase), home));
    } else if (action == kImportAction) {
        if (outcomes.back() == RunOutcome::Done && !entries.empty())
            line = platform::fileNamePartOfText(entries.back().SourcePath) + " imported: " +
                   std::to_string(store_.FaceCount()) + " faces, ready for Export and Render Preview";
    } else {
        const Dialect& dialect = dialectOf(run_.MeshType);
        const bool withInclude = (action == kExportAction ? dialect.exportWriter : dialect.convertWriter) != nullptr;
        std::vector<std::vector<std::string>> written;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (outcomes[i] != RunOutcome::Done) continue;
            const std::string& base = entries[i].OutputBase;
            std::vector<std::string> files;
            if (withInclude) files.push_back(platform::fileNamePartOfText(MeshIncludePath(base)));
            files.push_back(platform::fileNamePartOfText(ScenePath(base)));
            written.push_back(std::move(files));
        }
        if (!written.empty())
            line = writtenLine(written, folderShown(platform::folderPartOfText(entries.front().OutputBase), home));
    }
    lblResult->setText(QString::fromStdString(line));
}

// A run of several entries goes on past a failing one and keeps the reader's warnings of each
// file; one box at the end sums up what failed and what warned, with the reports in its details.
std::vector<RunOutcome> frmMarlquinmain::runOverEach(const std::vector<Entry>& entries) {
    batchWarnings_.emplace(entries.size());
    batchEntry_ = 0;
    std::vector<EntryResult> results;
    marlquin::Execute_Procedure(job_, entries, results);
    const std::vector<std::vector<std::string>> warnings = std::move(*batchWarnings_);
    batchWarnings_.reset();
    std::vector<RunOutcome> outcomes;
    for (const EntryResult& result : results) outcomes.push_back(result.outcome);
    if (run_.ExitRequested) return outcomes;

    std::vector<std::string> names;
    for (const Entry& entry : entries) names.push_back(platform::fileNamePartOfText(entry.SourcePath));
    if (const std::optional<BatchBox> box = batchBoxOf(run_.CurrentAction, names, results, warnings))
        ui::showMessageWithDetails(this, box->summary, box->details, Buttons::OK, box->failed ? Icon::Exclamation : Icon::None,
                                   kProgramTitle);
    return outcomes;
}

// Has to come before the entry's first warning, since warning() files each line under this index.
void frmMarlquinmain::entryStarted(std::size_t index) { batchEntry_ = index; }

void frmMarlquinmain::reportError(const ErrorReport& report) {
    message(report.text, Buttons::OK, Icon::Critical, kProgramTitle);
}

void frmMarlquinmain::warning(std::string_view text, Place place) {
    if (!batchWarnings_) {
        message(text, Buttons::OK, Icon::Exclamation, kProgramTitle);
        return;
    }
    std::string line;
    if (place.line > 0) line = platform::fileNamePartOfText(place.file) + ":" + std::to_string(place.line) + ": ";
    (*batchWarnings_)[batchEntry_].push_back(line.append(text));
}

void frmMarlquinmain::busyChanged(BusyStep step) {
    switch (step) {
        case BusyStep::Busy: return showBusy();
        case BusyStep::IdlePointer:
            running_ = false;
            unsetCursor();
            return;
        case BusyStep::IdleControls: return showIdleControls();
        case BusyStep::IdleWindow: return showIdleWindow();
    }
}

// A run: the lists hidden, Cancel in Convert's place, what would start another run disabled.
void frmMarlquinmain::showBusy() {
    running_ = true;
    setCursor(Qt::WaitCursor);
    Drive1->hide();
    Dir1->hide();
    File1->hide();
    cmdConvertOBJtoUVPOVmesh->setEnabled(false);
    mnuFileConvert2uvPOVmesh->setEnabled(false);
    mnuFileAnimationMarlquin->setEnabled(false);
    cmdCancel->setEnabled(true);
    cmdCancel->show();
    cmdConvertOBJtoUVPOVmesh->hide();
    mnuFileExportPOV->setEnabled(false);
    mnuToolsRenderPreview->setEnabled(false);
    lblMissingNormals->setText(QString());
    lblDegenerate->setText(QString());
    showWarningLines();
    lblResult->clear();
}

void frmMarlquinmain::showIdleControls() {
    cmdConvertOBJtoUVPOVmesh->setEnabled(true);
    mnuFileConvert2uvPOVmesh->setEnabled(true);
    mnuFileAnimationMarlquin->setEnabled(true);
    cmdCancel->setEnabled(false);
    cmdCancel->hide();
    cmdConvertOBJtoUVPOVmesh->show();
}

void frmMarlquinmain::showIdleWindow() {
    Drive1->show();
    Dir1->show();
    File1->show();
    // What needs a mesh follows the store: an Import of a file without faces takes it away.
    const bool meshStored = store_.FaceCount() > 0;
    mnuToolsExportObeseFacesToPov->setEnabled(meshStored);
    mnuToolsCorrectMissingNormalRefs->setEnabled(meshStored);
    mnuToolsCorrctMissingNormals->setEnabled(meshStored);
    mnuToolsExportOBJ->setEnabled(meshStored);
    mnuFileExportPOV->setEnabled(meshStored);
    mnuToolsRenderPreview->setEnabled(renderPreviewPossible());
    if (view3D_ && (run_.CurrentAction == kImportAction || run_.CurrentAction == kConvertAction || correctsNormals(run_.CurrentAction)))
        view3D_->showStore();
    // The warning lines stay, with the run's last counts, until the next run starts.
    showWarningCounts();
    File1->setFocus(Qt::OtherFocusReason);  // the list the next run starts from, its entry current
}

void frmMarlquinmain::showWarningCounts() {
    // The count starts again at 0 with every file of a run, and so does its line.
    lblDegenerate->setText(run_.DegenerateCount != 0 ? QString::fromStdString(degenerateWarning(run_.DegenerateCount))
                                                     : QString());
    if (run_.MissingNormalCount != 0)
        lblMissingNormals->setText(QString::fromStdString(missingNormalsWarning(run_.MissingNormalCount)));
    showWarningLines();
}

// A warning line is shown only while it says something, and the lists end above it, so that an
// empty line never takes the clicks meant for the rows under it.
void frmMarlquinmain::showWarningLines() {
    bool changed = false;
    for (QLabel* line : {lblMissingNormals, lblDegenerate}) {
        const bool shown = !line->text().isEmpty();
        if (line->isVisibleTo(this) == shown) continue;
        line->setVisible(shown);
        changed = true;
    }
    if (changed) placeControls();
}

void frmMarlquinmain::ProgressFile(int32_t lngDone, int32_t lngOf) {
    // Keeps the progress from falling back behind what the workers have already shown: with 300
    // recorded for this title and total, a report of 120 is drawn as 300. Another title or total
    // belongs to another piece of work and drops the record.
    if (workersAhead_ && workersAhead_->of == lngOf && workersAhead_->title == run_.AppTitle)
        lngDone = std::max(lngDone, workersAhead_->done);
    else
        workersAhead_.reset();
    const ProgressRows rows = progressRows(lngDone, lngOf, FormHeightPx, PictureHeightPx);
    std::string caption = progressCaption(rows.percent, run_.AppTitle);
    // Many calls end in the same percentage, so an unchanged caption is stopped here, before it
    // reaches the pacing.
    if (caption != LastCaption) {
        LastCaption = caption;
        showCaption(std::move(caption));
    }
    showWarningCounts();
    if (rows.row != LastRow) {
        // The band reaches from its row down to the bottom edge. A smaller row makes it grow
        // upwards over what is drawn already; a larger one makes it shrink, as when the next file
        // starts, and the old picture has to be wiped first.
        if (rows.row > LastRow) clearDrawing();
        // A band of one pixel or less is left out: with a height of 250, row 248 is drawn and row
        // 249 is not.
        if (static_cast<float>(rows.row) < FormHeightPx - 1)
            surface_->drawBand(picProgress_, QRectF(0, rows.row, FormWidthPx, FormHeightPx - static_cast<float>(rows.row)),
                               QRectF(0, 0, PictureWidthPx, PictureHeightPx - static_cast<float>(rows.pictureRow)));
        LastRow = rows.row;
    }
    // Comes last, when the caption and the row are up to date, because handlers run inside this
    // call and may lay out or clear the surface themselves.
    serveEvents();
}

Answer frmMarlquinmain::message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) {
    return ui::showMessage(this, text, buttons, icon, title);
}

void frmMarlquinmain::beep() { ui::beep(); }

void frmMarlquinmain::setCaption(std::string_view caption) { showCaption(std::string(caption)); }

void frmMarlquinmain::showCaption(std::string caption) {
    const auto now = CaptionPacer::Clock::now();
    // Outside a run the caption is shown at once. The timer is stopped first, or a caption still
    // waiting from the run would replace this newer one a moment later.
    if (!running_) {
        captionSlot_->stop();
        setWindowTitle(QString::fromStdString(caption));
        captions_.sentDirectly(std::move(caption), now);
        return;
    }
    // The pacer hands the caption back when it may go out now; otherwise the timer below sees to
    // it that a waiting one is still sent.
    if (const std::optional<std::string> send = captions_.offer(std::move(caption), now))
        setWindowTitle(QString::fromStdString(*send));
    // A timer that is already running is left alone, since sendDueCaption arms the next one
    // itself.
    if (!captionSlot_->isActive()) armCaptionSlot(now);
}

void frmMarlquinmain::sendDueCaption() {
    const auto now = CaptionPacer::Clock::now();
    if (const std::optional<std::string> send = captions_.takeDue(now)) setWindowTitle(QString::fromStdString(*send));
    // Also armed when nothing was sent, in case the timer came a little early. Once no caption is
    // waiting, due() is empty and the chain ends.
    armCaptionSlot(now);
}

void frmMarlquinmain::armCaptionSlot(CaptionPacer::Clock::time_point now) {
    const std::optional<CaptionPacer::Clock::time_point> due = captions_.due();
    if (!due) return;
    // Rounds up to whole milliseconds, so that the timer does not fire before the caption is due:
    // 33.2 becomes 34. A moment already past gives a negative number, which is raised to 1.
    captionSlot_->start(std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(*due - now)));
}

void frmMarlquinmain::clearDrawing() { surface_->clear(); }

// A run calls this thousands of times a second, and one serving of the event loop costs about as
// much as reading a few hundred lines; so pending events are served at most every few
// milliseconds, which nobody can tell from every call, and Cancel and the close command are
// still seen at once.
void frmMarlquinmain::serveEvents() {
    constexpr auto kLeastInterval = std::chrono::milliseconds(5);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastServed_ < kLeastInterval) return;
    // Handlers run in here, in the middle of the run: a press of Cancel, a close or a resize takes
    // effect before this call returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The clock is read again, so that the interval counts from the end of the serving. Counted
    // from its start, a slow handler would use the interval up, and the next call would serve
    // events again at once.
    lastServed_ = std::chrono::steady_clock::now();
}

// Notes the highest count the workers have reported, then draws it. A record for another title or
// total is started again at 0, so the maximum of one piece of work does not leak into the next.
void frmMarlquinmain::progressWhileWorking(int32_t lngDone, int32_t lngOf) {
    if (!workersAhead_ || workersAhead_->of != lngOf || workersAhead_->title != run_.AppTitle)
        workersAhead_ = WorkersAhead{run_.AppTitle, lngOf, 0};
    // Reports can come out of order: 500 followed by 450 leaves 500, and ProgressFile raises the
    // 450 it is given to the same value.
    workersAhead_->done = std::max(workersAhead_->done, lngDone);
    ProgressFile(lngDone, lngOf);
}

void frmMarlquinmain::File1_Click() {
    if (File1->fileName().isEmpty()) return;
    cmdConvertOBJtoUVPOVmesh->setEnabled(true);
    mnuFileConvert2uvPOVmesh->setEnabled(true);
    if (!run_.Busy && !previewing_) mnuToolsRenderPreview->setEnabled(true);
}

void frmMarlquinmain::showDialect() {
    cmdConvertOBJtoUVPOVmesh->setText(buttonCaptionOf(defaultAction_));
    lblDialect->setText(qtext(dialectLineOf(defaultAction_, run_.MeshType)));
    lblDialect->setToolTip(dialectToolTipOf(defaultAction_));
}

void frmMarlquinmain::setDefaultAction(DefaultAction action) {
    defaultAction_ = action;
    showDialect();
}

// ---- Leaving the program ---------------------------------------------------------------------

bool frmMarlquinmain::askToCancel() {
    return message("Do you want to Canel the current conversion?", Buttons::YesNo, Icon::Question, "Cancel to Exit") ==
           Answer::Yes;
}

// A close while a run is going on only asks the run to stop and hides the window; the run's end
// unloads it, so the run never works on a window that is gone.
void frmMarlquinmain::closeEvent(QCloseEvent* event) {
    if (run_.Busy) {
        // True for a close that comes from the window system, such as the title bar's button; the
        // question is not asked when the program calls close() itself.
        const bool byUser = event->spontaneous();
        if (byUser && !askToCancel()) {
            event->ignore();
            return;
        }
        // Both flags are needed: Cancelled stops the run, and ExitRequested tells the code behind
        // the run to unload the window and Form_Unload to save nothing.
        run_.Cancelled = true;
        run_.ExitRequested = true;
        hide();
        event->ignore();
        return;
    }
    Form_Unload();
    // Guards against a second close, since unload() can be reached from the end of a run as well
    // as from the Exit entry.
    unloaded_ = true;
    event->accept();
    emit windowUnloaded();
}

void frmMarlquinmain::mnuFileExit_Click() {
    // With no run going on, the flag is set without a question, and the last line of this method
    // unloads at once. During a run a No changes nothing, and a Yes stops the run, whose end then
    // does the unloading.
    if (!run_.Busy) {
        run_.ExitRequested = true;
        hide();
    } else if (askToCancel()) {
        run_.Cancelled = true;
        serveEvents();
        run_.ExitRequested = true;
        hide();
    }
    if (run_.ExitRequested && !run_.Busy) unload();
}

void frmMarlquinmain::unload() {
    // Leads back into closeEvent, where Busy is false by now, so that the close is accepted and
    // windowUnloaded goes out.
    if (!unloaded_) close();
}

}  // namespace marlquin::window
