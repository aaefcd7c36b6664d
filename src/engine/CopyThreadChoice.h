#pragma once
#include <cstddef>
#include <vector>

// How many copy threads pay on this machine now, judged from the rates
// measured while copying: a second thread is worth its cost on a free
// machine, not where another process holds a core. The copy starts with all
// of them; every few spans it tries a neighbouring count for one span and
// keeps the better: fewer threads, unless more copy clearly more files per
// second. Nothing for the user to set.
class CopyThreadChoice {
public:
    explicit CopyThreadChoice(unsigned most);

    unsigned Threads() const { return current_; }
    // One span copied with Threads() at work: the files finished in it and
    // its seconds. Gives the count for the next span.
    unsigned Measured(size_t files, double seconds);

    // More threads are kept only for at least this much more throughput.
    static constexpr double kGain = 0.10;
    // Spans at the chosen count between two tries of another.
    static constexpr unsigned kProbeEvery = 6;

private:
    unsigned most_;
    unsigned settled_;     // the count chosen so far
    unsigned current_;     // the count of the span under way
    unsigned sinceProbe_ = 0;
    bool probeDown_ = true; // the direction of the next try
    std::vector<double> rate_; // files per second by count; 0 not measured yet
};
