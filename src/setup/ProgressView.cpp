#include "ProgressView.h"

#include <algorithm>
#include <string>

namespace {

// What a file costs besides its bytes: opening, naming and closing it take
// about as long as writing this much.
constexpr uint64_t kFileCost = 64 * 1024;

// In tenths of a megabyte, rounded as printf would.
std::string Megabytes(uint64_t bytes) {
    const uint64_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string TimeLeft(double seconds) {
    if (seconds < 55) {
        // Up to the next 5 seconds.
        const int s = std::max(5, (static_cast<int>(seconds) + 4) / 5 * 5);
        return "about " + std::to_string(s) + " seconds left";
    }
    const int m = std::max(1, static_cast<int>(seconds / 60 + 0.5));
    return "about " + std::to_string(m) + (m == 1 ? " minute left" : " minutes left");
}

} // namespace

std::string GroupedNumber(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

ProgressView ViewOfProgress(const TInstaller::RunProgress& p, double secondsCopying) {
    using Phase = TInstaller::RunProgress::Phase;
    ProgressView v;
    switch (p.phase) {
    case Phase::Checking:
        v.status = "Checking the installation files and the install folder";
        return v;
    case Phase::Finishing:
        v.known = true;
        v.permille = 1000;
        v.status = "Writing the uninstaller and the log";
        return v;
    case Phase::Copying:
        break;
    }
    v.known = true;
    const uint64_t files = std::min(p.files, p.plannedFiles), bytes = std::min(p.bytes, p.plannedBytes);
    const double total = static_cast<double>(p.plannedBytes) + static_cast<double>(p.plannedFiles) * kFileCost;
    const double share = total > 0 ? (static_cast<double>(bytes) + static_cast<double>(files) * kFileCost) / total : 1;
    v.permille = static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000);
    v.status = "Copying " + GroupedNumber(files) + " of " + GroupedNumber(p.plannedFiles) +
               (p.plannedFiles == 1 ? " file" : " files") + " (" + Megabytes(bytes) + " of " +
               Megabytes(p.plannedBytes) + " MB)";
    // An estimate from the first seconds or the first few per cent jumps
    // about; after that it holds.
    if (secondsCopying >= 3 && share >= 0.05 && share < 1)
        v.status += ", " + TimeLeft(secondsCopying * (1 - share) / share);
    return v;
}
