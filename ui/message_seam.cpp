#include "ui/message_seam.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QString>

namespace marlquin::ui {
namespace {

// A string_view need not end in a zero, so the length is passed along.
QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Every box carries the icon of its kind; a plain message is an information.
QMessageBox::Icon boxIconOf(Icon icon) {
    switch (icon) {
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::Information;
}

QStyle::StandardPixmap pixmapOf(Icon icon) {
    switch (boxIconOf(icon)) {
    case QMessageBox::Question: return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::Warning: return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// The answer that closing a box without a button gives.
Answer escapeAnswerOf(Buttons buttons) {
    return buttons == Buttons::OKCancel ? Answer::Cancel : buttons == Buttons::YesNo ? Answer::No : Answer::OK;
}

class QtMessages final : public MessageSeam {
public:
    Answer show(QWidget* parent, std::string_view text, Buttons buttons, Icon icon,
                std::string_view title) override {
        QMessageBox box(parent);
        box.setWindowTitle(qtext(title));
        box.setText(qtext(text));
        box.setIcon(boxIconOf(icon));
        switch (buttons) {
        case Buttons::OK:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OKCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok: return Answer::OK;
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return escapeAnswerOf(buttons);
        }
    }
    Answer showWithDetails(QWidget* parent, std::string_view text, std::string_view details, Buttons buttons, Icon icon,
                           std::string_view title) override {
        if (details.empty()) return show(parent, text, buttons, icon, title);
        const std::unique_ptr<QDialog> box = makeDetailsBox(parent, text, details, buttons, icon, title);
        const int chosen = box->exec();
        return chosen == 0 ? escapeAnswerOf(buttons) : static_cast<Answer>(chosen - 1);
    }
    void beep() override { QApplication::beep(); }
};

QtMessages realMessages;
// Not owned: an installed seam must outlive its use or be replaced with nullptr first. Null
// selects realMessages, so messages() has an object to return in either case.
MessageSeam* installed = nullptr;

}  // namespace

MessageSeam& messages() { return installed ? *installed : realMessages; }

void installMessages(MessageSeam* seam) { installed = seam; }

Answer showMessage(QWidget* parent, std::string_view text, Buttons buttons, Icon icon,
                   std::string_view title) {
    return messages().show(parent, text, buttons, icon, title);
}

Answer showMessageWithDetails(QWidget* parent, std::string_view text, std::string_view details, Buttons buttons,
                              Icon icon, std::string_view title) {
    return messages().showWithDetails(parent, text, details, buttons, icon, title);
}

void beep() { messages().beep(); }

std::unique_ptr<QDialog> makeDetailsBox(QWidget* parent, std::string_view text, std::string_view details,
                                        Buttons buttons, Icon icon, std::string_view title) {
    auto box = std::make_unique<QDialog>(parent);
    box->setObjectName(QStringLiteral("dlgDetails"));
    box->setWindowTitle(qtext(title));
    box->setSizeGripEnabled(true);
    auto* layout = new QGridLayout(box.get());

    auto* picture = new QLabel(box.get());
    const int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
    picture->setPixmap(box->style()->standardIcon(pixmapOf(icon), nullptr, box.get()).pixmap(side, side));
    picture->setAlignment(Qt::AlignTop);
    layout->addWidget(picture, 0, 0);
    auto* said = new QLabel(qtext(text), box.get());
    said->setObjectName(QStringLiteral("lblText"));
    said->setWordWrap(true);
    said->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(said, 0, 1);

    auto* pane = new QPlainTextEdit(qtext(details), box.get());
    pane->setObjectName(QStringLiteral("txtDetails"));
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(pane->font());
    constexpr int kLeastLines = 15;
    const int frame = 2 * pane->frameWidth() + static_cast<int>(2 * pane->document()->documentMargin());
    pane->setMinimumHeight(kLeastLines * metrics.lineSpacing() + frame);
    pane->setMinimumWidth(60 * metrics.averageCharWidth());
    layout->addWidget(pane, 1, 0, 1, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);

    auto* row = new QDialogButtonBox(box.get());
    const auto add = [&](QDialogButtonBox::StandardButton kind, Answer answer) {
        QPushButton* button = row->addButton(kind);
        QObject::connect(button, &QPushButton::clicked, box.get(), [dialog = box.get(), answer] {
            dialog->done(static_cast<int>(answer) + 1);
        });
        return button;
    };
    QPushButton* first = nullptr;
    switch (buttons) {
    case Buttons::OK: first = add(QDialogButtonBox::Ok, Answer::OK); break;
    case Buttons::OKCancel:
        first = add(QDialogButtonBox::Ok, Answer::OK);
        add(QDialogButtonBox::Cancel, Answer::Cancel);
        break;
    case Buttons::YesNo:
        first = add(QDialogButtonBox::Yes, Answer::Yes);
        add(QDialogButtonBox::No, Answer::No);
        break;
    }
    first->setDefault(true);
    layout->addWidget(row, 2, 0, 1, 2);
    return box;
}

}  // namespace marlquin::ui
