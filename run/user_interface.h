#pragma once
// The one port through which the conversion core talks to the user. The windows, the command
// line and the tests each implement it. Cancel and exit requests reach the core only as the
// RunState flags, which an implementation sets while it serves events.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace marlquin {

enum class Buttons { OK, OKCancel, YesNo };
enum class Icon { None, Question, Exclamation, Critical };
enum class Answer { OK, Cancel, Yes, No };

// A window's controls change with a run in these steps. Going busy is one step; going idle is
// three, between which the driver sets the caption, beeps and shows "Cancelled by User", so that
// the buttons are back before the box and the lists only after it.
enum class BusyStep {
    Busy,          // the pointer busy, the lists hidden, Convert swapped for Cancel, the warning lines emptied
    IdlePointer,   // the pointer back to normal
    IdleControls,  // Convert and its menu entry enabled, Cancel disabled and hidden, Convert shown
    IdleWindow,    // the lists shown, the entries that need a mesh enabled when the store holds one,
                   // the warning lines showing what the run counted
};

inline constexpr std::string_view kProgramTitle = "Marlquin";

// Where a warning comes from: a file, and the line of it when there is one (0: none).
struct Place {
    std::string_view file;
    int32_t line = 0;
};

// The run's single error report: its whole text, as the window's box shows it, and the
// description of the fault that it ends in. A fault the program looks for itself (a name POV-Ray
// cannot read, a file without faces, a line that cannot be read) is foreseen; one that no check of
// its own found (memory running out, a failure inside the library) is not.
struct ErrorReport {
    std::string_view text;
    std::string_view description;
    bool foreseen = false;
};

class UserInterface {
public:
    virtual ~UserInterface() = default;
    virtual Answer message(std::string_view text, Buttons buttons = Buttons::OK, Icon icon = Icon::None,
                           std::string_view title = kProgramTitle) = 0;
    virtual void beep() = 0;
    virtual void setCaption(std::string_view caption) = 0;
    virtual void clearDrawing() = 0;
    // Shows how far the work is, then serves pending events (which may set Cancelled).
    virtual void progressFile(int32_t lngDone, int32_t lngOf) = 0;
    virtual void serveEvents() = 0;
    // The core waits on its worker threads (or works on) between progress calls: pending events
    // are served as by serveEvents. This is no point of the core's: Cancelled set here takes
    // effect where the core tests it anyway.
    virtual void serveEventsWhileWorking() { serveEvents(); }
    // The same while worker threads do work that the core's own progress calls report only once
    // they are done: lngDone of lngOf of it is done, ahead of those calls.
    virtual void progressWhileWorking(int32_t /*lngDone*/, int32_t /*lngOf*/) { serveEventsWhileWorking(); }
    // A warning about a file the user gave. A window shows the text alone; the command line, where
    // several files' messages mix, names the place.
    virtual void warning(std::string_view text, Place /*place*/) { message(text); }
    // After a file is read (and not cancelled): one line on what the reader dropped or changed,
    // empty when nothing was. The window has no use for it; the command line prints it.
    virtual void readingSummary(std::string_view /*summary*/, std::string_view /*file*/) {}
    // The run's single error report (the driver beeps before it).
    virtual void reportError(const ErrorReport& report) { message(report.text); }
    // A run over several entries begins the work of the entry with this index (from 0).
    virtual void entryStarted(std::size_t /*index*/) {}
    // A run starts or ends; a window enables and hides its controls here.
    virtual void busyChanged(BusyStep /*step*/) {}
};

// A port for work done out of the user's sight: it shows nothing and answers every question with
// OK or Yes.
class SilentUserInterface : public UserInterface {
public:
    Answer message(std::string_view, Buttons buttons, Icon, std::string_view) override {
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::OK;
    }
    void beep() override {}
    void setCaption(std::string_view) override {}
    void clearDrawing() override {}
    void progressFile(int32_t, int32_t) override {}
    void serveEvents() override {}
};

}  // namespace marlquin
