#include "controls/pages/hookmere_pp.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "controls/hookmere.h"

namespace marlquin::controls {

namespace {
const char* const kUsage =
    "In normal usage \"Use Event\" will respond quickly and reliably. \"Direct Call\" is only intended for use in "
    "special situations, such as where events cannot be raised (Modal Forms may block messages to a parent form, "
    "for example). Use \"Direct Call\" with care.";
}

HookmerePP::HookmerePP(QWidget* parent) : PropertyPage("Hookmere", 4800, 3600, parent) {
    lblWarning = warning("WARNING: More than 1 Hookmere is selected. Changes will affect ALL selected Hookmere controls.",
                         {120, 240, 4575, 495});
    grpMsgMethod = frame("grpMsgMethod", "Message Method", {120, 720, 1815, 855});
    optMsgMethod = options(grpMsgMethod, "optMsgMethod", {"Direct Call", "Use Event"},
                           {ui::TwipRect{120, 240, 1575, 195}, ui::TwipRect{120, 480, 1575, 255}},
                           [this](int i) { optMsgMethod_Click(i); });
    optMsgMethod[1]->setChecked(true);

    lblUsage = new QLabel(kUsage, this);
    lblUsage->setObjectName("lblUsage");
    lblUsage->setWordWrap(true);
    lblUsage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lblUsage, {120, 2040, 4575, 1335});
}

// The page shows the first control's method and keeps it as the one to apply, so that applying
// without an edit writes back what the first control has. A method other than the two buttons'
// leaves both unchecked.
void HookmerePP::SelectionChanged() {
    auto* first = SelectedControls().empty() ? nullptr : dynamic_cast<Hookmere*>(SelectedControls().front());
    if (first != nullptr) {
        SelectedMethod = first->MessageMethod();
        showOption(optMsgMethod, SelectedMethod);
    }
    lblWarning->setVisible(SelectedControls().size() > 1);
}

void HookmerePP::optMsgMethod_Click(int Index) {
    SelectedMethod = static_cast<std::int16_t>(Index);
    edited();
}

void HookmerePP::ApplyChanges() {
    for (UserControl* control : SelectedControls()) {
        if (auto* hookmere = dynamic_cast<Hookmere*>(control)) hookmere->setMessageMethod(SelectedMethod);
    }
}

}  // namespace marlquin::controls
