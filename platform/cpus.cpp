/*
 * Works out how many threads can usefully run at once, as the smaller of the processors the
 * scheduler lets the calling thread use and the CPU quota of its cgroups. The text of
 * /proc/self/cgroup is turned into candidate folders, the quota files in them are read, and the
 * tightest limit found is kept. Anything unreadable or unlimited becomes an empty optional, which
 * means no limit rather than zero. The parsing and arithmetic take their input as arguments; the
 * result for the running process is computed once and kept.
 */
#include "platform/cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <thread>

namespace marlquin::platform {

namespace {

// The whole text must be a number once trailing newlines and blanks are gone, so the "max" of an
// unlimited cgroup and the empty text of an unopened file both give nullopt.
std::optional<long long> wholeNumber(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folders of path (such as "/a/b") under base, innermost first, base itself last.
std::vector<std::string> foldersUp(const std::string& base, std::string_view path) {
    std::vector<std::string> folders;
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // "/a/b" gives base/a/b, then base/a; the cut at the leading slash leaves an empty path, which
    // ends the loop.
    while (!path.empty()) {
        folders.push_back(base + std::string(path));
        const std::size_t slash = path.rfind('/');
        path = path.substr(0, slash == std::string_view::npos ? 0 : slash);
    }
    folders.push_back(base);
    return folders;
}

bool namesCpuController(std::string_view controllers) {
    while (!controllers.empty()) {
        const std::size_t comma = controllers.find(',');
        // Whole names are compared, so "cpuset" or "cpuacct" does not match.
        if (controllers.substr(0, comma) == "cpu") return true;
        controllers = comma == std::string_view::npos ? std::string_view() : controllers.substr(comma + 1);
    }
    return false;
}

unsigned affinityCount() {
    // The kernel refuses a mask smaller than its own with EINVAL, so the size doubles up to 65536
    // processors; another error ends the search.
    for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2) {
        cpu_set_t* mask = CPU_ALLOC(static_cast<std::size_t>(size));
        if (mask == nullptr) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
        CPU_ZERO_S(bytes, mask);
        const bool got = ::sched_getaffinity(0, bytes, mask) == 0;
        const int count = got ? CPU_COUNT_S(bytes, mask) : 0;
        CPU_FREE(mask);
        if (got) return static_cast<unsigned>(count);
        if (errno != EINVAL) break;
    }
    return std::thread::hardware_concurrency();
}

std::optional<unsigned> smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

std::optional<unsigned> cgroupQuota() {
    const CgroupFolders cgroup = cgroupFoldersOf(fileText("/proc/self/cgroup"), "/sys/fs/cgroup");
    std::optional<unsigned> quota;
    // A limit on an outer cgroup also binds those inside it, so every level is read and the
    // smallest wins.
    for (const std::string& folder : cgroup.v2) quota = smaller(quota, cpusOfQuota(fileText(folder + "/cpu.max")));
    for (const std::string& folder : cgroup.v1)
        quota = smaller(quota, cpusOfQuota(fileText(folder + "/cpu.cfs_quota_us"), fileText(folder + "/cpu.cfs_period_us")));
    return quota;
}

}  // namespace

std::optional<unsigned> cpusOfQuota(std::string_view cpuMax) {
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    return cpusOfQuota(cpuMax.substr(0, space), cpuMax.substr(space + 1));
}

std::optional<unsigned> cpusOfQuota(std::string_view quotaMicroseconds, std::string_view periodMicroseconds) {
    const std::optional<long long> quota = wholeNumber(quotaMicroseconds), period = wholeNumber(periodMicroseconds);
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    // Rounds up, so 150000 per 100000 gives 2 and 50000 gives 1; the clamp keeps the value within
    // unsigned.
    return static_cast<unsigned>(std::clamp<long long>((*quota + *period - 1) / *period, 1, 1 << 20));
}

CgroupFolders cgroupFoldersOf(std::string_view procSelfCgroup, const std::string& root) {
    CgroupFolders folders;
    std::vector<std::string> v2Paths;
    while (!procSelfCgroup.empty()) {
        const std::size_t newline = procSelfCgroup.find('\n');
        const std::string_view line = procSelfCgroup.substr(0, newline);
        procSelfCgroup = newline == std::string_view::npos ? std::string_view() : procSelfCgroup.substr(newline + 1);
        // Only the first two colons separate fields, so a path may contain more.
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        // Version 2 has the line "0::/path"; a version 1 line names its controllers, as in
        // "4:cpu,cpuacct:/path".
        if (line.substr(0, first) == "0" && controllers.empty()) {
            for (const std::string& base : {root, root + "/unified"})
                for (std::string& folder : foldersUp(base, path)) folders.v2.push_back(std::move(folder));
        } else if (namesCpuController(controllers)) {
            folders.v1 = foldersUp(root + "/cpu", path);
        }
    }
    return folders;
}

unsigned usableCpus(unsigned allowed, std::optional<unsigned> quota) {
    return std::max(1u, quota ? std::min(allowed, *quota) : allowed);
}

unsigned usableCpus() {
    // Initialised on the first call, even with several threads calling; later changes of affinity
    // or quota go unnoticed.
    static const unsigned cpus = usableCpus(affinityCount(), cgroupQuota());
    return cpus;
}

}  // namespace marlquin::platform
