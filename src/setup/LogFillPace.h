#pragma once
#include <cstddef>

// How many earlier lines the log view takes in on its next idle turn after a
// run. Each insertion costs the edit a part that grows with the text it
// already holds, besides the part for the lines themselves, so a long log
// filled in small parts costs more than in proportion to its lines. The
// parts are as large as fit a turn the window may spend without answering,
// judged by how long the last part took.
class LogFillPace {
public:
    static constexpr double kTurnSeconds = 0.2; // under the quarter second a user notices
    static constexpr size_t kFirstPart = 200;
    static constexpr size_t kFewest = 50;
    static constexpr size_t kMost = 5000;

    size_t Next() const { return next_; }
    // The last part's lines and the seconds it took.
    void Took(size_t lines, double seconds);
    void Reset() { next_ = kFirstPart; }

private:
    size_t next_ = kFirstPart;
};
