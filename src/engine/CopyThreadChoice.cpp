#include "CopyThreadChoice.h"

#include <algorithm>

CopyThreadChoice::CopyThreadChoice(unsigned most)
    : most_(std::max(most, 1u)), settled_(most_), current_(most_), rate_(most_ + 1, 0.0) {}

unsigned CopyThreadChoice::Measured(size_t files, double seconds) {
    if (seconds <= 0) return current_;
    const double rate = static_cast<double>(files) / seconds;
    // Half the last span, half what was known: one slow file (a large one,
    // a scan of it) does not turn the choice.
    double& known = rate_[current_];
    known = known > 0 ? (known + rate) / 2 : rate;

    if (current_ != settled_) {
        // A try ends: the fewer threads win unless the more copy clearly more.
        const unsigned lo = std::min(current_, settled_), hi = std::max(current_, settled_);
        settled_ = rate_[hi] > rate_[lo] * (1 + kGain) ? hi : lo;
        sinceProbe_ = 0;
        current_ = settled_;
        return current_;
    }
    if (most_ == 1 || ++sinceProbe_ < kProbeEvery) return current_;
    // Try a neighbour, downwards and upwards in turn where both exist.
    if (settled_ == 1) probeDown_ = false;
    if (settled_ == most_) probeDown_ = true;
    current_ = probeDown_ ? settled_ - 1 : settled_ + 1;
    probeDown_ = !probeDown_;
    return current_;
}
