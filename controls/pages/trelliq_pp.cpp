/*
 * Builds the page that edits a Trelliq's activation method and size limits, and moves the values
 * between widgets and controls. The first selected control fills the widgets; a click or a typed
 * character then marks just its own field as changed. Applying walks the whole selection but
 * writes only the marked fields, so controls that differ in an untouched field keep their own
 * values. Reads and writes run one by one through tryAssign, so one failure does not hold up the
 * rest.
 */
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

// An assignment of the page's apply; its failure does not stop the next one.
void tryAssign(const std::function<void()>& assign) {
    // Swallows only exceptions derived from std::exception. What the assignment did before it
    // threw is not undone: a limit setter, for instance, stores its value before it resizes the
    // window.
    try {
        assign();
    } catch (const std::exception&) {
    }
}

}  // namespace

TrelliqPP::TrelliqPP(QWidget* parent) : PropertyPage("Trelliq", 4800, 3600, parent) {
    grpActivation = frame("grpActivation", "Activation Method", {120, 240, 1815, 855});
    optActivateMethod = options(grpActivation, "optActivateMethod", {"Hook Method", "Parent Window"},
                                {ui::TwipRect{120, 240, 1455, 255}, ui::TwipRect{120, 480, 1455, 255}},
                                [this](int i) { optActivateMethod_Click(i); });
    lblWarning = warning("WARNING: More than 1 Trelliq control is selected. Changes will affect ALL selected Trelliq "
                         "controls.",
                         {2040, 240, 2655, 975});
    grpWidths = frame("grpWidths", "Width Settings", {120, 1200, 4575, 975});
    limitBoxes(grpWidths, "Width", lblWidthMin, txtWidthMin, WidthMinChanged, lblWidthMax, txtWidthMax, WidthMaxChanged);
    grpHeights = frame("grpHeights", "Height Settings", {120, 2280, 4575, 855});
    limitBoxes(grpHeights, "Height", lblHeightMin, txtHeightMin, HeightMinChanged, lblHeightMax, txtHeightMax,
               HeightMaxChanged);
}

// A frame's two limits, each a label over its text box. Only what the user types counts as an
// edit: filling the boxes from the selection does not.
void TrelliqPP::limitBoxes(QGroupBox* frame, const QString& what, QLabel*& lblMin, QLineEdit*& txtMin, bool& minChanged,
                           QLabel*& lblMax, QLineEdit*& txtMax, bool& maxChanged) {
    struct Limit {
        QLabel*& label;
        QLineEdit*& box;
        bool& changed;
        const char* suffix;
        const char* caption;
        double left;
        double width;
    };
    for (const Limit& limit : {Limit{lblMin, txtMin, minChanged, "Min", "Minimum:", 120, 2055},
                               Limit{lblMax, txtMax, maxChanged, "Max", "Maximum:", 2280, 2175}}) {
        limit.label = new QLabel(limit.caption, frame);
        limit.label->setObjectName("lbl" + what + limit.suffix);
        place(limit.label, {limit.left, 240, limit.width, 225});
        limit.box = new QLineEdit(frame);
        limit.box->setObjectName("txt" + what + limit.suffix);
        place(limit.box, {limit.left, 480, limit.width, 285});
        // Refers to the page's own flag, not to the Limit, which ends with the loop. The lambda
        // runs long after this function returns, so capturing the Limit by reference would leave
        // it dangling.
        bool& changed = limit.changed;
        connect(limit.box, &QLineEdit::textEdited, this, [this, &changed] {
            if (!PagePainted) return;
            changed = true;
            edited();
        });
    }
}

void TrelliqPP::SelectionChanged() {
    auto* first = SelectedControls().empty() ? nullptr : dynamic_cast<Trelliq*>(SelectedControls().front());
    if (first != nullptr) {
        showOption(optActivateMethod, first->ActivateMethod());
        // The getters convert pixels to twips and can raise an error. A box whose getter fails
        // keeps its former text, and the remaining boxes are still filled.
        tryAssign([&] { txtWidthMin->setText(QString::number(first->WidthMin())); });
        tryAssign([&] { txtWidthMax->setText(QString::number(first->WidthMax())); });
        tryAssign([&] { txtHeightMin->setText(QString::number(first->HeightMin())); });
        tryAssign([&] { txtHeightMax->setText(QString::number(first->HeightMax())); });
    }
    lblWarning->setVisible(SelectedControls().size() > 1);
}

void TrelliqPP::optActivateMethod_Click(int Index) {
    // The index is stored even before the first paint, but it has no effect until ActivateChanged
    // is set, because ApplyChanges tests that flag first.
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
        // The method goes first: switching to the parent window hooks it, which can narrow the
        // stored limits, and limits typed by the user are then written over the narrowed ones.
        if (ActivateChanged) tryAssign([&] { trelliq->setActivateMethod(SelectedMethod); });
        for (const Limit& limit : limits) {
            if (!limit.changed) continue;
            // The text is parsed inside the guarded call, so a number beyond 32 bits skips this
            // one limit. Text that does not begin with a number is written as 0. The setter takes
            // twips and converts them to pixels itself.
            tryAssign([&] { (trelliq->*limit.set)(wholeNumberFromText(limit.box->text().toStdString())); });
        }
    }
}

}  // namespace marlquin::controls
