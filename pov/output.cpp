#include "pov/output.h"

#include "mesh/error.h"
#include "mesh/job.h"

namespace marlquin {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

[[noreturn]] void failToWrite(const std::string& path, std::error_code error) {
    fail(path + ": cannot write: " + error.message() + " (the file was left as it was)");
}

}  // namespace

OutputFile::OutputFile(Job& job, std::string path) : path_(std::move(path)) {
    std::error_code error;
    target_ = job.files.create(path_, error);
    if (!target_) failToWrite(path_, error ? error : std::make_error_code(std::errc::io_error));
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    end_ = buffer_.get();
    limit_ = end_ + kBufferSize;
}

// Reached with the file open only when the writer stops with an error: the file is dropped, and
// whatever stood under its name before is left as it was.
OutputFile::~OutputFile() = default;

void OutputFile::close() {
    flush();
    std::error_code error = target_->close();
    target_.reset();
    if (error) failToWrite(path_, error);
}

void OutputFile::putLong(std::string_view text) {
    flush();
    if (text.size() > kBufferSize)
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
    if (std::error_code error = target_->write(data, size)) failToWrite(path_, error);
}

void OutputFile::failTooLarge() const { fail("Overflow: a number to be written to " + path_ + " is too large"); }

}  // namespace marlquin
