/*
 * Declares a page whose widgets are plain pointers owned by their Qt parents, with a changed flag
 * beside each editable field to tell ApplyChanges what to write.
 */
#pragma once
// TrelliqPP: the design-time page of Trelliq, its activation method and its four limits (twips).
#include <array>
#include <cstdint>

#include "controls/pages/property_page.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace marlquin::controls {

class TrelliqPP : public PropertyPage {
    Q_OBJECT
public:
    explicit TrelliqPP(QWidget* parent = nullptr);
    void ApplyChanges() override;

    QGroupBox* grpActivation;
    std::array<QRadioButton*, 2> optActivateMethod;
    QLabel* lblWarning;
    QGroupBox* grpWidths;
    QLabel* lblWidthMin;
    QLineEdit* txtWidthMin;
    QLabel* lblWidthMax;
    QLineEdit* txtWidthMax;
    QGroupBox* grpHeights;
    QLabel* lblHeightMin;
    QLineEdit* txtHeightMin;
    QLabel* lblHeightMax;
    QLineEdit* txtHeightMax;

    // Meaningful only while ActivateChanged is true; SelectionChanged does not load the first
    // control's method here.
    std::int16_t SelectedMethod = 0;
    bool ActivateChanged = false;
    // The text box handlers keep references to these four flags, so they must live as long as the
    // page.
    bool WidthMinChanged = false;
    bool WidthMaxChanged = false;
    bool HeightMinChanged = false;
    bool HeightMaxChanged = false;

protected:
    void SelectionChanged() override;

private:
    void limitBoxes(QGroupBox* frame, const QString& what, QLabel*& lblMin, QLineEdit*& txtMin, bool& minChanged,
                    QLabel*& lblMax, QLineEdit*& txtMax, bool& maxChanged);
    void optActivateMethod_Click(int Index);
};

}  // namespace marlquin::controls
