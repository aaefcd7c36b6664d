#pragma once
#include <functional>
#include <string>

// Collects log lines and decides when they go to the view. Appending to a
// multi-line edit costs more the longer its text is, so lines are handed
// over in batches: at most every 100 ms, rarer when a hand-over was slow,
// which keeps the view's share of a run's time small, but so that no line
// waits a second, and the user always sees the run move.
class LogBatcher {
public:
    using Clock = std::function<double()>; // seconds

    static constexpr double kMinInterval = 0.1;
    // Below a second, so that no line waits longer than that for the view.
    static constexpr double kMaxInterval = 0.75;
    // A batch may take at most this share of the time between batches.
    static constexpr double kMaxShare = 0.05;

    explicit LogBatcher(Clock clock = SteadySeconds);
    void Reset();
    void Add(const std::string& line);
    bool HasPending() const { return !pending_.empty(); }
    bool FlushDue() const;
    // The pending lines as text for the view, each ended by CR LF.
    std::string TakePending();
    // Records when a hand-over ended and how long it took.
    void FlushDone(double startedAt);
    // Counts other work on the view since startedAt as the view's time.
    void AddViewTime(double startedAt) { viewSeconds_ += clock_() - startedAt; }
    double Now() const { return clock_(); }

    // Since the last Reset: the time spent handing lines over, and the
    // longest time a line waited before the view showed it.
    double ViewSeconds() const { return viewSeconds_; }
    double LongestWait() const { return longestWait_; }

    static double SteadySeconds();

private:
    Clock clock_;
    std::string pending_;
    double lastFlush_ = 0;
    double nextGap_ = kMinInterval;
    double oldestPending_ = 0; // when the first pending line arrived
    double viewSeconds_ = 0;
    double longestWait_ = 0;
};
