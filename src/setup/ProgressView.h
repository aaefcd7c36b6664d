#pragma once
#include <cstdint>
#include <string>

#include "../engine/Installer.h"

// What the window shows of how far a run is: the bar's share done, in
// thousandths, and one status line (the phase, the count, the time left).
struct ProgressView {
    bool known = false; // the plan is known: the bar shows a share
    int permille = 0;
    std::string status;
};

// secondsCopying: since the copies began. Each file counts as its bytes
// and a fixed cost of its own, so a run of many small files and one of a
// few large ones both move evenly. The time left is given once the share
// done is large enough to tell it.
ProgressView ViewOfProgress(const TInstaller::RunProgress& progress, double secondsCopying);

// 11016 as "11,016".
std::string GroupedNumber(uint64_t n);
