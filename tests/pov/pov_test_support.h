#pragma once
// Small meshes built by hand, and file systems that keep what the writers write in memory or fail
// on purpose.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "run/error.h"
#include "mesh/job.h"
#include "mesh/triangulate.h"
#include "tests/support/recording_ui.h"

namespace marlquin::testing {

// Fills a store the way the reader does: "v", "vn", "vt", "g", "usemtl" and "f" in file order.
class MeshBuilder {
public:
    explicit MeshBuilder(Job& job) : job_(job) { InitialiseDataStore(job); }

    MeshBuilder& v(double x, double y, double z) {
        job_.store.addVertex({x, y, z});
        return *this;
    }
    MeshBuilder& vn(double x, double y, double z) {
        job_.store.addNormal({x, y, z});
        return *this;
    }
    MeshBuilder& vt(double u, double v) {
        job_.store.addUV({u, v});
        return *this;
    }
    MeshBuilder& g(const std::string& name) {
        group_ = AddGroup(job_, name);
        return *this;
    }
    MeshBuilder& usemtl(const std::string& name) {
        material_ = AddMaterial(job_, name);
        return *this;
    }
    // Corners as {vertex, uv, normal}; 0 is "none".
    MeshBuilder& f(std::initializer_list<Corner> corners) {
        MeshStore& s = job_.store;
        s.Faces.push_back({static_cast<int32_t>(s.Corners.size()), static_cast<int16_t>(corners.size()), material_, group_});
        s.Corners.insert(s.Corners.end(), corners);
        return *this;
    }
    // A face of the given vertices, all with the same texture and normal index.
    MeshBuilder& fan(std::initializer_list<int32_t> vertices, int32_t uv = 0, int32_t normal = 0) {
        MeshStore& s = job_.store;
        s.Faces.push_back({static_cast<int32_t>(s.Corners.size()), static_cast<int16_t>(vertices.size()), material_, group_});
        for (int32_t vertex : vertices) s.Corners.push_back({vertex, uv, normal});
        return *this;
    }
    // The end of a read: the faces become triangles.
    void triangulate() { MakeTriangleFaces(job_); }

private:
    Job& job_;
    int16_t group_ = 0;
    int16_t material_ = 0;
};

// Keeps every file in memory. As on disk, a file takes its new content only when it is closed.
// A file can be made to fail after a number of bytes, at its creation or at its closing, with the
// reason the system would give.
class MemoryFileSystem final : public platform::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::size_t failAfterBytes = static_cast<std::size_t>(-1);
    std::size_t bytesBeforeFailure = 0;  // what the last failed file had received
    std::errc writeFailure = std::errc::no_space_on_device;
    std::errc createFailure{};  // none when zero
    std::errc closeFailure{};

    std::unique_ptr<platform::OutputTarget> create(const std::string& path, std::error_code& error) override {
        if (createFailure != std::errc{}) {
            error = std::make_error_code(createFailure);
            return nullptr;
        }
        error.clear();
        return std::make_unique<Sink>(*this, path);
    }

private:
    class Sink final : public platform::OutputTarget {
    public:
        Sink(MemoryFileSystem& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
        std::error_code write(const char* data, std::size_t size) override {
            std::size_t room = owner_.failAfterBytes - std::min(owner_.failAfterBytes, content_.size());
            content_.append(data, std::min(size, room));
            if (size <= room) return {};
            owner_.bytesBeforeFailure = content_.size();
            return std::make_error_code(owner_.writeFailure);
        }
        std::error_code close() override {
            if (owner_.closeFailure != std::errc{}) return std::make_error_code(owner_.closeFailure);
            owner_.files[path_] = std::move(content_);
            return {};
        }

    private:
        MemoryFileSystem& owner_;
        std::string path_;
        std::string content_;
    };
};

// Writes every file to the given device instead, e.g. /dev/full, to see the system's own errors.
class DeviceFileSystem final : public platform::FileSystem {
public:
    explicit DeviceFileSystem(std::string device) : device_(std::move(device)) {}
    std::unique_ptr<platform::OutputTarget> create(const std::string&, std::error_code& error) override {
        int fd = ::open(device_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = {errno, std::generic_category()};
            return nullptr;
        }
        error.clear();
        return std::make_unique<Device>(fd);
    }

private:
    class Device final : public platform::OutputTarget {
    public:
        explicit Device(int fd) : fd_(fd) {}
        ~Device() override { ::close(fd_); }
        std::error_code write(const char* data, std::size_t size) override {
            if (::write(fd_, data, size) == static_cast<ssize_t>(size)) return {};
            return {errno, std::generic_category()};
        }
        std::error_code close() override { return {}; }

    private:
        int fd_;
    };
    std::string device_;
};

// A job whose files stay in memory.
struct MemoryJob {
    MeshStore store;
    RunState run;
    RecordingUI ui;
    MemoryFileSystem files;
    Job job{store, run, ui, files};
    MeshBuilder mesh{job};

    const std::string& file(const std::string& path) { return files.files.at(path); }
    bool has(const std::string& path) const { return files.files.count(path) > 0; }
};

inline bool povrayInstalled() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

inline std::string withoutFirstLine(const std::string& text) { return text.substr(text.find("\r\n") + 2); }

// A 2 x 2 uncompressed true-colour Targa image.
inline std::string smallTarga() {
    std::string image(18, '\0');
    image[2] = 2;   // uncompressed true colour
    image[12] = 2;  // width
    image[14] = 2;  // height
    image[16] = 24;
    image += std::string("\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff", 12);
    return image;
}

}  // namespace marlquin::testing
