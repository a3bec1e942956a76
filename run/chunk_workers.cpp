/*
 * Hands out chunk numbers from a shared counter to worker threads and reports each finished chunk
 * through its own flag. The constructor starts the threads, each looping in runNext until the
 * numbers run out or stop is called. waitFor makes the calling thread run chunks, serve events or
 * sleep until the flag of its chunk is set, then throws what the task threw. runEach and runAside
 * wrap this for callers that need no chunk-by-chunk results.
 */
#include "run/chunk_workers.h"

#include <algorithm>
#include <system_error>

#include "platform/cpus.h"

namespace marlquin {

unsigned threadsFor(unsigned asked) { return asked != 0 ? asked : platform::usableCpus(); }

// With 8 threads, 3 jobs get 2 each; 10 jobs would get 0 by the division, which is raised to 1.
unsigned threadsEachOf(unsigned jobs, unsigned asked) { return std::max(1u, threadsFor(asked) / jobs); }

void ChunkWorkers::runEach(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task,
                           std::function<void()> serve) {
    ChunkWorkers workers(count, threads, std::move(task), std::move(serve));
    // If a chunk failed, waitFor throws here and the destructor of workers skips the chunks not
    // begun and joins the threads before the error leaves.
    for (std::size_t chunk = 0; chunk < count; ++chunk) workers.waitFor(chunk);
}

void ChunkWorkers::runAside(const std::function<void()>& work, std::function<void()> serve) {
    runEach(1, 1, [&](std::size_t, unsigned) { work(); }, std::move(serve));
}

ChunkWorkers::ChunkWorkers(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task,
                           std::function<void()> serve)
    : count_(count),
      task_(std::move(task)),
      serve_(std::move(serve)),
      lastServed_(std::chrono::steady_clock::now()),
      done_(new std::atomic<bool>[count]),
      failures_(new std::exception_ptr[count]) {
    for (std::size_t i = 0; i < count; ++i) done_[i].store(false, std::memory_order_relaxed);
    threads = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max(threads, 1u)));  // none idle from the start
    // For 3 chunks and 8 threads asked, threads is 3: without serve 2 start and the caller is
    // worker 2; with serve all 3 start and the caller runs none.
    const unsigned started = serve_ ? threads : threads - 1;
    threads_.reserve(started);
    for (unsigned worker = 0; worker < started; ++worker) {
        try {
            threads_.emplace_back([this, worker] {
                while (runNext(worker)) {}
            });
        } catch (const std::system_error&) {
            break;  // the calling thread runs whatever the others leave
        }
    }
    callerWorker_ = static_cast<unsigned>(threads_.size());
    callerRuns_ = callerWorker_ < threads;
}

bool ChunkWorkers::runNext(unsigned worker) {
    if (stopping_.load(std::memory_order_relaxed)) return false;
    const std::size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= count_) return false;
    try {
        task_(chunk, worker);
    } catch (...) {
        // Stored before the release below, so a waiter that sees the flag set also sees the
        // exception.
        failures_[chunk] = std::current_exception();
    }
    done_[chunk].store(true, std::memory_order_release);
    if (serve_) {
        // Taken and let go so that the waiting thread is either before its test or in its wait.
        { std::lock_guard lock(mutex_); }
        chunkDone_.notify_all();
    } else {
        done_[chunk].notify_all();
    }
    return true;
}

void ChunkWorkers::serveWhenDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastServed_ < kServingInterval) return;
    serve_();
    lastServed_ = std::chrono::steady_clock::now();
}

void ChunkWorkers::waitFor(std::size_t chunk) {
    const auto done = [&] { return done_[chunk].load(std::memory_order_acquire); };
    while (!done()) {
        // The chunk run here is the next one free, not necessarily the one waited for.
        if (callerRuns_ && runNext(callerWorker_)) {
            if (serve_) serveWhenDue();
            continue;
        }
        if (!serve_) {
            done_[chunk].wait(false, std::memory_order_acquire);
            continue;
        }
        std::unique_lock lock(mutex_);
        waitServing(lock, chunkDone_, done, serve_);
    }
    if (failures_[chunk]) std::rethrow_exception(failures_[chunk]);
}

void ChunkWorkers::stop() {
    stopping_.store(true, std::memory_order_relaxed);
    // The threads are cleared after joining, so the destructor can call this again after an
    // explicit stop.
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace marlquin
