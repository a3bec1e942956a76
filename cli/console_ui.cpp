#include "cli/console_ui.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/driver.h"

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

}  // namespace

ConsoleUI::ConsoleUI(const RunState& run, ConsoleOptions options, std::FILE* out)
    : run_(run), options_(options), out_(out) {}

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
    eraseBar();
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
    if (options_.quiet) return;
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

void ConsoleUI::reportError(std::string_view report) { printMessage("error: ", report); }

void ConsoleUI::setCaption(std::string_view caption) { caption_ = caption; }

void ConsoleUI::busyChanged(BusyStep step) {
    if (step == BusyStep::Busy) runStart_ = std::chrono::steady_clock::now();
    else if (step == BusyStep::IdleControls) eraseBar();
}

void ConsoleUI::serveEvents() {
    if (barDue()) drawBar(caption_, -1);
}

void ConsoleUI::progressFile(int32_t lngDone, int32_t lngOf) {
    if (!barDue()) return;
    int percent = lngOf > 0 ? static_cast<int>(std::nearbyint(lngDone * (100.0 / lngOf))) : 0;
    drawBar(run_.AppTitle, percent);
}

bool ConsoleUI::barDue() {
    if (!options_.progressBar || options_.quiet) return false;
    auto now = std::chrono::steady_clock::now();
    if (now - runStart_ < kBarDelay || now - lastDraw_ < kBarInterval) return false;
    lastDraw_ = now;
    return true;
}

void ConsoleUI::drawBar(std::string_view label, int percent) {
    if (percent < 0) {
        std::fprintf(out_, "\r\033[K%.*s", static_cast<int>(label.size()), label.data());
    } else {
        int filled = std::clamp(percent, 0, 100) * kBarWidth / 100;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kBarWidth, '.');
        std::fprintf(out_, "\r\033[K[%s] %3d%% %.*s", bar.c_str(), percent, static_cast<int>(label.size()), label.data());
    }
    std::fflush(out_);
    barShown_ = true;
}

void ConsoleUI::eraseBar() {
    if (!barShown_) return;
    std::fputs("\r\033[K", out_);
    barShown_ = false;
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
    eraseBar();
    std::fwrite(prefix.data(), 1, prefix.size(), out_);  // whole, should the text hold a NUL
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
}

}  // namespace marlquin::cli
