/*
 * Joins log lines into one text and times its hand-overs by the clock: after Add, a caller checks
 * FlushDue, takes the text, then calls FlushDone with the start time.
 */
#include "LogBatcher.h"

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
    viewSeconds_ = 0;
    longestWait_ = 0;
}

void LogBatcher::Add(const std::string& line) {
    // Only a batch's first line sets this, as it waits longest.
    if (pending_.empty()) oldestPending_ = clock_();
    pending_ += line;
    pending_ += "\r\n";
}

bool LogBatcher::FlushDue() const { return !pending_.empty() && clock_() - lastFlush_ >= nextGap_; }

std::string LogBatcher::TakePending() {
    std::string text;
    text.swap(pending_);
    return text;
}

void LogBatcher::FlushDone(double startedAt) {
    const double now = clock_();
    longestWait_ = std::max(longestWait_, now - oldestPending_);
    viewSeconds_ += now - startedAt;
    lastFlush_ = now;
    // 20 ms taken gives 0.02 / 0.05 = 0.4 s; 50 ms would give 1 s and is cut to 0.75.
    nextGap_ = std::clamp((now - startedAt) / kMaxShare, kMinInterval, kMaxInterval);
}
