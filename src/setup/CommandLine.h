#pragma once
#include <functional>
#include <string>
#include <vector>

class TInstaller;

// The usage text, line by line.
extern const char* const kUsageLines[13];

// What the command line acts on; kept apart from the window so it can be
// examined without one.
struct CommandLineTarget {
    TInstaller* installer = nullptr;
    std::function<void()> installPathChanged;             // the install folder was set
    std::function<void(const std::string&)> writeLine;     // standard output; raises when unusable
    std::function<void()> requestTerminate;
};

// Examines args[1..] one position at a time with exact, case-sensitive
// comparison; an option's value is the next argument, which is then examined
// in its own turn. Errors of writeLine propagate and end the examination.
void ApplyCommandLine(const std::vector<std::string>& args, const CommandLineTarget& target);
