#include "cli/console_ui.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/driver.h"
#include "mesh/reading_state.h"
#include "mesh/statement_reader.h"

namespace marlquin::cli {

namespace {

constexpr auto kBarDelay = std::chrono::milliseconds(300);     // short runs show no bar
constexpr auto kBarInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

// The path in the question "File "PATH" already exists. Overwrite files?".
std::string_view pathAskedAbout(std::string_view question) {
    constexpr std::string_view kBefore = "File \"", kAfter = "\" already exists. Overwrite files?";
    if (question.starts_with(kBefore) && question.ends_with(kAfter) && question.size() >= kBefore.size() + kAfter.size())
        return question.substr(kBefore.size(), question.size() - kBefore.size() - kAfter.size());
    return question;
}

// Warnings of no consequence for the result, shown with -v only: the standard statements the
// conversion has no use for (counted in the file's summary all the same) and corners without a
// normal (counted by info).
bool ofNoConsequence(std::string_view warning) {
    const std::string_view statement = statementQuotedBy(warning);
    return (!statement.empty() && isUnusedStandardStatement(statement)) || warning.starts_with(kMissingNormalOpening);
}

// The window's caption without the program's name at its end.
std::string_view withoutProgramTitle(std::string_view caption) {
    const std::string ending = std::string(" - ").append(kProgramTitle);
    if (caption.ends_with(ending)) caption.remove_suffix(ending.size());
    return caption == kProgramTitle ? std::string_view() : caption;
}

std::string clockTime(std::chrono::seconds time) {
    const long long total = time.count(), hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    char text[32];
    if (hours > 0) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
    else std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
    return text;
}

}  // namespace

std::string progressLine(std::string_view caption, double done, std::chrono::steady_clock::duration elapsed) {
    using std::chrono::seconds;
    std::string line;
    if (done >= 0) {
        const double fraction = std::clamp(done, 0.0, 1.0);
        const int percent = static_cast<int>(std::nearbyint(fraction * 100));
        std::string bar(static_cast<std::size_t>(fraction * kBarWidth), '#');
        bar.resize(kBarWidth, '.');
        char text[kBarWidth + 16];
        std::snprintf(text, sizeof text, "[%s] %3d%%", bar.c_str(), percent);
        line = text;
    }
    const std::string_view label = withoutProgramTitle(caption);
    if (!label.empty()) line.append(line.empty() ? "" : " ").append(label);
    const seconds spent = std::chrono::duration_cast<seconds>(elapsed);
    line.append(line.empty() ? "" : ", ").append(clockTime(spent)).append(" elapsed");
    // The rest is estimated at the pace so far, once there is one to go by.
    if (done > 0.01 && done < 1 && spent.count() > 0) {
        const auto left = seconds(static_cast<long long>(std::ceil(static_cast<double>(spent.count()) * (1 - done) / done)));
        line.append(", about ").append(clockTime(left)).append(" left");
    }
    return line;
}

ConsoleUI::ConsoleUI(const RunState& run, ConsoleOptions options, std::FILE* out)
    : run_(run), options_(options), out_(out), bar_(out) {}

Answer ConsoleUI::message(std::string_view text, Buttons buttons, Icon, std::string_view) {
    if (buttons == Buttons::OKCancel) return askOverwrite(text);
    if (buttons == Buttons::YesNo) return Answer::No;
    if (text == kCancelledByUser) {
        // Nobody cancelled when an existing file was refused for want of a terminal.
        if (!refusedOverwrite_ || askedOverwrite_) printLine("", text);
    } else if (!options_.quiet) {
        printMessage("warning: ", text);
    }
    return Answer::OK;
}

Answer ConsoleUI::askOverwrite(std::string_view question) {
    if (options_.overwrite) return Answer::OK;
    if (!options_.interactive) {
        printLine("", std::string(pathAskedAbout(question)) + " exists; use -y to overwrite it");
        refusedOverwrite_ = true;
        return Answer::Cancel;
    }
    askedOverwrite_ = true;
    bar_.erase();
    std::fprintf(out_, "%.*s [y/N] ", static_cast<int>(question.size()), question.data());
    std::fflush(out_);
    std::string reply;
    std::getline(std::cin, reply);
    if (!reply.empty() && (reply[0] == 'y' || reply[0] == 'Y')) return Answer::OK;
    refusedOverwrite_ = true;
    return Answer::Cancel;
}

// "warning: figure.obj:12: ...": the file and line the warning is about, as compilers name a
// place; a file other than the run's own (a material library) is preceded by the run's label.
void ConsoleUI::warning(std::string_view text, Place place) {
    if (options_.quiet || (!options_.verbose && ofNoConsequence(text))) return;
    if (place.file.empty()) {
        printMessage("warning: ", text);
        return;
    }
    std::string placed(place.file);
    if (place.line > 0) placed.append(":").append(std::to_string(place.line));
    printMessage("warning: ", placed.append(": ").append(text));
}

void ConsoleUI::readingSummary(std::string_view summary, std::string_view file) {
    if (options_.quiet || summary.empty()) return;
    printMessage("", std::string(file).append(": read with changes: ").append(summary));
}

// What went wrong first: the whole report, with the action and procedure it names, for a fault that
// no check of the program's own found, and with -v.
void ConsoleUI::reportError(const ErrorReport& report) {
    printNamed("error: ", options_.verbose || !report.foreseen ? report.text : report.description);
}

// Errors and timings name their file first, as the reader's messages do.
void ConsoleUI::printNamed(std::string_view prefix, std::string_view text) {
    const std::string_view names[] = {options_.fileLabel, options_.filePath, run_.SourceFile};
    auto named = [text](std::string_view name) {
        return !name.empty() && text.starts_with(name) && text.substr(name.size()).starts_with(':');
    };
    const auto first = std::ranges::find_if(names, [](std::string_view name) { return !name.empty(); });
    if (first == std::end(names) || std::ranges::any_of(names, named)) return printLine(prefix, text);
    printLine(std::string(prefix).append(*first).append(": "), text);
}

void ConsoleUI::busyChanged(BusyStep step) {
    if (step == BusyStep::Busy) {
        bar_.restart();
    } else if (step == BusyStep::IdleControls) {
        bar_.erase();
        if (options_.verbose) printTime();
    }
}

// "./figure.obj: Converting .OBJ to POV mesh in 0.042 s"
void ConsoleUI::printTime() {
    const std::chrono::duration<double> spent = bar_.elapsed();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " in %.3f s", spent.count());
    printNamed("", std::string(run_.CurrentAction).append(seconds));
}

void ConsoleUI::serveEvents() {
    if (barDue()) bar_.draw(run_.AppTitle, -1);
}

void ConsoleUI::progressFile(int32_t lngDone, int32_t lngOf) {
    if (!barDue()) return;
    bar_.draw(run_.AppTitle, lngOf > 0 ? static_cast<double>(lngDone) / lngOf : 0);
}

bool ConsoleUI::barDue() {
    if (!options_.progressBar || options_.quiet) return false;
    auto now = std::chrono::steady_clock::now();
    if (bar_.elapsed() < kBarDelay || now - lastDraw_ < kBarInterval) return false;
    lastDraw_ = now;
    return true;
}

void ProgressBar::draw(std::string_view caption, double done) {
    const std::string line = progressLine(caption, done, elapsed());
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    shown_ = true;
}

void ProgressBar::erase() {
    if (!shown_) return;
    std::fputs("\r\033[K", out_);
    shown_ = false;
}

// A message that does not name its file already is given the file's label, in the form of the
// reader's placed warnings ("error: figure.obj: ..."), so that each message of a run over several
// files can be traced to its file.
void ConsoleUI::printMessage(std::string_view kind, std::string_view text) {
    auto beginsWith = [text](const std::string& name) {
        return !name.empty() && text.starts_with(name) && text.substr(name.size()).starts_with(':');
    };
    const std::string& label = options_.fileLabel;
    if (label.empty() || beginsWith(label) || beginsWith(options_.filePath)) {
        printLine(kind, text);
        return;
    }
    printLine(std::string(kind).append(label).append(": "), text);
}

void ConsoleUI::printLine(std::string_view prefix, std::string_view text) {
    bar_.erase();
    std::fwrite(prefix.data(), 1, prefix.size(), out_);  // whole, should the text hold a NUL
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
}

}  // namespace marlquin::cli
