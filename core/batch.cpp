/*
 * Runs a list of entries in turn on the calling thread or spread over workers, while results are
 * always told on the calling thread in entry order. An atomic flag, shared by the run loop, the
 * workers and each entry's recorder, carries the request to stop. What an entry says is recorded
 * during its run and replayed later to the real user interface. The outcomes gathered are turned
 * into a summary line and a box of details.
 */
#include "core/batch.h"

#include <algorithm>

#include "run/chunk_workers.h"

namespace marlquin {

namespace {

// A false goOn ends the batch under either policy; a Cancelled outcome by itself ends it under
// neither.
bool endsTheBatch(BatchPolicy policy, RunOutcome outcome, bool goOn) {
    return !goOn || (policy == BatchPolicy::StopAtTheFirstFailure && outcome == RunOutcome::Failed);
}

}  // namespace

std::vector<RunOutcome> Batch::run(std::size_t count, const Run& run, const Tell& tell, std::function<void()> serve) {
    std::vector<RunOutcome> outcomes(count, RunOutcome::Cancelled);
    // Nothing sets stopping_ back to false, and the threaded path below ends by setting it, so
    // such a run needs a Batch of its own.
    if (jobs_ <= 1 && !serve) {
        for (std::size_t i = 0; i < count && !stopping_.load(std::memory_order_relaxed); ++i) {
            outcomes[i] = run(i);
            if (endsTheBatch(policy_, outcomes[i], tell(i, outcomes[i]))) break;
        }
        return outcomes;
    }
    // Chars rather than bools: vector<bool> packs its elements into shared words, so two workers
    // marking neighbouring entries would race.
    std::vector<char> ran(count, 0);  // each written by its worker before waitFor returns it
    ChunkWorkers workers(
        count, jobs_,
        [&](std::size_t i, unsigned) {
            // An entry skipped here leaves its ran at 0, which is how the telling loop learns that
            // it never began.
            if (stopping_.load(std::memory_order_relaxed)) return;
            outcomes[i] = run(i);
            ran[i] = 1;
        },
        std::move(serve));
    std::size_t told = 0;
    try {
        for (; told < count; ++told) {
            workers.waitFor(told);
            if (ran[told] == 0) break;  // the batch was ended before the entry began
            if (endsTheBatch(policy_, outcomes[told], tell(told, outcomes[told]))) {
                // The entry that ends the batch has been told, so it is counted and keeps its
                // outcome. If entry 2 of five fails under StopAtTheFirstFailure, told becomes 3
                // and entries 3 and 4 end as Cancelled, even if a worker had finished them.
                ++told;
                break;
            }
        }
    } catch (...) {
        // Set before the unwinding reaches workers, so entries not yet begun are skipped and
        // running ones can see the stop.
        stop();
        throw;
    }
    stop();
    // This comes before the fill, as a run still under way would write its own slot of outcomes.
    workers.stop();
    std::fill(outcomes.begin() + static_cast<std::ptrdiff_t>(told), outcomes.end(), RunOutcome::Cancelled);
    return outcomes;
}

std::string_view doneWordOf(std::string_view action) {
    if (action == kImportAction) return "imported";
    if (action == kExportAction || action == kExportOBJAction) return "exported";
    return "converted";
}

// Names and outcomes are matched by index, so names must be at least as long. Done, Failed,
// Cancelled for a, b, c gives "1 of 3 files converted; failed: b; not converted: c".
std::string runSummary(std::string_view done, std::span<const std::string> names, std::span<const RunOutcome> outcomes) {
    std::string failed, notDone;
    std::size_t doneCount = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i] == RunOutcome::Done) {
            ++doneCount;
            continue;
        }
        std::string& list = outcomes[i] == RunOutcome::Failed ? failed : notDone;
        list.append(list.empty() ? "" : ", ").append(names[i]);
    }
    std::string line = std::to_string(doneCount) + " of " + std::to_string(outcomes.size()) + " files " + std::string(done);
    if (!failed.empty()) line.append("; failed: ").append(failed);
    if (!notDone.empty()) line.append("; not ").append(done).append(": ").append(notDone);
    return line;
}

std::optional<BatchBox> batchBoxOf(std::string_view action, std::span<const std::string> names,
                                   std::span<const EntryResult> results, std::span<const std::vector<std::string>> warnings) {
    std::string warned, details;
    std::vector<RunOutcome> outcomes;
    for (std::size_t i = 0; i < results.size(); ++i) {
        outcomes.push_back(results[i].outcome);
        // A cancelled entry without warnings is passed over too, so a batch that was only
        // cancelled yields no box.
        if (results[i].outcome != RunOutcome::Failed && warnings[i].empty()) continue;
        if (!warnings[i].empty()) warned.append(warned.empty() ? "" : ", ").append(names[i]);
        details.append(details.empty() ? "" : "\n").append(names[i]).append(":\n");
        if (results[i].outcome == RunOutcome::Failed) details.append("  ").append(results[i].report).append("\n");
        for (const std::string& warning : warnings[i]) details.append("  ").append(warning).append("\n");
    }
    if (details.empty()) return std::nullopt;
    BatchBox box{runSummary(doneWordOf(action), names, outcomes), std::move(details),
                 std::ranges::find(outcomes, RunOutcome::Failed) != outcomes.end()};
    if (!warned.empty()) box.summary.append("; warnings: ").append(warned);
    return box;
}

// The texts are copied because tell reads them after this call has returned.
Answer RecordedMessages::message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) {
    said_.push_back({Kind::Message, std::string(text), {}, 0, buttons, icon, std::string(title)});
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::OK;
}

void RecordedMessages::warning(std::string_view text, Place place) {
    said_.push_back({Kind::Warning, std::string(text), std::string(place.file), place.line, Buttons::OK, Icon::None, {}});
}

void RecordedMessages::readingSummary(std::string_view summary, std::string_view file) {
    said_.push_back({Kind::Summary, std::string(summary), std::string(file), 0, Buttons::OK, Icon::None, {}});
}

// The record is not emptied, so a second call tells everything again. The answers the user
// interface gives to replayed messages are dropped, as the run has already gone on with its own.
void RecordedMessages::tell(UserInterface& ui, const Filter& fresh) const {
    for (const Said& said : said_) {
        if (fresh && !fresh(said.kind, said.text)) continue;
        switch (said.kind) {
            case Kind::Message: ui.message(said.text, said.buttons, said.icon, said.title); break;
            case Kind::Warning: ui.warning(said.text, {said.file, said.line}); break;
            case Kind::Summary: ui.readingSummary(said.text, said.file); break;
        }
    }
}

}  // namespace marlquin
