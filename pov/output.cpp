#include "pov/output.h"

#include "run/error.h"
#include "mesh/job.h"

namespace marlquin {

namespace {

// Smaller blocks are gathered in the buffer, so that the file is not written in crumbs.
constexpr std::size_t kBlockWrittenDirectly = 16 << 10;

// A chunk of text starts with this much room and doubles it whenever it needs more.
constexpr std::size_t kSmallestChunk = 64 << 10;

}  // namespace

OutputFile::OutputFile(Job& job, std::string path, std::string_view procedure)
    : LineBuffer(ownPath_), ownPath_(std::move(path)), run_(job.run), procedure_(procedure), unit_(job.unit) {
    std::error_code error;
    target_ = job.files.create(ownPath_, error);
    if (!target_) failToWrite(error ? error : std::make_error_code(std::errc::io_error));
    buffer_ = std::make_unique_for_overwrite<char[]>(kRoomLimit);
    end_ = buffer_.get();
    limit_ = end_ + kRoomLimit;
}

// Reached with the file open only when the writer stops with an error: the file is dropped, and
// whatever stood under its name before is left as it was.
OutputFile::~OutputFile() = default;

void OutputFile::close() {
    flush();
    std::error_code error = target_->finish();
    if (!error && unit_ != nullptr) {
        unit_->keep(std::move(target_));
        return;
    }
    if (!error) error = target_->close();
    target_.reset();
    if (error) failToWrite(error);
}

void OutputFile::failToWrite(std::error_code error) {
    run_.CurrentProcedure = procedure_;
    fail(path() + ": cannot write: " + error.message() + " (the file was left as it was)");
}

void OutputFile::putBlock(std::string_view text) {
    if (text.size() < kBlockWrittenDirectly) {
        put(text);
        return;
    }
    flush();
    writeOut(text.data(), text.size());
}

void OutputFile::putBlocks(std::span<const std::string_view> texts) {
    flush();
    if (std::error_code error = target_->write(texts)) failToWrite(error);
}

void OutputFile::putLong(std::string_view text) {
    flush();
    if (text.size() > kRoomLimit)
        writeOut(text.data(), text.size());
    else
        end_ = std::copy(text.begin(), text.end(), end_);
}

void OutputFile::flush() {
    char* start = buffer_.get();
    std::size_t used = static_cast<std::size_t>(end_ - start);
    end_ = start;  // also after a failure, so that the destructor does not write it again
    if (used > 0) writeOut(start, used);
}

void OutputFile::writeOut(const char* data, std::size_t size) {
    if (std::error_code error = target_->write(data, size)) failToWrite(error);
}

void TextChunk::makeMoreRoom(std::size_t size) {
    const std::size_t used = static_cast<std::size_t>(end_ - buffer_.get());
    const std::size_t doubled = 2 * static_cast<std::size_t>(limit_ - buffer_.get());
    const std::size_t capacity = std::max({kSmallestChunk, doubled, used + size});
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy(buffer_.get(), end_, larger.get());
    buffer_ = std::move(larger);
    end_ = buffer_.get() + used;
    limit_ = buffer_.get() + capacity;
}

void TextChunk::putLong(std::string_view text) {
    makeMoreRoom(text.size());
    end_ = std::copy(text.begin(), text.end(), end_);
}

void failNumberTooLarge(const std::string& path) {
    fail("Overflow: a number to be written to " + path + " is too large");
}

}  // namespace marlquin
