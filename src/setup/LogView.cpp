/*
 * Gathers log lines and spaces their hand-overs by how long the last one took, which FlushDone
 * measures.
 */
#include "LogView.h"

#include <algorithm>
#include <chrono>

double LogBatcher::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

LogBatcher::LogBatcher(Clock clock) : clock_(std::move(clock)) { Reset(); }

void LogBatcher::Reset() {
    pending_.clear();
    lastFlush_ = clock_();
    nextGap_ = kMinInterval;
}

void LogBatcher::Add(const std::string& line) {
    pending_ += line;
    pending_ += "\r\n";
}

bool LogBatcher::FlushDue() const { return !pending_.empty() && clock_() - lastFlush_ >= nextGap_; }

std::string LogBatcher::TakePending() {
    std::string text;
    // The swap also empties pending_, so no line is handed over twice.
    text.swap(pending_);
    return text;
}

void LogBatcher::FlushDone(double startedAt) {
    lastFlush_ = clock_();
    // 10 ms taken gives 0.01 / 0.05 = 0.2 s; below 5 ms the minimum holds.
    nextGap_ = std::max(kMinInterval, (lastFlush_ - startedAt) / kMaxShare);
}
