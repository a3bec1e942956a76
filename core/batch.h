#pragma once
// Several entries converted in one batch: each entry's run on one of a few threads at once (or
// one after another), each told on the calling thread in the order of the entries, what it said
// and what became of it, as soon as it and those before it are done; a policy for what a failure
// does to the entries after it; one outcome an entry.
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/driver.h"

namespace marlquin {

enum class BatchPolicy {
    GoOnPastAFailure,       // every entry is tried
    StopAtTheFirstFailure,  // no entry begins after one has failed, and those running are asked to stop
};

class Batch {
public:
    // Entry i's run, on a thread of the batch's, with a user interface of its own that keeps what
    // the entry says until it is told; returns the entry's outcome.
    using Run = std::function<RunOutcome(std::size_t i)>;
    // On the calling thread, in the order of the entries: what entry i said is told and its result
    // taken. False ends the batch there.
    using Tell = std::function<bool(std::size_t i, RunOutcome outcome)>;

    Batch(unsigned jobs, BatchPolicy policy) : jobs_(jobs), policy_(policy) {}

    // Runs the entries 0 to count - 1, jobs at once, the calling thread among them unless serve is
    // given, which is then called every few milliseconds while the calling thread waits; with one
    // job and no serve, each on the calling thread and told before the next begins. Returns an outcome for each
    // entry: Cancelled for those not told. What a run or tell throws ends the batch and is thrown
    // again here, once the runs under way have ended.
    std::vector<RunOutcome> run(std::size_t count, const Run& run, const Tell& tell, std::function<void()> serve = {});

    // Ends the batch: no entry begins from now on, and the running ones see stopping().
    void stop() { stopping_.store(true, std::memory_order_relaxed); }
    const std::atomic<bool>& stopping() const { return stopping_; }

private:
    const unsigned jobs_;
    const BatchPolicy policy_;
    std::atomic<bool> stopping_{false};
};

// What a batch did with an entry that went well, by its action: "converted", "imported", "exported".
std::string_view doneWordOf(std::string_view action);

// How a batch went, named as the user knows the entries: "20 of 22 files converted; failed: a.obj,
// b.obj; not converted: c.obj". done is what a finished entry was (doneWordOf).
std::string runSummary(std::string_view done, std::span<const std::string> names, std::span<const RunOutcome> outcomes);

// The box that sums up a batch whose warnings were held back until its end: runSummary, then
// "; warnings: " and the entries that warned; in its details, under the name of each entry that
// failed or warned, its error report and its warnings. Nothing when every entry went well
// without a warning.
struct BatchBox {
    std::string summary, details;
    bool failed = false;
};
std::optional<BatchBox> batchBoxOf(std::string_view action, std::span<const std::string> names,
                                   std::span<const EntryResult> results, std::span<const std::vector<std::string>> warnings);

// What an entry's run says, kept until the entry is told and told then, on the thread that serves
// the user, in the order it came. The run answers no question: OK, and Yes to a yes-or-no one
// (the batch asks what it must before it puts an entry's files in place). Its serving of events
// marks the run cancelled once the batch stops. The run state is looked at only while the run goes on.
class RecordedMessages final : public UserInterface {
public:
    enum class Kind { Message, Warning, Summary };
    // Whether a message is told; every one is without it.
    using Filter = std::function<bool(Kind kind, const std::string& text)>;

    RecordedMessages(RunState& run, const std::atomic<bool>& stopping) : run_(run), stopping_(stopping) {}

    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override;
    void warning(std::string_view text, Place place) override;
    void readingSummary(std::string_view summary, std::string_view file) override;
    void beep() override {}
    void setCaption(std::string_view) override {}
    void clearDrawing() override {}
    void progressFile(int32_t, int32_t) override { serveEvents(); }
    void serveEvents() override {
        if (stopping_.load(std::memory_order_relaxed)) run_.Cancelled = true;
    }

    void tell(UserInterface& ui, const Filter& fresh = {}) const;

private:
    struct Said {
        Kind kind;
        std::string text;
        std::string file;
        int32_t line = 0;
        Buttons buttons = Buttons::OK;
        Icon icon = Icon::None;
        std::string title;
    };

    RunState& run_;
    const std::atomic<bool>& stopping_;
    std::vector<Said> said_;
};

}  // namespace marlquin
