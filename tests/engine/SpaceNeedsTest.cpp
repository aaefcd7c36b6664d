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
    EXPECT_EQ((N{{"C:\\", 3 * 4096}}), Needs({{"C:\\", 4097, 0}, {"C:\\", 1, 0}}, 0));
    // A replaced file is counted once, by what it adds to the file it
    // replaces; a smaller one frees nothing before the run ends.
    EXPECT_EQ((N{{"C:\\", 4096}}), Needs({{"C:\\", 8192, 4096}, {"C:\\", 10, 8192}, {"C:\\", 4096, 4096}}, 0));
    // Several volumes, each with its own clusters, in the order first written
    // to; the case of a root is Windows'.
    EXPECT_EQ((N{{"D:\\", 1024}, {"C:\\", 4096}}), Needs({{"D:\\", 600, 0}, {"C:\\", 600, 0}, {"d:\\", 0, 0}}, 0));
    // The copies in flight, whole beside the files they replace: the largest once more.
    EXPECT_EQ((N{{"C:\\", 3 * 4096 + 4096 + 2 * 4096}}),
              Needs({{"C:\\", 4096, 4096}, {"C:\\", 8192, 0}, {"C:\\", 4096, 0}, {"C:\\", 100, 0}}, 1));
    EXPECT_EQ((N{{"C:\\", 3 * 4096 + 2 * 4096 + 4096}}),
              Needs({{"C:\\", 4096, 4096}, {"C:\\", 8192, 0}, {"C:\\", 4096, 0}}, 2));
    EXPECT_TRUE(Needs({}, 2).empty());
    EXPECT_EQ(0u, MegabytesUp(0));
    EXPECT_EQ(1u, MegabytesUp(1));
    EXPECT_EQ(3u, MegabytesUp(3u << 20));
}
