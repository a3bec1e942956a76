#pragma once
// The long lists of an include file (vertices, index triples, triangles...), formatted on several
// threads and written in order. A list is cut into chunks of entries; worker threads format the
// chunks into texts of their own, a bounded number ahead of the file, while the writing thread
// writes them to the file in order and does everything else an entry calls for: progress, messages,
// the run state, the decision to stop. The file, the progress calls (the same counts, in the same
// order), the messages, the stopping points and the errors are those of writing the entries one
// after another, which is what short lists get. An entry's text is made from the store alone and
// touches nothing shared.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "pov/conventions.h"
#include "pov/output.h"

namespace marlquin {

struct ListThreads {
    unsigned workers = 0;          // formatting threads besides the writing one; 0: as the processors allow
    int32_t smallestList = 16384;  // shorter lists are formatted by the writing thread alone
    int32_t chunkEntries = 4096;   // the most entries in a chunk; a chunk holds about chunkBytes of text
    std::size_t chunkBytes = std::size_t{128} << 10;
    // The formatted chunks waiting are written in one call of the system once they hold this much
    // text, or when the next one is not formatted yet: the kernel takes large pieces faster.
    std::size_t writePiece = std::size_t{1} << 20;
};

struct RunState;

// The threads that the run gives one file (RunState::ThreadsPerFile, the writing thread among them).
ListThreads listThreadsFor(const RunState& run);

class ListWriter {
public:
    ListWriter(OutputFile& out, ProgressPacer& progress, const ListThreads& threads = {});
    ~ListWriter();  // stops the workers, also when a list ends in an error
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;

    // Writes entries 1 to count, entry(text, i) putting entry i into text. Each entry counts as
    // one item done after it. An entry that fails ends the list with its error, after the
    // progress of the entries before it.
    template <class Entry>
    void write(int32_t count, const Entry& entry) {
        writeList({{&entry, &formatEntries<Entry>}, {}, count});
    }

    // Writes entries 1 to count, each counted as one item done and then visited, visit(i), on
    // the writing thread before its text. The list ends after the entry whose visit returns true.
    // Returns the last entry written.
    template <class Entry, class Visit>
    int32_t writeUntil(int32_t count, const Entry& entry, const Visit& visit) {
        return writeList({{&entry, &formatEntries<Entry>}, {&visit, &visitEntry<Visit>}, count});
    }

private:
    // The entry that failed and its error.
    struct Failure {
        int32_t entry = 0;
        std::exception_ptr error;
    };

    // Formats entries first to end - 1 into text; false after a failure.
    struct EntryRange {
        const void* entry = nullptr;
        bool (*format)(const void* entry, LineBuffer& text, int32_t first, int32_t end, Failure& failure) = nullptr;
    };
    struct EntryVisit {
        const void* visit = nullptr;
        bool (*call)(const void* visit, int32_t i) = nullptr;
        explicit operator bool() const { return visit != nullptr; }
    };

    template <class Entry>
    static bool formatEntries(const void* entry, LineBuffer& text, int32_t first, int32_t end, Failure& failure) {
        const Entry& formatOne = *static_cast<const Entry*>(entry);
        int32_t i = first;
        try {
            for (; i < end; ++i) formatOne(text, i);
        } catch (...) {
            failure = {i, std::current_exception()};
            return false;
        }
        return true;
    }
    template <class Visit>
    static bool visitEntry(const void* visit, int32_t i) {
        return (*static_cast<const Visit*>(visit))(i);
    }

    struct List {
        EntryRange range;
        EntryVisit visit;
        int32_t count = 0;
    };

    // A worker's text for one chunk at a time.
    struct Chunk {
        explicit Chunk(const std::string& path) : text(path) {}
        TextChunk text;
        int64_t number = -1;  // the chunk of the list it holds, once formatted
        int32_t first = 0;    // its entries, first to end - 1
        int32_t end = 0;
        Failure failure;
        bool failed = false;
    };

    int32_t writeList(const List& list);
    int32_t writeInOrder(const List& list);
    int32_t writeInParallel(const List& list);
    int32_t account(const List& list, int32_t first, int32_t end);
    int32_t accountChunk(const List& list, Chunk& chunk, int64_t number);
    void writeWaiting();
    int32_t entriesForNextChunk() const;
    static int32_t endOfRun(const List& list, int32_t first, int32_t entries);
    void startWorkers();
    void work();

    OutputFile& out_;
    ProgressPacer& progress_;
    const unsigned wantedWorkers_;
    const int32_t smallestList_;
    const int32_t chunkEntries_;
    const std::size_t chunkBytes_;
    const std::size_t writePiece_;
    const std::function<void()> serve_;  // while the writing thread waits on the workers

    bool workersStarted_ = false;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<Chunk>> chunks_;  // chunk k of a list is formatted into chunks_[k % size]
    // The texts of the chunks accounted for and not written yet, up to chunk waitingEnd_ - 1.
    std::vector<std::string_view> waiting_;
    std::size_t waitingBytes_ = 0;
    int64_t waitingEnd_ = 0;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable chunkFormatted_;
    // Guarded by mutex_:
    List list_;
    int32_t nextEntry_ = 1;  // the first entry of the next chunk a worker takes; past the list: none
    int64_t nextChunk_ = 0;
    int64_t chunksWritten_ = 0;
    std::size_t bytesFormatted_ = 0;  // by the chunks of the list so far, to size the next ones
    int64_t entriesFormatted_ = 0;
    int busyWorkers_ = 0;
    bool stopping_ = false;
};

}  // namespace marlquin
