#pragma once
// The options dialog: the mesh dialect the writers produce and whether duplicate corners are
// removed after import. Made afresh for each opening and shown modal with exec(); OK takes only
// the values of the groups the user touched into the run state.
#include <QDialog>
#include <array>

#include "run/run_state.h"

class QAbstractButton;
class QCheckBox;
class QTabBar;

namespace marlquin {

class frmOptions : public QDialog {
    Q_OBJECT

public:
    static constexpr int kExportFormats = 5;  // TriMap, uvPOV mesh, uvPOV mesh2, PCM 3, POV-Ray 3.7 mesh2

    frmOptions(RunState& run, QWidget* parent);

    bool exportFormatChanged() const { return ExportFormatChanged; }
    bool degeneratesChanged() const { return DegeneratesChanged; }

signals:
    // OK or Apply took the values into the run state.
    void applied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanels();
    void Load();
    void tbsOptionsClick();
    void takeValues();
    void cmdOKClick();
    void cmdApplyClick();

    RunState& run_;
    QTabBar* tbsOptions;
    std::array<QWidget*, 4> picOptions{};
    std::array<QAbstractButton*, kExportFormats> optExportFormat{};
    QCheckBox* chkOBJDegenerated = nullptr;
    bool ExportFormatChanged = false;
    bool DegeneratesChanged = false;
};

}  // namespace marlquin
