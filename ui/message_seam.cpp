/*
 * Turns the program's message requests into QMessageBox dialogs and beeps, unless another
 * MessageSeam has been installed. The free functions forward to messages(), which looks up the
 * seam in force on each call, so an installation takes effect from the next message on. The real
 * implementation builds a modal box, waits for it and translates Qt's button into an Answer.
 */
#include "ui/message_seam.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace marlquin::ui {
namespace {

// A string_view need not end in a zero, so the length is passed along.
QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class QtMessages final : public MessageSeam {
public:
    Answer show(QWidget* parent, std::string_view text, Buttons buttons, Icon icon,
                std::string_view title) override {
        return showWithDetails(parent, text, {}, buttons, icon, title);
    }
    Answer showWithDetails(QWidget* parent, std::string_view text, std::string_view details, Buttons buttons, Icon icon,
                           std::string_view title) override {
        QMessageBox box(parent);
        // Detailed text makes Qt add a button that unfolds it, so it is set only when there is
        // some.
        if (!details.empty()) box.setDetailedText(qtext(details));
        box.setWindowTitle(qtext(title));
        box.setText(qtext(text));
        box.setIcon(icon == Icon::Question      ? QMessageBox::Question
                    : icon == Icon::Exclamation ? QMessageBox::Warning
                                                : QMessageBox::NoIcon);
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
        // A result that is none of the four buttons becomes the answer that declines: Cancel for
        // OK/Cancel and No for Yes/No. A box with OK alone has just one answer to give.
        default:
            return buttons == Buttons::OKCancel ? Answer::Cancel
                   : buttons == Buttons::YesNo  ? Answer::No
                                                : Answer::OK;
        }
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

}  // namespace marlquin::ui
