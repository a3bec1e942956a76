// The batch runner: entries told in their order however their runs end, what a failure does to
// the entries after it under each policy, a tell that ends the batch, one outcome an entry; an
// entry's messages kept and told later in the order they came.
#include "core/batch.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/recording_ui.h"

namespace marlquin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr RunOutcome kDone = RunOutcome::Done, kFailed = RunOutcome::Failed, kCancelled = RunOutcome::Cancelled;

// A count that runs wait on until other threads have raised it far enough.
class Gate {
public:
    // The count is raised under the lock, and every waiter is then woken to test it against its
    // own target, since waiters may want different counts.
    void note() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    void waitForCount(int count) {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping and after each wake, so a note that came before
        // the wait is not lost and a stray wake does not let the run through.
        changed_.wait(lock, [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(Batch, EntriesAreToldInTheirOrderThoughTheLaterOnesEndFirst) {
    Gate finished;
    std::vector<std::size_t> told;
    std::vector<int> finishedWhenTold;
    // Entry 0 blocks until two others have noted, so the batch has to run at least two entries at
    // a time; one at a time, this test would never end.
    Batch batch(3, BatchPolicy::GoOnPastAFailure);
    const std::vector<RunOutcome> outcomes = batch.run(
        3,
        [&](std::size_t i) {
            if (i == 0) finished.waitForCount(2);  // the first ends last
            finished.note();
            return i == 1 ? kFailed : kDone;
        },
        [&](std::size_t i, RunOutcome) {
            told.push_back(i);
            // The count is taken inside the tell, to show how many runs had ended by then. Entry 0
            // notes only after two others have, so its tell must see 2 + 1 = 3.
            finishedWhenTold.push_back(finished.count());
            return true;
        },
        [] {});
    EXPECT_THAT(told, ElementsAre(0, 1, 2));
    EXPECT_EQ(finishedWhenTold.front(), 3) << "told once it and those before it are done";
    EXPECT_THAT(outcomes, ElementsAre(kDone, kFailed, kDone));
}

TEST(Batch, APolicySaysWhetherTheEntriesAfterAFailureRun) {
    struct Case {
        BatchPolicy policy;
        std::vector<RunOutcome> given, outcomes;
        // The indexes that are expected to run, which can be fewer than the outcomes: in the
        // second case entry 2 never runs, yet still has the outcome kCancelled.
        std::vector<std::size_t> run;
    } cases[] = {
        {BatchPolicy::GoOnPastAFailure, {kDone, kFailed, kDone}, {kDone, kFailed, kDone}, {0, 1, 2}},
        {BatchPolicy::StopAtTheFirstFailure, {kDone, kFailed, kDone}, {kDone, kFailed, kCancelled}, {0, 1}},
        {BatchPolicy::StopAtTheFirstFailure, {kDone, kCancelled, kDone}, {kDone, kCancelled, kDone}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> run, told;
        const std::vector<RunOutcome> outcomes = Batch(1, c.policy).run(
            c.given.size(),
            [&](std::size_t i) {
                run.push_back(i);
                EXPECT_EQ(told.size(), i) << "one after another, each told before the next begins";
                return c.given[i];
            },
            [&](std::size_t i, RunOutcome) {
                told.push_back(i);
                return true;
            });
        EXPECT_THAT(outcomes, ElementsAreArray(c.outcomes));
        EXPECT_THAT(run, ElementsAreArray(c.run));
        // A failed entry is told like any other, while an entry that never began is not: the
        // second case tells 0 and 1 only.
        EXPECT_EQ(told, run);
    }
}

TEST(Batch, ATellThatSaysNoEndsTheBatch) {
    std::vector<std::size_t> run;
    // The policy goes on past failures and no run fails here, so only the false from the tell can
    // end the batch.
    const std::vector<RunOutcome> outcomes = Batch(1, BatchPolicy::GoOnPastAFailure)
                                                 .run(
                                                     3,
                                                     [&](std::size_t i) {
                                                         run.push_back(i);
                                                         return kCancelled;
                                                     },
                                                     [](std::size_t, RunOutcome) { return false; });
    EXPECT_THAT(run, ElementsAre(0));
    // Entry 0 is cancelled by its own run's answer, entries 1 and 2 because they never ran; the
    // list still has one outcome for each.
    EXPECT_THAT(outcomes, ElementsAre(kCancelled, kCancelled, kCancelled));
}

// At once, a failure asks the entries under way to stop; they are not told, and count as cancelled.
TEST(Batch, AtOnceAFailureStopsTheEntriesUnderWay) {
    Batch batch(2, BatchPolicy::StopAtTheFirstFailure);
    std::vector<std::size_t> told;
    Gate secondBegun;
    bool sawTheStop = false;
    const std::vector<RunOutcome> outcomes = batch.run(
        3,
        [&](std::size_t i) {
            if (i == 0) return kFailed;
            if (i == 1) {
                // The note has to come before the loop: entry 0's tell waits for it, and the loop
                // ends only once the batch is stopping.
                secondBegun.note();
                while (!batch.stopping().load()) std::this_thread::yield();
                sawTheStop = true;
            }
            return kCancelled;
        },
        [&](std::size_t i, RunOutcome) {
            // Entry 0's tell is held until entry 1 is inside its run, so that there is an entry
            // under way for the failure to stop. Without the wait, entry 1 might never begin and
            // sawTheStop would stay false.
            secondBegun.waitForCount(1);
            told.push_back(i);
            return true;
        },
        [] {});
    // Entry 1 did run to its end, but after the stop, so it is not told.
    EXPECT_THAT(told, ElementsAre(0));
    EXPECT_TRUE(sawTheStop);
    EXPECT_THAT(outcomes, ElementsAre(kFailed, kCancelled, kCancelled));
}

TEST(Batch, WhatATellThrowsIsThrownOnceTheRunsUnderWayHaveEnded) {
    Batch batch(2, BatchPolicy::GoOnPastAFailure);
    Gate secondBegun;
    bool secondEnded = false;
    EXPECT_THROW(batch.run(
                     2,
                     [&](std::size_t i) {
                         // Entry 1 leaves its loop only when the batch is stopping, so a throwing
                         // tell must raise that flag or the test hangs.
                         if (i == 1) {
                             secondBegun.note();
                             while (!batch.stopping().load()) std::this_thread::yield();
                             secondEnded = true;
                         }
                         return kDone;
                     },
                     [&](std::size_t, RunOutcome) -> bool {
                         // Entry 1 must have begun before the throw, or there would be no run
                         // under way to wait for. The lambda names its bool result because a body
                         // that only throws would be deduced as void.
                         secondBegun.waitForCount(1);
                         throw std::runtime_error("the frame's files could not be placed");
                     },
                     [] {}),
                 std::runtime_error);
    // The runs hold references to this test's locals, so run must not let the exception out while
    // entry 1 is still going.
    EXPECT_TRUE(secondEnded);
}

// The box's words, which the window and the command line share: the summary, the entries that
// warned, each failed or warned entry's report and warnings under its name.
TEST(BatchBox, SumsUpTheEntriesThatFailedOrWarned) {
    // Names, results and warnings are matched by index, one of each an entry.
    const std::vector<std::string> names{"a.obj", "b.obj", "c.obj"};
    const std::vector<EntryResult> results{{kDone, {}}, {kFailed, "An unexpected error ..."}, {kDone, {}}};
    const std::vector<std::vector<std::string>> warnings{{}, {}, {"c.obj:4: no such material"}};
    const std::optional<BatchBox> box = batchBoxOf(kExportAction, names, results, warnings);
    ASSERT_TRUE(box.has_value());
    // An entry that warned still counts as exported: a.obj and c.obj make the 2, and c.obj is
    // named again among the warnings.
    EXPECT_EQ(box->summary, "2 of 3 files exported; failed: b.obj; warnings: c.obj");
    // Each entry's lines are indented under its name, with a blank line between entries; a.obj has
    // nothing to say and is left out.
    EXPECT_EQ(box->details, "b.obj:\n  An unexpected error ...\n\nc.obj:\n  c.obj:4: no such material\n");
    EXPECT_TRUE(box->failed);

    const std::vector<EntryResult> cancelled{{kDone, {}}, {kCancelled, {}}, {kCancelled, {}}};
    const std::vector<std::vector<std::string>> none(3);
    // Cancelled entries alone, with neither a failure nor a warning, give no box.
    EXPECT_FALSE(batchBoxOf(kConvertAction, names, cancelled, none).has_value()) << "nothing to tell";
    const std::vector<std::vector<std::string>> warned{{"a warning"}, {}, {}};
    // The same results with one warning do give a box, and it then names the cancelled entries
    // too, as not imported.
    const std::optional<BatchBox> imported = batchBoxOf(kImportAction, names, cancelled, warned);
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->summary, "1 of 3 files imported; not imported: b.obj, c.obj; warnings: a.obj");
    EXPECT_FALSE(imported->failed);
}

TEST(RecordedMessages, KeepWhatARunSaysAndTellItInOrderAsked) {
    RunState run;
    std::atomic<bool> stopping{false};
    RecordedMessages recorded(run, stopping);
    // The question is answered Yes on the spot and kept, to be told below with its buttons and
    // icon.
    EXPECT_EQ(recorded.message("Overwrite?", Buttons::YesNo, Icon::Question, "Marlquin"), Answer::Yes) << "asks nobody";
    recorded.warning("no such material", {"walk_1.obj", 12});
    recorded.readingSummary("2 lines skipped", "walk_1.obj");
    recorded.warning("left out", {"walk_1.obj", 13});
    recorded.serveEvents();
    EXPECT_FALSE(run.Cancelled);
    stopping = true;
    // The flag was raised after the last serveEvents, so it is this progress call that has to
    // carry the stop into run.Cancelled.
    recorded.progressFile(1, 2);
    EXPECT_TRUE(run.Cancelled) << "a run sees the batch stop when it serves events";

    testing::RecordingUI ui;
    // The filter is asked with each message's text, and false drops it: of the three messages
    // kept, "left out" goes and two reach the window.
    recorded.tell(ui, [](RecordedMessages::Kind, const std::string& text) { return text != "left out"; });
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Overwrite?");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ui.messages[0].icon, Icon::Question);
    EXPECT_EQ(ui.messages[1].text, "no such material");
    EXPECT_EQ(ui.messages[1].file, "walk_1.obj");
    EXPECT_EQ(ui.messages[1].line, 12);
    // The reading summary arrives apart from the messages, so it does not count among the two
    // above.
    EXPECT_THAT(ui.summaries, ElementsAre("walk_1.obj: 2 lines skipped"));
}

}  // namespace
}  // namespace marlquin
