#include "LogFillPace.h"

#include <algorithm>
#include <cmath>

void LogFillPace::Took(size_t lines, double seconds) {
    if (lines == 0) return;
    // At most twice as many each turn: one quick part (a clock's coarse tick,
    // a short line) must not make the next one overrun the turn.
    size_t next = lines * 2;
    if (seconds > 0) {
        const double fit = static_cast<double>(lines) * kTurnSeconds / seconds;
        next = std::min(next, static_cast<size_t>(std::llround(fit)));
    }
    next_ = std::clamp(next, kFewest, kMost);
}
