/*
 * Adds up planned writes into the bytes each volume must have free, counting in whole clusters.
 * The three lists in AddUpSpace run in parallel, one index for each volume.
 */
#include "SpaceNeeds.h"

#include <windows.h>

#include <algorithm>

namespace {

// Rounds up: 5000 bytes in clusters of 4096 take 8192. A cluster size of 0 counts as 1, which
// avoids a division by zero.
uint64_t Clusters(uint64_t bytes, uint64_t cluster) {
    if (cluster == 0) cluster = 1;
    return (bytes + cluster - 1) / cluster * cluster;
}

} // namespace

std::vector<VolumeNeed> AddUpSpace(const std::vector<PlannedWrite>& writes,
                                   const std::function<uint64_t(const std::string& volume)>& clusterOf,
                                   unsigned inFlight) {
    std::vector<VolumeNeed> result;
    std::vector<uint64_t> clusters;
    std::vector<std::vector<uint64_t>> largest; // of each volume, the inFlight largest writes, largest first
    for (const PlannedWrite& w : writes) {
        size_t v = 0;
        while (v < result.size() && lstrcmpiA(result[v].volume.c_str(), w.volume.c_str()) != 0) ++v;
        if (v == result.size()) {
            result.push_back({w.volume, 0});
            clusters.push_back(clusterOf ? clusterOf(w.volume) : 4096);
            largest.emplace_back();
        }
        const uint64_t written = Clusters(w.bytes, clusters[v]), freed = Clusters(w.replaced, clusters[v]);
        // The test keeps the unsigned difference from wrapping round. Writing 10000 bytes over
        // 3000 in 4096-byte clusters adds 12288 - 4096 = 8192.
        if (written > freed) result[v].needed += written - freed;
        auto& top = largest[v];
        // Keeps the full size, not the net one, as the copy stands beside the old file. With
        // inFlight 2, writes of 8192, 4096 and 12288 leave 12288 and 8192.
        top.insert(std::upper_bound(top.begin(), top.end(), written, std::greater<uint64_t>()), written);
        if (top.size() > inFlight) top.pop_back();
    }
    for (size_t v = 0; v < result.size(); ++v)
        for (uint64_t l : largest[v]) result[v].needed += l;
    return result;
}

uint64_t MegabytesUp(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }
