#pragma once
// The threads a reading of an OBJ file takes: what the reader is asked for and the chunked reading
// it hands a large file to.
#include <cstddef>

namespace marlquin {

// How many threads read a file and split its faces. A large file is read in chunks on several
// threads, with the same result, messages and progress calls as reading it in order on one.
struct ReadingThreads {
    unsigned threads = 0;                             // 0: one per processor the process may use; 1: in order
    std::size_t smallestFile = std::size_t{4} << 20;  // smaller files are read in order
    std::size_t chunkBytes = 0;                       // 0: chosen from the file size and the threads
    // Two threads win back the pass that chunks cost only on files of this size or more.
    std::size_t smallestFileForTwo = std::size_t{48} << 20;
};

}  // namespace marlquin
