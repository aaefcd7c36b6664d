#include <gtest/gtest.h>

#include "engine/SpaceNeeds.h"

namespace {

std::vector<std::pair<std::string, uint64_t>> Needs(const std::vector<PlannedWrite>& writes, unsigned inFlight) {
    std::vector<std::pair<std::string, uint64_t>> out;
    auto cluster = [](const std::string& volume) { return volume == "D:\\" ? uint64_t{512} : uint64_t{4096}; };
    for (const auto& n : AddUpSpace(writes, cluster, inFlight)) out.push_back({n.volume, n.needed});
    return out;
}

using N = std::vector<std::pair<std::string, uint64_t>>;

} // namespace

TEST(SpaceNeeds, AddsUpEachVolumeInWholeClustersLessWhatIsReplaced) {
    // New files in whole clusters; a file too small for a cluster takes one.
    EXPECT_EQ((N{{"C:\\", 3 * 4096}}), Needs({{"C:\\i\\a", "C:\\", 4097, 0}, {"C:\\i\\b", "C:\\", 1, 0}}, 0));
    // A replaced file frees its clusters; a smaller one frees nothing before the run ends.
    EXPECT_EQ((N{{"C:\\", 4096}}), Needs({{"C:\\i\\a", "C:\\", 8192, 4096}, {"C:\\i\\b", "C:\\", 10, 8192}}, 0));
    // A file named twice (moved there, then copied) counts once; the case is Windows'.
    EXPECT_EQ((N{{"C:\\", 4096}}), Needs({{"C:\\i\\a.conf", "C:\\", 100, 0}, {"C:\\I\\A.CONF", "c:\\", 100, 0}}, 0));
    // Several volumes, each with its own clusters, in the order first written to.
    EXPECT_EQ((N{{"D:\\", 1024}, {"C:\\", 4096}}),
              Needs({{"D:\\i\\a", "D:\\", 600, 0}, {"C:\\u\\l.lnk", "C:\\", 600, 0}, {"D:\\i\\b", "D:\\", 0, 0}}, 0));
    // The copies in flight, whole beside the files they replace: the largest once more.
    EXPECT_EQ((N{{"C:\\", 3 * 4096 + 4096 + 2 * 4096}}),
              Needs({{"C:\\a", "C:\\", 4096, 4096}, {"C:\\b", "C:\\", 8192, 0}, {"C:\\c", "C:\\", 4096, 0},
                     {"C:\\d", "C:\\", 100, 0}},
                    1));
    EXPECT_EQ((N{{"C:\\", 3 * 4096 + 2 * 4096 + 4096}}),
              Needs({{"C:\\a", "C:\\", 4096, 4096}, {"C:\\b", "C:\\", 8192, 0}, {"C:\\c", "C:\\", 4096, 0}}, 2));
    EXPECT_TRUE(Needs({}, 2).empty());
    EXPECT_EQ(0u, MegabytesUp(0));
    EXPECT_EQ(1u, MegabytesUp(1));
    EXPECT_EQ(3u, MegabytesUp(3u << 20));
}
