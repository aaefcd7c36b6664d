#include "RunLogView.h"

#include <algorithm>

bool IsFailureLine(const std::string& line) {
    // The run's own words for it: "… FAILED!", "Deleting File: … FAILED",
    // "Could not create …", "Install Terminated!".
    return line.find("FAILED") != std::string::npos || line.find("Could not ") != std::string::npos ||
           line.find("Install Terminated!") != std::string::npos;
}

RunLogView::Update RunLogView::Next(const std::vector<std::string>& lines, size_t room) {
    Update u;
    const size_t tailFrom = lines.size() > room ? lines.size() - room : 0;
    for (size_t i = tailFrom_; i < tailFrom && kept_ < kMostFailures; ++i)
        if (IsFailureLine(lines[i])) {
            u.failures += lines[i] + "\r\n";
            ++kept_;
        }
    tailFrom_ = std::max(tailFrom_, tailFrom);
    u.tailFrom = tailFrom_;
    return u;
}
