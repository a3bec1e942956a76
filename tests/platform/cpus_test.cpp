// The processors a process may use: the cgroup v1 and v2 quotas, the process group's folders up to
// the root, and the affinity cut to the quota.
#include "platform/cpus.h"

#include <gtest/gtest.h>

namespace marlquin::platform {
namespace {

TEST(Cpus, QuotaOfCgroupV2RoundsUpAndMaxIsNone) {
    const struct {
        const char* cpuMax;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"200000 100000\n", 2u}, {"250000 100000\n", 3u}, {"50000 100000", 1u}, {"max 100000\n", std::nullopt},
        {"", std::nullopt},      {"0 100000", std::nullopt}, {"100000", std::nullopt}, {"1x 100000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cpusOfQuota(c.cpuMax), c.cpus) << c.cpuMax;
}

TEST(Cpus, QuotaOfCgroupV1) {
    EXPECT_EQ(cpusOfQuota("400000\n", "100000\n"), 4u);
    EXPECT_EQ(cpusOfQuota("150000\n", "100000\n"), 2u);
    EXPECT_EQ(cpusOfQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(cpusOfQuota("", ""), std::nullopt);  // no such files
}

TEST(Cpus, FoldersOfTheProcessGroupUpToTheRoot) {
    const CgroupFolders v2 = cgroupFoldersOf("0::/system.slice/box.scope\n", "/sys/fs/cgroup");
    const std::vector<std::string> expectedV2 = {
        "/sys/fs/cgroup/system.slice/box.scope",         "/sys/fs/cgroup/system.slice",         "/sys/fs/cgroup",
        "/sys/fs/cgroup/unified/system.slice/box.scope", "/sys/fs/cgroup/unified/system.slice", "/sys/fs/cgroup/unified",
    };
    EXPECT_EQ(v2.v2, expectedV2);
    EXPECT_TRUE(v2.v1.empty());

    const CgroupFolders hybrid = cgroupFoldersOf("4:memory:/m\n2:cpu,cpuacct:/docker/abc\n0::/\n", "/cg");
    EXPECT_EQ(hybrid.v1, (std::vector<std::string>{"/cg/cpu/docker/abc", "/cg/cpu/docker", "/cg/cpu"}));
    EXPECT_EQ(hybrid.v2, (std::vector<std::string>{"/cg", "/cg/unified"}));

    EXPECT_TRUE(cgroupFoldersOf("3:cpuset:/\n", "/cg").v1.empty());  // cpuset is not cpu
}

TEST(Cpus, AffinityCutToTheQuota) {
    EXPECT_EQ(usableCpus(8, std::nullopt), 8u);  // taskset -c 0-7 on a larger machine
    EXPECT_EQ(usableCpus(8, 3u), 3u);
    EXPECT_EQ(usableCpus(2, 16u), 2u);
    EXPECT_EQ(usableCpus(0, std::nullopt), 1u);
    EXPECT_GE(usableCpus(), 1u);
}

}  // namespace
}  // namespace marlquin::platform
