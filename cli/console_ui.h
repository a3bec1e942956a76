#pragma once
// The command line's user interface: warnings and the error report on standard error, the
// overwrite question on a terminal, and a progress bar while long files are read or written.
#include <chrono>
#include <cstdio>
#include <string>

#include "run/run_state.h"
#include "run/user_interface.h"

namespace marlquin::cli {

struct ConsoleOptions {
    bool quiet = false;            // errors only
    bool verbose = false;          // also the warnings of no consequence, errors' procedures, timings
    bool overwrite = false;        // answer the overwrite question with OK
    bool interactive = false;      // standard input is a terminal: the question may be asked
    bool progressBar = false;      // standard error is a terminal
    // The file named at the start of every warning and error, when several are converted, as the
    // user named it; and its path as the reader names it, in messages that name it already.
    std::string fileLabel;
    std::string filePath;
};

// The progress line: a bar and the percentage done (when done, from 0 to 1, is known; negative
// when not), the caption without the program's name, the time elapsed and an estimate of the time
// left at the pace so far.
std::string progressLine(std::string_view caption, double done, std::chrono::steady_clock::duration elapsed);

// The progress line on a terminal, drawn over itself and erased before anything else is printed;
// its time elapsed counts from its making, or from the last restart.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE* out = stderr) : out_(out) {}

    void restart() { start_ = std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::duration elapsed() const { return std::chrono::steady_clock::now() - start_; }
    void draw(std::string_view caption, double done);
    void erase();

private:
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool shown_ = false;
};

class ConsoleUI final : public UserInterface {
public:
    ConsoleUI(const RunState& run, ConsoleOptions options, std::FILE* out = stderr);

    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override;
    void beep() override {}
    void setCaption(std::string_view) override {}  // the progress line shows the run's own title
    void clearDrawing() override {}
    void progressFile(int32_t lngDone, int32_t lngOf) override;
    void serveEvents() override;
    void warning(std::string_view text, Place place) override;
    void readingSummary(std::string_view summary, std::string_view file) override;
    void reportError(const ErrorReport& report) override;
    void busyChanged(BusyStep step) override;

    bool refusedOverwrite() const { return refusedOverwrite_; }
    // The overwrite question was answered on the terminal (not refused for want of one).
    bool askedOverwrite() const { return askedOverwrite_; }

private:
    Answer askOverwrite(std::string_view question);
    void printLine(std::string_view prefix, std::string_view text);
    void printMessage(std::string_view kind, std::string_view text);
    void printNamed(std::string_view prefix, std::string_view text);
    void printTime();
    bool barDue();

    const RunState& run_;
    ConsoleOptions options_;
    std::FILE* out_;
    ProgressBar bar_;  // its time elapsed is the run's, counted from Busy
    bool refusedOverwrite_ = false;
    bool askedOverwrite_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace marlquin::cli
