#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a run will write, added up volume by volume before anything is
// written, so that a disk too small refuses the run instead of filling
// half-way through it.
struct PlannedWrite {
    std::string volume; // the root of its volume ("C:\")
    uint64_t bytes;     // what is written
    uint64_t replaced;  // the file it replaces there, 0 for none
};

struct VolumeNeed {
    std::string volume;
    uint64_t needed; // bytes, in whole clusters
};

// Each write in whole clusters of its volume, less the clusters of the file
// it replaces (a write smaller than that frees nothing before the run is
// done); and, as every copy is made whole under another name before it
// replaces its file, the `inFlight` largest writes of each volume once more.
// The volumes in the order first written to.
std::vector<VolumeNeed> AddUpSpace(const std::vector<PlannedWrite>& writes,
                                   const std::function<uint64_t(const std::string& volume)>& clusterOf,
                                   unsigned inFlight);

// Megabytes for a message, rounded up: "needs 3 MB" is never less than needed.
uint64_t MegabytesUp(uint64_t bytes);
