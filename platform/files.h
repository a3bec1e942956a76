#pragma once
// The file-system facilities the core needs: what a path names, and files to write. Writers go
// through FileSystem so that tests can hand them memory sinks or sinks that fail on purpose.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace marlquin::platform {

// Device stands for whatever is neither a regular file nor a folder: a terminal, a pipe, a socket.
// Reading one may never end, so a path read on the word of a file is read only when it is a File.
enum class PathKind { Missing, File, Folder, Device };

// Never fails: anything that cannot be examined is Missing.
PathKind pathKind(const std::string& path);

// True when the entry under name (a symbolic link there is itself, not what it names) is the file
// that path names; false when either cannot be examined.
bool namesFile(const std::string& name, const std::string& path);

class OldFileRemoval;

// A file being written. Only close() makes it the file of its name: a target dropped before its
// close (a write failed, the writer stopped) leaves whatever was there before unchanged.
class OutputTarget {
public:
    virtual ~OutputTarget() = default;
    virtual std::error_code write(const char* data, std::size_t size) = 0;
    // Writes the texts one after another, in as few calls of the system as it can.
    virtual std::error_code write(std::span<const std::string_view> texts) {
        for (std::string_view text : texts)
            if (std::error_code error = write(text.data(), text.size())) return error;
        return {};
    }
    // Completes the file without putting it in place yet; close() then does. A target that
    // cannot keep a complete file aside does all of it in close().
    virtual std::error_code finish() { return {}; }
    // Why close() could not put the file in place now (its name has since been taken by a folder
    // or a pipe), or no error.
    virtual std::error_code checkName() const { return {}; }
    virtual std::error_code close() = 0;
    // The name the file takes at its close, when the target knows it.
    virtual std::string name() const { return {}; }
    // After finish(): whether the file holds byte for byte what the file at its name holds now;
    // false when that cannot be told.
    virtual bool matchesPlaced() const { return false; }
    // For a file that takes its place with others (FileUnit): keeps what stands under the name
    // aside before close(), so that restoreOld() can put it back should a later file fail; the
    // error of a name that cannot be replaced. keepOld() is followed by restoreOld() or dropOld().
    virtual std::error_code keepOld() { return {}; }
    // Puts back under the name what stood there before keepOld() (nothing, when nothing did),
    // whether close() was called or not.
    virtual void restoreOld() {}
    // Removes what keepOld() kept, now or, given a removal, on its thread.
    virtual void dropOld(OldFileRemoval* /*removal*/ = nullptr) {}
};

// The old files kept aside, removed on a thread of their own once the new files are in place, so
// that the caller goes on meanwhile: freeing a large file takes a while. finish() waits for them.
class OldFileRemoval {
public:
    OldFileRemoval() = default;
    OldFileRemoval(const OldFileRemoval&) = delete;
    OldFileRemoval& operator=(const OldFileRemoval&) = delete;
    ~OldFileRemoval() { finish(); }

    // Removes the file at aside, which stood under name.
    void remove(std::string aside, std::string name);

    struct Failure {
        std::string aside;
        std::string name;
        std::error_code error;
    };
    // Returns once every file given is removed, with those that could not be.
    std::vector<Failure> finish();

private:
    void removeEach();
    static std::error_code removeFile(const std::string& aside);

    std::mutex mutex_;
    std::condition_variable given_;
    std::vector<Failure> queue_;  // to be removed, no error yet
    std::vector<Failure> failures_;
    bool finishing_ = false;
    std::thread thread_;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Starts the file that replaces any file of that name when it is closed. Only a regular file
    // or a symbolic link to one or to nothing (which is replaced, not followed) may stand at the
    // name.
    virtual std::unique_ptr<OutputTarget> create(const std::string& path, std::error_code& error) = 0;
};

// Files that take their places together: each finished file is kept aside until commit() puts
// them all in place, in the order they were kept, once every name has been checked again and what
// stands under it has been kept aside (which also tells that the name can be replaced). A unit
// dropped before its commit, whose names no longer take a file, or whose later file cannot be put
// in place after all, leaves every file of those names as it was.
class FileUnit {
public:
    void keep(std::unique_ptr<OutputTarget> finished) { kept_.push_back(std::move(finished)); }
    // The old files of a commit are removed by removal, when set, instead of at once.
    void removeOldWith(OldFileRemoval* removal) { removal_ = removal; }
    std::error_code commit();
    // Drops the kept files that hold just what the files at their names hold, so that those stay
    // untouched, their times included.
    void dropUnchanged();
    // The names of the files kept.
    std::vector<std::string> names() const;

private:
    std::vector<std::unique_ptr<OutputTarget>> kept_;
    OldFileRemoval* removal_ = nullptr;
};

// A file that another program writes (ffmpeg its video): made empty under a hidden name beside the
// path (writtenAt), with the permissions of a file it replaces, and removed on an interrupt or
// when the target is dropped before its close. Once the program has written it there, checkName()
// and close() put it in place as every output file takes its place.
std::unique_ptr<OutputTarget> createForAnotherProgram(const std::string& path, std::string& writtenAt, std::error_code& error);

// A hidden name in the folder of the path that no other writer of this or another process uses,
// short enough for any folder: the target's own name may already be as long as a name can be. For
// a file another program writes, to be renamed over the path once complete.
std::string sidePathFor(const std::string& path, const char* extension);

// Makes a symbolic link at `at` that leads to target, which need not be there; the error when it
// cannot be made.
std::error_code makeSymbolicLink(const std::string& target, const std::string& at);

// The error of an output name taken by a pipe, a device or a socket.
std::error_code notARegularFile();

// Why no output file may be written at the path (a folder, a pipe or a device stands there, or a
// symbolic link to one), or no error; for a check before long work. The permission bits of a
// regular file there, or 0.
std::error_code checkOutputName(const std::string& path, unsigned& mode);
inline std::error_code checkOutputName(const std::string& path) {
    unsigned ignored = 0;
    return checkOutputName(path, ignored);
}

// Why no file can be made in the folder of the path (it is missing, is no folder, or may not be
// written), or no error; for a check before long work.
std::error_code checkOutputFolder(const std::string& path);

FileSystem& localFileSystem();

}  // namespace marlquin::platform
