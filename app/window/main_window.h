#pragma once
// The main window: drive, folder and file lists, the Convert and Cancel buttons, the priority
// scroll bar, the two warning lines and the menus. It is the core's user interface during a run
// (captions, progress picture, message boxes through the seam, the yield to pending events) and
// owns no action logic: each action sets CurrentAction and hands the selected entries to the driver.
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/animation.h"
#include "core/driver.h"
#include "app/window/caption_pacer.h"
#include "app/window/main_layout.h"
#include "app/settings/settings.h"
#include "controls/control_framework.h"
#include "controls/trelliq.h"
#include "mesh/job.h"

class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QWidget;

namespace marlquin::about {
class AbSplash;
}

namespace marlquin::view3d {
class frmView3D;
}

namespace marlquin::window {

// The program's icon, drawn for each of its sizes.
QIcon programIcon();

class DriveList;
class FolderList;
class FileList;
class DrawingSurface;
class PreviewMaker;
class frmPreviewProgress;

class frmMarlquinmain : public QMainWindow, public UserInterface {
    Q_OBJECT
public:
    frmMarlquinmain(MeshStore& store, RunState& run, QWidget* parent = nullptr);
    ~frmMarlquinmain() override;

    // Runs the action named by CurrentAction over the selected entries of the file list.
    void Execute_Procedure();
    void SetBusy(bool bValue) { marlquin::SetBusy(job_, bValue); }
    void ProgressFile(int32_t lngDone, int32_t lngOf);

    // The core's port.
    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override;
    void beep() override;
    void setCaption(std::string_view caption) override;
    void clearDrawing() override;
    void progressFile(int32_t lngDone, int32_t lngOf) override { ProgressFile(lngDone, lngOf); }
    void serveEvents() override;
    void progressWhileWorking(int32_t lngDone, int32_t lngOf) override;
    void busyChanged(BusyStep step) override;
    void warning(std::string_view text, Place place) override;
    void entryStarted(std::size_t index) override;
    void reportError(const ErrorReport& report) override;

    // The size in twips of the client area, below the menu bar.
    double clientWidthTwips() const;
    double clientHeightTwips() const;
    // What is drawn on the window's background (the progress picture) as its next paint shows it, the
    // client area's size.
    const QImage& drawing() const;
    // True once the window has been unloaded; the program ends with it.
    bool unloaded() const { return unloaded_; }
    // The POV-Ray program that Render Preview runs (a bare name is looked for on PATH) and the
    // time it is given.
    std::string previewProgram = "povray";
    std::chrono::milliseconds previewTimeLimit{std::chrono::minutes(1)};
    // The settings file that Unload writes.
    std::string settingsFile;
    // The splash and about form, loaded for the life of the window.
    about::AbSplash& splash() { return *splash_; }
    // Shows the drive and points the folder list at its root; false, and no change, when the
    // drive is not in the list or cannot be read.
    bool openDrive(const QString& root);
    // Opens the folder of a file and selects the file in the file list; false when the file is
    // not there (the folder is opened all the same when it can be).
    bool showFile(const QString& path);
    // The same, and when the file is not shown a box (and a line on standard error) says why.
    void showFileOrSayWhy(const QString& path);
    // Shows the mesh dialect that Convert writes, MeshType, beside the Convert button, and the
    // default action in its caption.
    void showDialect();
    // What Enter and the Convert button do; the button and the dialect line follow.
    DefaultAction defaultAction() const { return defaultAction_; }
    void setDefaultAction(DefaultAction action);
    // Takes the settings stored in file into the window and its run state: the conversion
    // settings and the default action, then the drive, the folder, the place and the priority,
    // each of these skipped when it fails.
    void readSettings(const std::string& file);
    // Puts the window where the settings say it was last, at that size; nothing when they name none.
    void placeAsStored(const WindowSettings& stored);

    // The controls and menu entries, by their design names.
    DriveList* const Drive1;
    FolderList* const Dir1;
    FileList* const File1;
    QPushButton* const cmdConvertOBJtoUVPOVmesh;
    QPushButton* const cmdCancel;
    QLabel* const lblPriority;
    QScrollBar* const hscrlPriority;
    QLabel* const lblPriorityGUI;
    QLabel* const lblPriorityConvert;
    QLabel* const lblMissingNormals;
    QLabel* const lblDegenerate;
    QLabel* const lblDialect;
    // What the last run wrote and where, in the status bar; cleared when the next run starts.
    QLabel* const lblResult;

    QAction* mnuFileImportOBJ = nullptr;
    QAction* mnuFileExportPOV = nullptr;
    QAction* mnuFileConvert2uvPOVmesh = nullptr;
    QAction* mnuFileAnimationMarlquin = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuToolsCorrectMissingNormalRefs = nullptr;
    QAction* mnuToolsCorrctMissingNormals = nullptr;
    QAction* mnuToolsExportObeseFacesToPov = nullptr;
    QAction* mnuToolsExportOBJ = nullptr;
    QAction* mnuToolsRenderPreview = nullptr;
    QAction* mnuTools3DView = nullptr;
    QAction* mnuToolsOptions = nullptr;
    QAction* mnuHelpAbout = nullptr;

    // Keeps the window between its size limits once Load has hooked it.
    controls::Trelliq& Trelliq1() { return *Trelliq1_; }

signals:
    // The window has been unloaded (closed for good).
    void windowUnloaded();
    // A render preview has been shown, or refused with a message.
    void previewFinished(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The constructor's steps.
    void createStatusBar();
    void createControls();
    void createShortcuts();
    void createMenus();
    void createSizeControl();
    void createConnections();
    void connectMenus();
    void setUpTabOrder();
    QWidget* widgetOf(Control c) const;

    // Load, the size control and the layout.
    void Form_Load();
    void hookSizeControl();
    int heightMaxPixels() const;
    controls::ScreenMetrics screenMetrics() const;
    void keepLoadSizeAsTheFrameBecomesKnown();
    void Form_Resize();
    void placeControls();

    // The settings file: into settingsFile, unless it is empty, every key or only those of the
    // options dialog.
    void Form_Unload();
    void writeSettings();
    void writeOptionSettings();
    WindowSettings settingsValues() const;
    void mnuToolsOptions_Click();

    // The run.
    void runAction(std::string_view action);
    void runDefaultAction();
    void mnuFileAnimationMarlquin_Click();
    std::optional<std::string> outputFolderRefusal() const;
    std::vector<Entry> selectedEntries() const;
    std::optional<std::string> refusalOf(std::string_view action) const;
    std::vector<RunOutcome> runOverEach(const std::vector<Entry>& entries);
    void showResult(std::string_view action, const std::vector<Entry>& entries, const std::vector<RunOutcome>& outcomes);
    // busyChanged's steps.
    void showBusy();
    void showIdleControls();
    void showIdleWindow();
    void showWarningCounts();
    void showWarningLines();
    void File1_Click();
    // During a run the caption goes through the pacer; otherwise it is set at once.
    void showCaption(std::string caption);
    void sendDueCaption();
    void armCaptionSlot(CaptionPacer::Clock::time_point now);

    // Leaving the program.
    void mnuFileExit_Click();
    bool askToCancel();
    void unload();

    // Render Preview (main_window_preview.cpp).
    // From the default view at 640 x 480, or from a camera of the 3D view at its size.
    // The store's mesh, seen through the camera when one is given.
    void startRenderPreview(std::optional<Camera> camera = {}, int width = 640, int height = 480);
    void renderSelectedPreview();
    void open3DView();
    void showRenderPreview(bool rendered, const std::string& problem, const QImage& picture);
    void cancelRenderPreview();
    void endRenderPreview();
    bool renderPreviewPossible() const;
    static QString previewSubjectOf(const std::string& source, UpAxis up);

    // Before the child widgets made in the constructor's list: their events reach event(), which
    // reads it.
    bool loaded_ = false;
    MeshStore& store_;
    RunState& run_;
    Job job_;
    DefaultAction defaultAction_ = DefaultAction::Convert;
    DrawingSurface* const surface_;
    about::AbSplash* const splash_;
    QImage picProgress_;
    // The window as the container of its size control: its stored form data and its handle.
    controls::ContainerForm form_;
    std::unique_ptr<controls::Trelliq> Trelliq1_;
    bool StandaloneRun = false;
    QSize frame_;     // the window manager's frame: outer size less the window's own
    QSize loadSize_;  // the outer size Load gave the window
    std::optional<QRect> storedPlace_;  // the frame's place and the client size that the settings gave
    bool unloaded_ = false;
    bool previewing_ = false;
    std::unique_ptr<PreviewMaker> preview_;
    view3d::frmView3D* view3D_ = nullptr;
    unsigned previewNumber_ = 0;  // the preview whose progress and result are awaited
    frmPreviewProgress* previewProgress_ = nullptr;  // while POV-Ray renders
    QString previewTitle_;
    // During a run of several entries: the warnings about each entry, and the entry at work.
    std::optional<std::vector<std::vector<std::string>>> batchWarnings_;
    std::size_t batchEntry_ = 0;

    std::chrono::steady_clock::time_point lastServed_{};
    bool running_ = false;  // from going busy until the pointer is back
    CaptionPacer captions_;
    QTimer* const captionSlot_;  // fires when a caption the pacer holds back is due
    // What the worker threads have done of the work that ProgressFile is shown for: its progress
    // calls come behind them, and the display does not go back to them.
    struct WorkersAhead {
        std::string title;  // AppTitle and lngOf name the work
        int32_t of = 0;
        int32_t done = 0;
    };
    std::optional<WorkersAhead> workersAhead_;
    // Remembered by ProgressFile from call to call.
    std::string LastCaption;
    int32_t LastRow = 0;
    // Renewed at the end of every layout, in pixels.
    float FormWidthPx = 0;
    float FormHeightPx = 0;
    float PictureWidthPx = 0;
    float PictureHeightPx = 0;
};

}  // namespace marlquin::window
