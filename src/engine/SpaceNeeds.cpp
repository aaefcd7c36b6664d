#include "SpaceNeeds.h"

#include <windows.h>

#include <algorithm>

namespace {

std::string Key(const std::string& text) {
    std::string key = text;
    CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

uint64_t Clusters(uint64_t bytes, uint64_t cluster) {
    if (cluster == 0) cluster = 1;
    return (bytes + cluster - 1) / cluster * cluster;
}

} // namespace

std::vector<VolumeNeed> AddUpSpace(const std::vector<PlannedWrite>& writes,
                                   const std::function<uint64_t(const std::string& volume)>& clusterOf,
                                   unsigned inFlight) {
    struct Volume {
        std::string key;
        uint64_t cluster;
        uint64_t needed = 0;
        std::vector<uint64_t> largest; // the inFlight largest writes, largest first
    };
    std::vector<Volume> volumes;
    std::vector<std::string> targets;
    targets.reserve(writes.size());
    for (const auto& w : writes) targets.push_back(Key(w.target));
    std::vector<size_t> order(writes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return targets[a] < targets[b]; });
    std::vector<bool> counted(writes.size(), true);
    for (size_t k = 1; k < order.size(); ++k)
        if (targets[order[k]] == targets[order[k - 1]]) counted[order[k]] = false;

    std::vector<VolumeNeed> result;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (!counted[i]) continue;
        const PlannedWrite& w = writes[i];
        const std::string key = Key(w.volume);
        auto v = std::find_if(volumes.begin(), volumes.end(), [&](const Volume& x) { return x.key == key; });
        if (v == volumes.end()) {
            volumes.push_back({key, clusterOf ? clusterOf(w.volume) : 4096});
            result.push_back({w.volume, 0});
            v = volumes.end() - 1;
        }
        const uint64_t written = Clusters(w.bytes, v->cluster), freed = Clusters(w.replaced, v->cluster);
        if (written > freed) v->needed += written - freed;
        v->largest.insert(std::upper_bound(v->largest.begin(), v->largest.end(), written, std::greater<uint64_t>()),
                          written);
        if (v->largest.size() > inFlight) v->largest.pop_back();
    }
    for (size_t k = 0; k < volumes.size(); ++k) {
        uint64_t needed = volumes[k].needed;
        for (uint64_t l : volumes[k].largest) needed += l;
        result[k].needed = needed;
    }
    return result;
}

uint64_t MegabytesUp(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }
