#include "pov/list_writer.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "run/chunk_workers.h"
#include "mesh/job.h"
#include "run/run_state.h"

namespace marlquin {

namespace {

// A few workers already format faster than the writing thread writes; more would only hold
// chunks in memory.
constexpr unsigned kMostWorkers = 7;

unsigned workersFor(unsigned wanted) {
    if (wanted != 0) return wanted;
    return std::min(threadsFor(0) - 1, kMostWorkers);
}

}  // namespace

// The end of a run of entries from first, cut at the end of the list.
int32_t ListWriter::endOfRun(const List& list, int32_t first, int32_t entries) {
    return static_cast<int32_t>(std::min(int64_t{first} + entries, int64_t{list.count} + 1));
}

ListThreads listThreadsFor(const RunState& run) {
    if (run.ThreadsPerFile == 0) return {};
    if (run.ThreadsPerFile == 1) return {1, std::numeric_limits<int32_t>::max()};
    return {std::min<unsigned>(run.ThreadsPerFile - 1u, kMostWorkers)};
}

ListWriter::ListWriter(OutputFile& out, ProgressPacer& progress, const ListThreads& threads)
    : out_(out),
      progress_(progress),
      wantedWorkers_(workersFor(threads.workers)),
      smallestList_(threads.smallestList),
      chunkEntries_(std::max(1, threads.chunkEntries)),
      chunkBytes_(std::max<std::size_t>(1, threads.chunkBytes)),
      writePiece_(threads.writePiece),
      serve_(servingEventsOf(progress.job())) {}

ListWriter::~ListWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

int32_t ListWriter::writeList(const List& list) {
    if (list.count <= 0) return 0;
    if (list.count >= smallestList_) startWorkers();
    if (list.count >= smallestList_ && !workers_.empty()) return writeInParallel(list);
    return writeInOrder(list);
}

// The progress and the visits of entries first to end - 1; the entry after which the list
// stops, or 0.
int32_t ListWriter::account(const List& list, int32_t first, int32_t end) {
    if (!list.visit) {
        progress_.itemsDone(end - first);
        return 0;
    }
    for (int32_t i = first; i < end; ++i) {
        progress_.itemDone();
        if (list.visit.call(list.visit.visit, i)) return i;
    }
    return 0;
}

// Straight into the file's buffer: a visited entry at a time, others many at a time.
int32_t ListWriter::writeInOrder(const List& list) {
    Failure failure;
    if (list.visit) {
        for (int32_t i = 1; i <= list.count; ++i) {
            const bool stop = account(list, i, i + 1) != 0;
            if (!list.range.format(list.range.entry, out_, i, i + 1, failure)) std::rethrow_exception(failure.error);
            if (stop) return i;
        }
        return list.count;
    }
    for (int32_t first = 1; first <= list.count;) {
        const int32_t end = endOfRun(list, first, chunkEntries_);
        if (!list.range.format(list.range.entry, out_, first, end, failure)) {
            account(list, first, failure.entry);
            std::rethrow_exception(failure.error);
        }
        account(list, first, end);
        first = end;
    }
    return list.count;
}

int32_t ListWriter::writeInParallel(const List& list) {
    {
        std::lock_guard lock(mutex_);
        list_ = list;
        nextEntry_ = 1;
        nextChunk_ = 0;
        chunksWritten_ = 0;
        bytesFormatted_ = 0;
        entriesFormatted_ = 0;
        for (auto& chunk : chunks_) chunk->number = -1;
    }
    workAvailable_.notify_all();
    // However the list ends, stopped, failed or complete, no worker may still be formatting its
    // entries on return: they belong to the caller's frame. Chunks formatted ahead are dropped.
    struct Drain {
        ListWriter& writer;
        ~Drain() {
            std::unique_lock lock(writer.mutex_);
            writer.nextEntry_ = writer.list_.count + 1;
            waitServing(lock, writer.chunkFormatted_, [&] { return writer.busyWorkers_ == 0; }, writer.serve_);
        }
    } drain{*this};
    waiting_.clear();
    waitingBytes_ = 0;
    waitingEnd_ = 0;
    for (int64_t k = 0;; ++k) {
        Chunk& chunk = *chunks_[static_cast<std::size_t>(k) % chunks_.size()];
        {
            std::unique_lock lock(mutex_);
            if (chunk.number != k && !waiting_.empty()) {
                lock.unlock();
                writeWaiting();  // while the workers format the next chunk
                lock.lock();
            }
            waitServing(lock, chunkFormatted_, [&] { return chunk.number == k; }, serve_);
        }
        const int32_t stoppedAt = accountChunk(list, chunk, k);
        if (stoppedAt != 0) return stoppedAt;
        if (chunk.end > list.count) {
            writeWaiting();
            return list.count;
        }
        if (waitingBytes_ >= writePiece_) writeWaiting();
    }
}

// Writes the chunks waiting and hands them back to the workers.
void ListWriter::writeWaiting() {
    if (waiting_.empty()) return;
    out_.putBlocks(waiting_);
    waiting_.clear();
    waitingBytes_ = 0;
    {
        std::lock_guard lock(mutex_);
        chunksWritten_ = waitingEnd_;
    }
    workAvailable_.notify_all();
}

// Accounts for a formatted chunk, the progress and the visits of its entries, as far as the list
// goes, and leaves its text waiting to be written. When a visit stops it part way, the chunks
// waiting are written and the text of the entries up to that one is made again.
int32_t ListWriter::accountChunk(const List& list, Chunk& chunk, int64_t number) {
    const int32_t end = chunk.failed ? chunk.failure.entry : chunk.end;
    const int32_t stoppedAt = account(list, chunk.first, end);
    if (stoppedAt != 0) {
        writeWaiting();
        Failure failure;
        if (!list.range.format(list.range.entry, out_, chunk.first, stoppedAt + 1, failure))
            std::rethrow_exception(failure.error);
        return stoppedAt;
    }
    if (chunk.failed) {
        if (list.visit) account(list, end, end + 1);  // a visited entry is counted and visited before its text
        writeWaiting();
        std::rethrow_exception(chunk.failure.error);
    }
    waiting_.push_back(chunk.text.text());
    waitingBytes_ += waiting_.back().size();
    waitingEnd_ = number + 1;
    return 0;
}

// Chunks of about chunkBytes_ of text, judged by the chunks of the list formatted so far.
int32_t ListWriter::entriesForNextChunk() const {
    constexpr int64_t kFirstChunkEntries = 64;
    int64_t entries = kFirstChunkEntries;
    if (bytesFormatted_ > 0)
        entries = static_cast<int64_t>(chunkBytes_) * entriesFormatted_ / static_cast<int64_t>(bytesFormatted_);
    return static_cast<int32_t>(std::clamp<int64_t>(entries, 1, chunkEntries_));
}

// Workers start with the first long list and serve the lists after it too. Where the system has
// no threads to give, the lists are written in order.
void ListWriter::startWorkers() {
    if (workersStarted_) return;
    workersStarted_ = true;
    for (unsigned i = 0; i < 4 * wantedWorkers_; ++i) chunks_.push_back(std::make_unique<Chunk>(out_.path()));
    for (unsigned i = 0; i < wantedWorkers_; ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

void ListWriter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [&] {
            return stopping_ ||
                   (nextEntry_ <= list_.count && nextChunk_ < chunksWritten_ + static_cast<int64_t>(chunks_.size()));
        });
        if (stopping_) return;
        const List list = list_;
        Chunk& chunk = *chunks_[static_cast<std::size_t>(nextChunk_) % chunks_.size()];
        const int64_t number = nextChunk_++;
        chunk.first = nextEntry_;
        chunk.end = endOfRun(list, nextEntry_, entriesForNextChunk());
        nextEntry_ = chunk.end;
        ++busyWorkers_;
        lock.unlock();
        chunk.text.clear();
        chunk.failed = !list.range.format(list.range.entry, chunk.text, chunk.first, chunk.end, chunk.failure);
        lock.lock();
        --busyWorkers_;
        if (!chunk.failed) {
            bytesFormatted_ += chunk.text.text().size();
            entriesFormatted_ += chunk.end - chunk.first;
        }
        chunk.number = number;
        chunkFormatted_.notify_one();
    }
}

}  // namespace marlquin
