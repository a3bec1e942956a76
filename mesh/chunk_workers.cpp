/*
 * Threads and the caller draw chunk numbers from one shared counter, so no chunk runs twice. A
 * finished chunk stores its exception, if any, then sets the flag waitFor sleeps on. Chunks
 * skipped by stop never set theirs, so waiting for one afterwards would not return.
 */
#include "mesh/chunk_workers.h"

#include <algorithm>
#include <system_error>

namespace marlquin {

unsigned threadsFor(unsigned asked) { return asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency()); }

void ChunkWorkers::runEach(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task) {
    ChunkWorkers workers(count, threads, std::move(task));
    // If this rethrows, the destructor of workers skips unbegun chunks and joins the threads
    // first.
    for (std::size_t chunk = 0; chunk < count; ++chunk) workers.waitFor(chunk);
}

// threads must be at least 1: with 4, workers 0 to 2 are started and the caller is worker 3.
ChunkWorkers::ChunkWorkers(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task)
    : count_(count),
      callerWorker_(threads - 1),
      task_(std::move(task)),
      done_(new std::atomic<bool>[count]),
      failures_(new std::exception_ptr[count]) {
    for (std::size_t i = 0; i < count; ++i) done_[i].store(false, std::memory_order_relaxed);
    threads_.reserve(callerWorker_);
    for (unsigned worker = 0; worker < callerWorker_; ++worker) {
        try {
            threads_.emplace_back([this, worker] {
                while (runNext(worker)) {}
            });
        } catch (const std::system_error&) {
            break;  // the calling thread runs whatever the others leave
        }
    }
}

bool ChunkWorkers::runNext(unsigned worker) {
    if (stopping_.load(std::memory_order_relaxed)) return false;
    const std::size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= count_) return false;
    try {
        task_(chunk, worker);
    } catch (...) {
        failures_[chunk] = std::current_exception();
    }
    // Pairs with the acquire in waitFor, making the task's writes and failures_[chunk] visible
    // there.
    done_[chunk].store(true, std::memory_order_release);
    done_[chunk].notify_all();
    return true;
}

void ChunkWorkers::waitFor(std::size_t chunk) {
    while (!done_[chunk].load(std::memory_order_acquire)) {
        // Before stop, false means every chunk is taken, so another thread is finishing this one
        // and will notify.
        if (!runNext(callerWorker_)) done_[chunk].wait(false, std::memory_order_acquire);
    }
    if (failures_[chunk]) std::rethrow_exception(failures_[chunk]);
}

void ChunkWorkers::stop() {
    stopping_.store(true, std::memory_order_relaxed);
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace marlquin
