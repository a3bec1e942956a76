#pragma once
// HookmerePP: the design-time page of Hookmere, choosing how messages reach the container.
#include <array>
#include <cstdint>

#include "controls/pages/property_page.h"

class QGroupBox;
class QLabel;
class QRadioButton;

namespace marlquin::controls {

class HookmerePP : public PropertyPage {
    Q_OBJECT
public:
    explicit HookmerePP(QWidget* parent = nullptr);
    void ApplyChanges() override;

    QLabel* lblWarning;
    QGroupBox* grpMsgMethod;
    std::array<QRadioButton*, 2> optMsgMethod;
    QLabel* lblUsage;
    std::int16_t SelectedMethod = 0;

protected:
    void SelectionChanged() override;

private:
    void optMsgMethod_Click(int Index);
};

}  // namespace marlquin::controls
