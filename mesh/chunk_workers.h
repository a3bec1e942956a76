#pragma once
// Runs a task for each of the chunks 0 to count - 1 on several threads, which take the chunks in
// order, while the calling thread waits for the chunks one after another (and, while it waits,
// runs chunks itself).
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace marlquin {

// The threads to use when asked for `asked`: 0 asks for one per hardware thread.
unsigned threadsFor(unsigned asked);

// Work done in chunks costs a pass more than done in order (to count what each chunk holds, or to
// check it), which two threads barely win back.
inline constexpr unsigned kFewestThreadsForChunks = 3;

class ChunkWorkers {
public:
    // task(chunk, worker) runs with worker 0 to threads - 1, the calling thread being the last
    // of them; what it throws is thrown again by waitFor for its chunk. Fewer threads start when
    // the system refuses more.
    ChunkWorkers(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task);
    ChunkWorkers(const ChunkWorkers&) = delete;
    ChunkWorkers& operator=(const ChunkWorkers&) = delete;
    ~ChunkWorkers() { stop(); }

    // Runs the task for every chunk and returns once all have run.
    static void runEach(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task);

    // Returns once the task for the chunk has run.
    void waitFor(std::size_t chunk);
    // Chunks not begun yet are skipped; returns once the running ones have ended.
    void stop();

private:
    bool runNext(unsigned worker);

    const std::size_t count_;
    const unsigned callerWorker_;
    std::function<void(std::size_t, unsigned)> task_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::unique_ptr<std::exception_ptr[]> failures_;
    std::vector<std::thread> threads_;
};

}  // namespace marlquin
