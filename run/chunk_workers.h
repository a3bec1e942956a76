#pragma once
// Runs a task for each of the chunks 0 to count - 1 on several threads, which take the chunks in
// order, while the calling thread waits for the chunks one after another. The calling thread
// either runs chunks itself while it waits or, given a way to serve the user's events, leaves
// the chunks to threads of their own and serves the events every few milliseconds, so that a
// window stays lively however long a chunk takes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace marlquin {

// The threads to use when asked for `asked`: 0 asks for one per processor this process may run on.
unsigned threadsFor(unsigned asked);
// The share of those threads each of `jobs` run at once gets: at least one.
unsigned threadsEachOf(unsigned jobs, unsigned asked = 0);

// Work done in chunks costs a pass more than done in order (to count what each chunk holds, or to
// check it), which two threads barely win back.
inline constexpr unsigned kFewestThreadsForChunks = 3;

// How long a thread that waits on others goes without serving the user's events.
inline constexpr std::chrono::milliseconds kServingInterval{5};

// Waits on `changed` until ready() holds, calling serve() (when set) without the lock every
// kServingInterval meanwhile. Only the thread that owns the user interface waits so.
template <class Ready>
void waitServing(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, const Ready& ready,
                 const std::function<void()>& serve) {
    if (!serve) {
        changed.wait(lock, ready);
        return;
    }
    while (!changed.wait_for(lock, kServingInterval, ready)) {
        lock.unlock();
        serve();
        lock.lock();
    }
}

class ChunkWorkers {
public:
    // task(chunk, worker) runs with worker 0 to threads - 1; what it throws is thrown again by
    // waitFor for its chunk. Without serve the calling thread is one of the workers; with it,
    // it serves events while it waits. Fewer threads start when the system refuses more, and the
    // calling thread then runs chunks too (serving events between them).
    ChunkWorkers(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task,
                 std::function<void()> serve = {});
    ChunkWorkers(const ChunkWorkers&) = delete;
    ChunkWorkers& operator=(const ChunkWorkers&) = delete;
    ~ChunkWorkers() { stop(); }

    // Runs the task for every chunk and returns once all have run.
    static void runEach(std::size_t count, unsigned threads, std::function<void(std::size_t, unsigned)> task,
                        std::function<void()> serve = {});

    // Runs work on a thread of its own while the calling thread serves events, or on the calling
    // thread without serve (or when no thread starts); what it throws is thrown again here. For
    // long stretches of work that make no progress calls.
    static void runAside(const std::function<void()>& work, std::function<void()> serve);

    // Returns once the task for the chunk has run.
    void waitFor(std::size_t chunk);
    // Chunks not begun yet are skipped; returns once the running ones have ended.
    void stop();

private:
    bool runNext(unsigned worker);
    void serveWhenDue();

    const std::size_t count_;
    std::function<void(std::size_t, unsigned)> task_;
    std::function<void()> serve_;
    unsigned callerWorker_ = 0;
    bool callerRuns_ = true;
    std::chrono::steady_clock::time_point lastServed_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::unique_ptr<std::exception_ptr[]> failures_;
    std::mutex mutex_;  // with chunkDone_, for a waiting that serves events
    std::condition_variable chunkDone_;
    std::vector<std::thread> threads_;
};

}  // namespace marlquin
