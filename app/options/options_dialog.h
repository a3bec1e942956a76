#pragma once
// The options dialog: what Enter and the window's Convert button do, the mesh dialect the writers
// produce, the decimal places the numbers are rounded to, the model's up axis for the POV-Ray
// 3.7 scene, whether its images are copied beside it, where the mesh's statistics are written and
// how a mesh without normals is smoothed,
// whether duplicate corners are removed after import, and the folder that the window's runs write
// into. Made afresh for each opening and shown modal with exec(); OK takes only the
// values of the groups the user touched into the run state.
#include <QDialog>
#include <array>

#include "app/settings/settings.h"
#include "run/run_state.h"

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabBar;

namespace marlquin {

class frmOptions : public QDialog {
    Q_OBJECT

public:
    static constexpr int kExportFormats = 5;  // TriMap, uvPOV mesh, uvPOV mesh2, PCM 3, POV-Ray 3.7 mesh2

    frmOptions(RunState& run, QWidget* parent, DefaultAction action = DefaultAction::Convert);

    // The default action shown at the opening, or the one OK or Apply took.
    DefaultAction defaultAction() const { return action_; }

    bool exportFormatChanged() const { return ExportFormatChanged; }
    bool degeneratesChanged() const { return DegeneratesChanged; }
    bool outputFolderChanged() const { return OutputFolderChanged; }
    bool upAxisChanged() const { return UpAxisChanged; }
    bool copyTexturesChanged() const { return CopyTexturesChanged; }
    bool normalsChanged() const { return NormalsChanged; }
    bool defaultActionChanged() const { return DefaultActionChanged; }
    bool roundingChanged() const { return RoundingChanged; }
    bool statisticsChanged() const { return StatisticsChanged; }

signals:
    // OK or Apply took the values into the run state.
    void applied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanels();
    void buildRounding(QWidget* frame);
    void buildOutputFolder(QWidget* panel);
    void chooseOutputFolder();
    void Load();
    void tbsOptionsClick();
    // False, with a box that says why, when a value cannot be taken: then nothing is.
    bool takeValues();
    void cmdOKClick();
    void cmdApplyClick();

    RunState& run_;
    DefaultAction action_;
    QTabBar* tbsOptions;
    std::array<QWidget*, 4> picOptions{};
    std::array<QAbstractButton*, kExportFormats> optExportFormat{};
    std::array<QAbstractButton*, 2> optUpAxis{};  // +Y, +Z
    std::array<QAbstractButton*, 3> optDefaultAction{};  // by DefaultAction
    std::array<QCheckBox*, 3> chkRound{};   // positions, normals, texture coordinates
    std::array<QSpinBox*, 3> txtRound{};    // their decimal places
    std::array<QCheckBox*, 2> chkStatistics{};  // in the scene, in the mesh include
    QCheckBox* chkOBJDegenerated = nullptr;
    QCheckBox* chkCopyTextures = nullptr;
    QCheckBox* chkSmoothNormals = nullptr;
    QSpinBox* spnCrease = nullptr;
    std::array<QRadioButton*, 2> optOutputFolder{};  // beside each source, in the folder named
    QLineEdit* txtOutputFolder = nullptr;
    bool ExportFormatChanged = false;
    bool DegeneratesChanged = false;
    bool OutputFolderChanged = false;
    bool UpAxisChanged = false;
    bool CopyTexturesChanged = false;
    bool NormalsChanged = false;
    bool DefaultActionChanged = false;
    bool RoundingChanged = false;
    bool StatisticsChanged = false;
};

}  // namespace marlquin
