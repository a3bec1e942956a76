#pragma once
// How many processors this process may run on: those its affinity mask allows, cut to the CPU
// time its control group grants (a container's quota of 2.5 processors is 3 threads' worth).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marlquin::platform {

// The processors a quota grants, rounded up, from the text of a cgroup v2 cpu.max file
// ("200000 100000"); nothing for "max" or text that is not a quota.
std::optional<unsigned> cpusOfQuota(std::string_view cpuMax);
// The same from a cgroup v1 pair, cpu.cfs_quota_us ("-1" for none) and cpu.cfs_period_us.
std::optional<unsigned> cpusOfQuota(std::string_view quotaMicroseconds, std::string_view periodMicroseconds);

// The folders, from the process's own up to the root of its hierarchy, whose CPU limits bind it,
// given the text of /proc/self/cgroup and where the hierarchies are mounted (root): for v2 (the
// "0::" line) under root, or under root/unified beside v1 controllers; for v1 (the line naming
// "cpu") under root/cpu. A folder without the limit's file sets none.
struct CgroupFolders {
    std::vector<std::string> v2;  // innermost first
    std::vector<std::string> v1;
};
CgroupFolders cgroupFoldersOf(std::string_view procSelfCgroup, const std::string& root);

// The processors the process may use: allowed (the affinity mask's count) cut to quota, at least 1.
unsigned usableCpus(unsigned allowed, std::optional<unsigned> quota);

// For this process, found once: sched_getaffinity and the cgroup quota of /sys/fs/cgroup.
unsigned usableCpus();

}  // namespace marlquin::platform
