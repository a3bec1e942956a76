#pragma once
// Every message box and beep that a window shows passes through this seam, so that tests answer
// each box from a script and count the beeps; nothing in the windows calls QMessageBox directly.
#include <memory>
#include <string_view>

#include "run/user_interface.h"

class QDialog;
class QWidget;

namespace marlquin::ui {

class MessageSeam {
public:
    virtual ~MessageSeam() = default;
    // A modal box owned by parent (nullptr: no owner) with the given text, buttons, icon and
    // title; the first button is the default. Returns the button chosen.
    virtual Answer show(QWidget* parent, std::string_view text, Buttons buttons, Icon icon,
                        std::string_view title) = 0;
    // The same with a longer text that the box shows on request.
    virtual Answer showWithDetails(QWidget* parent, std::string_view text, std::string_view details, Buttons buttons,
                                   Icon icon, std::string_view title) = 0;
    virtual void beep() = 0;
};

// The seam in force: QMessageBox and QApplication::beep unless a test installed its own.
MessageSeam& messages();
// Installs a seam (the caller keeps it alive); nullptr puts the real boxes back.
void installMessages(MessageSeam* seam);

// Shorthands through the seam in force.
Answer showMessage(QWidget* parent, std::string_view text, Buttons buttons = Buttons::OK,
                   Icon icon = Icon::None, std::string_view title = kProgramTitle);
Answer showMessageWithDetails(QWidget* parent, std::string_view text, std::string_view details,
                              Buttons buttons = Buttons::OK, Icon icon = Icon::None,
                              std::string_view title = kProgramTitle);
void beep();

// The box that shows a text with its details: the details in a pane of at least 15 lines, the box
// resizable by its corner. exec() returns 0 when it is closed without a button, else the Answer
// chosen plus 1.
std::unique_ptr<QDialog> makeDetailsBox(QWidget* parent, std::string_view text, std::string_view details,
                                        Buttons buttons, Icon icon, std::string_view title);

}  // namespace marlquin::ui
