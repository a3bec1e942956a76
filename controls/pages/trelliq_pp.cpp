#include "controls/pages/trelliq_pp.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <exception>
#include <functional>

#include "controls/page_text.h"
#include "controls/trelliq.h"

namespace marlquin::controls {

namespace {

QLabel* label(const char* name, const char* text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// An assignment of the page's apply; its failure does not stop the next one.
void tryAssign(const std::function<void()>& assign) {
    try {
        assign();
    } catch (const std::exception&) {
    }
}

}  // namespace

TrelliqPP::TrelliqPP(QWidget* parent) : PropertyPage("Trelliq", 4800, 3600, parent) {
    grpActivation = new QGroupBox("Activation Method", this);
    grpActivation->setObjectName("grpActivation");
    place(grpActivation, {120, 240, 1815, 855});
    optActivateMethod[0] = new QRadioButton("Hook Method", grpActivation);
    place(optActivateMethod[0], {120, 240, 1455, 255});
    optActivateMethod[1] = new QRadioButton("Parent Window", grpActivation);
    place(optActivateMethod[1], {120, 480, 1455, 255});
    for (int i = 0; i < 2; ++i) {
        optActivateMethod[i]->setObjectName(QString("optActivateMethod%1").arg(i));
        connect(optActivateMethod[i], &QRadioButton::clicked, this, [this, i] { optActivateMethod_Click(i); });
    }

    lblWarning = label("lblWarning",
                       "WARNING: More than 1 Trelliq control is selected. Changes will affect ALL selected Trelliq "
                       "controls.",
                       this);
    lblWarning->setWordWrap(true);
    lblWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWarning->hide();
    place(lblWarning, {2040, 240, 2655, 975});

    grpWidths = new QGroupBox("Width Settings", this);
    grpWidths->setObjectName("grpWidths");
    place(grpWidths, {120, 1200, 4575, 975});
    lblWidthMin = label("lblWidthMin", "Minimum:", grpWidths);
    place(lblWidthMin, {120, 240, 2055, 225});
    txtWidthMin = limitBox(grpWidths, "txtWidthMin", 120, 2055, WidthMinChanged);
    lblWidthMax = label("lblWidthMax", "Maximum:", grpWidths);
    place(lblWidthMax, {2280, 240, 2175, 225});
    txtWidthMax = limitBox(grpWidths, "txtWidthMax", 2280, 2175, WidthMaxChanged);

    grpHeights = new QGroupBox("Height Settings", this);
    grpHeights->setObjectName("grpHeights");
    place(grpHeights, {120, 2280, 4575, 855});
    lblHeightMin = label("lblHeightMin", "Minimum:", grpHeights);
    place(lblHeightMin, {120, 240, 2055, 225});
    txtHeightMin = limitBox(grpHeights, "txtHeightMin", 120, 2055, HeightMinChanged);
    lblHeightMax = label("lblHeightMax", "Maximum:", grpHeights);
    place(lblHeightMax, {2280, 240, 2175, 225});
    txtHeightMax = limitBox(grpHeights, "txtHeightMax", 2280, 2175, HeightMaxChanged);
}

// Only what the user types counts as an edit: filling the boxes from the selection does not.
QLineEdit* TrelliqPP::limitBox(QGroupBox* frame, const char* name, double left, double width, bool& changedFlag) {
    auto* box = new QLineEdit(frame);
    box->setObjectName(name);
    place(box, {left, 480, width, 285});
    connect(box, &QLineEdit::textEdited, this, [this, &changedFlag] {
        if (!PagePainted) return;
        changedFlag = true;
        edited();
    });
    return box;
}

void TrelliqPP::SelectionChanged() {
    auto* first = SelectedControls().empty() ? nullptr : dynamic_cast<Trelliq*>(SelectedControls().front());
    if (first != nullptr) {
        std::int32_t method = first->ActivateMethod();
        bool shown = method == kHookMethod || method == kParentWindow;
        for (QRadioButton* button : optActivateMethod) button->setAutoExclusive(shown);
        for (int i = 0; i < 2; ++i) optActivateMethod[i]->setChecked(shown && i == method);
        for (QRadioButton* button : optActivateMethod) button->setAutoExclusive(true);
        tryAssign([&] { txtWidthMin->setText(QString::number(first->WidthMin())); });
        tryAssign([&] { txtWidthMax->setText(QString::number(first->WidthMax())); });
        tryAssign([&] { txtHeightMin->setText(QString::number(first->HeightMin())); });
        tryAssign([&] { txtHeightMax->setText(QString::number(first->HeightMax())); });
    }
    lblWarning->setVisible(SelectedControls().size() > 1);
}

void TrelliqPP::optActivateMethod_Click(int Index) {
    SelectedMethod = static_cast<std::int16_t>(Index);
    if (!PagePainted) return;
    ActivateChanged = true;
    edited();
}

void TrelliqPP::ApplyChanges() {
    struct Limit {
        bool changed;
        const QLineEdit* box;
        void (Trelliq::*set)(std::int32_t);
    };
    const Limit limits[] = {{WidthMinChanged, txtWidthMin, &Trelliq::setWidthMin},
                            {WidthMaxChanged, txtWidthMax, &Trelliq::setWidthMax},
                            {HeightMinChanged, txtHeightMin, &Trelliq::setHeightMin},
                            {HeightMaxChanged, txtHeightMax, &Trelliq::setHeightMax}};
    for (UserControl* control : SelectedControls()) {
        auto* trelliq = dynamic_cast<Trelliq*>(control);
        if (trelliq == nullptr) continue;
        if (ActivateChanged) tryAssign([&] { trelliq->setActivateMethod(SelectedMethod); });
        for (const Limit& limit : limits) {
            if (!limit.changed) continue;
            tryAssign([&] { (trelliq->*limit.set)(wholeNumberFromText(limit.box->text().toStdString())); });
        }
    }
}

}  // namespace marlquin::controls
