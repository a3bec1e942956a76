#pragma once
// The one port through which the conversion core talks to the user. The windows, the command
// line and the tests each implement it. Cancel and exit requests reach the core only as the
// RunState flags, which an implementation sets while it serves events.
#include <cstdint>
#include <string_view>

namespace marlquin {

enum class Buttons { OK, OKCancel, YesNo };
enum class Icon { None, Question, Exclamation };
enum class Answer { OK, Cancel, Yes, No };

inline constexpr std::string_view kProgramTitle = "Marlquin";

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
    // The run's single error report (the driver beeps before it).
    virtual void reportError(std::string_view report) { message(report); }
    // A run starts or ends; a window enables and hides its controls here.
    virtual void busyChanged(bool /*busy*/) {}
};

}  // namespace marlquin
