#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Whether a log line tells of something that went wrong.
bool IsFailureLine(const std::string& line);

// What the log view holds while a run goes on. It cannot take every line of
// a long run in time (each line costs the edit more the longer its text), so
// it shows the last lines; the failures that scroll out of them stay above,
// where the user can scroll back to them (the first kMostFailures of them).
class RunLogView {
public:
    static constexpr size_t kMostFailures = 100;

    struct Update {
        std::string failures; // to add below those kept, each line ended by CR LF
        size_t tailFrom = 0;  // the first of the run's lines the tail shows
    };
    // The run's lines so far and the rows the view has room for.
    Update Next(const std::vector<std::string>& lines, size_t room);
    void Reset() { *this = RunLogView(); }
    size_t TailFrom() const { return tailFrom_; }
    size_t FailuresKept() const { return kept_; }

private:
    size_t tailFrom_ = 0;
    size_t kept_ = 0;
};
