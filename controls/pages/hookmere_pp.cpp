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
    lblWarning = new QLabel(
        "WARNING: More than 1 Hookmere is selected. Changes will affect ALL selected Hookmere controls.", this);
    lblWarning->setObjectName("lblWarning");
    lblWarning->setWordWrap(true);
    lblWarning->hide();
    place(lblWarning, {120, 240, 4575, 495});

    grpMsgMethod = new QGroupBox("Message Method", this);
    grpMsgMethod->setObjectName("grpMsgMethod");
    place(grpMsgMethod, {120, 720, 1815, 855});
    optMsgMethod[0] = new QRadioButton("Direct Call", grpMsgMethod);
    place(optMsgMethod[0], {120, 240, 1575, 195});
    optMsgMethod[1] = new QRadioButton("Use Event", grpMsgMethod);
    place(optMsgMethod[1], {120, 480, 1575, 255});
    optMsgMethod[1]->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        optMsgMethod[i]->setObjectName(QString("optMsgMethod%1").arg(i));
        connect(optMsgMethod[i], &QRadioButton::clicked, this, [this, i] { optMsgMethod_Click(i); });
    }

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
        bool shown = SelectedMethod == kDirectCall || SelectedMethod == kUseEvent;
        for (QRadioButton* button : optMsgMethod) button->setAutoExclusive(shown);
        for (int i = 0; i < 2; ++i) optMsgMethod[i]->setChecked(shown && i == SelectedMethod);
        for (QRadioButton* button : optMsgMethod) button->setAutoExclusive(true);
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
