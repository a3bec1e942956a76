// The chunk workers: the serving caller leaves chunks to the workers and serves events meanwhile,
// work aside off the calling thread, and a task's exception back at the caller.
#include "run/chunk_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace marlquin {
namespace {

using namespace std::chrono_literals;

// What the threads did: where each task ran, where each serving ran, and whether two tasks ever
// ran at once under one worker number. A task may last until the caller has served a number of
// times (a minute at most), however fast this machine runs.
struct Trace {
    std::mutex mutex;
    std::set<std::thread::id> taskThreads;
    std::vector<unsigned> workers;
    std::atomic<int> servings{0};
    bool servedElsewhere = false;
    bool workerShared = false;
    std::vector<std::atomic<bool>> busy = std::vector<std::atomic<bool>>(8);
    const std::thread::id caller = std::this_thread::get_id();

    void task(unsigned worker, std::chrono::milliseconds takes, int untilServed = 0) {
        if (busy[worker].exchange(true)) workerShared = true;
        std::this_thread::sleep_for(takes);
        const auto deadline = std::chrono::steady_clock::now() + 1min;
        while (servings < untilServed && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        busy[worker] = false;
        std::lock_guard lock(mutex);
        taskThreads.insert(std::this_thread::get_id());
        workers.push_back(worker);
    }
    std::function<void()> serve() {
        return [this] {
            servedElsewhere = servedElsewhere || std::this_thread::get_id() != caller;
            ++servings;
        };
    }
};

// A chunk that lasts for several servings keeps the calling thread serving, never working; the
// chunks run on their own threads under distinct worker numbers.
TEST(ChunkWorkers, ServingCallerLeavesTheChunksToWorkersAndServesWhileALongOneRuns) {
    Trace trace;
    ChunkWorkers::runEach(
        12, 3, [&](std::size_t k, unsigned worker) { trace.task(worker, 1ms, k == 1 ? 4 : 0); }, trace.serve());
    EXPECT_EQ(trace.workers.size(), 12u);
    EXPECT_EQ(trace.taskThreads.count(trace.caller), 0u);
    for (unsigned worker : trace.workers) EXPECT_LT(worker, 3u);
    EXPECT_FALSE(trace.workerShared);
    EXPECT_GE(trace.servings.load(), 4);
    EXPECT_FALSE(trace.servedElsewhere);
}

TEST(ChunkWorkers, WithoutServingTheCallerIsTheLastWorker) {
    Trace trace;
    ChunkWorkers::runEach(1, 1, [&](std::size_t, unsigned worker) { trace.task(worker, 0ms); });
    EXPECT_EQ(trace.workers, std::vector<unsigned>{0});
    EXPECT_EQ(trace.taskThreads, std::set<std::thread::id>{trace.caller});
}

TEST(ChunkWorkers, WorkAsideRunsOffTheCallingThreadWhileItServes) {
    Trace trace;
    ChunkWorkers::runAside([&] { trace.task(0, 0ms, 2); }, trace.serve());
    EXPECT_EQ(trace.workers.size(), 1u);
    EXPECT_EQ(trace.taskThreads.count(trace.caller), 0u);
    EXPECT_GE(trace.servings.load(), 2);
    EXPECT_FALSE(trace.servedElsewhere);
    // Without a way to serve, the work is the calling thread's.
    Trace alone;
    ChunkWorkers::runAside([&] { alone.task(0, 0ms); }, {});
    EXPECT_EQ(alone.taskThreads, std::set<std::thread::id>{alone.caller});
}

TEST(ChunkWorkers, WhatATaskThrowsComesBackToTheServingCaller) {
    int served = 0;
    const auto serve = [&] { ++served; };
    ChunkWorkers workers(
        4, 2,
        [](std::size_t k, unsigned) {
            std::this_thread::sleep_for(20ms);
            if (k == 2) throw std::runtime_error("chunk 2");
        },
        serve);
    workers.waitFor(0);
    workers.waitFor(1);
    EXPECT_THROW(workers.waitFor(2), std::runtime_error);
    EXPECT_THROW(ChunkWorkers::runAside([] { throw std::runtime_error("aside"); }, serve), std::runtime_error);
}

}  // namespace
}  // namespace marlquin
