#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TInstaller;

// The usage text, line by line, its exit codes last.
extern const std::vector<std::string> kUsageLines;
// -h, --help, and the /? and -? that Windows users type.
bool IsHelpSwitch(const std::string& arg);

// What the command line acts on; kept apart from the window so it can be
// examined without one.
struct CommandLineTarget {
    TInstaller* installer = nullptr;
    std::function<void()> installPathChanged;             // the install folder was set
    std::function<void(const std::string&)> writeLine;     // standard output; raises when unusable
    std::function<void()> requestTerminate;
};

enum class RunMode { Window, Silent, Passive };
struct CommandLineOptions;

// Acts on what the command line asks of the installer and the window, in
// the order it was written: the payload and install folders, the usage
// text. Errors of writeLine propagate and end it there.
void ApplyCommandLine(const CommandLineOptions& options, const CommandLineTarget& target);

// The command line, read once without acting on anything: the deployment
// settings, and what it asks of the installer in its order. A value is the
// next argument, taken verbatim; each argument is examined in its own turn,
// with exact, case-sensitive comparison (a value that is itself an option
// counts as that option too).
struct CommandLineOptions {
    // --sourcepath, --destination (their values, empty in last place) and
    // the usage switches, as they come.
    struct Step {
        enum class Kind { SourcePath, Destination, Help } kind;
        std::string value;
    };
    std::vector<Step> steps;
    RunMode mode = RunMode::Window;
    std::string logFile;                  // empty: no extra log
    bool noDesktop = false;
    bool noStartup = false;
    bool noGroup = false;
    bool allUsers = false;
    bool registerEntry = false;           // write the Apps & features entry
    bool closeApplications = false;       // close the programs that hold files to replace
    bool allowDowngrade = false;          // install over a newer version
    bool requireManifest = false;         // refuse installation files without payload.sha256
    std::optional<std::string> group;
    // Switches that deployment tools add and setup has nothing to do for:
    // one log line each.
    std::vector<std::string> notes;
    // Unknown arguments, options without their value, both modes at once.
    // Only the silent and passive modes refuse to run on them.
    std::vector<std::string> faults;
};
CommandLineOptions ReadOptions(const std::vector<std::string>& args);

// Splits a command line into arguments the way it reads to a user: blanks
// separate, double quotes only group (a backslash is always a backslash).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The program's own command line as Windows passes it, in UTF-16, split the
// same way: only '"' is a quote. Each argument in the ANSI code page
// exactly; one that holds a character the code page has no exact
// equivalent for is never read as a look-alike: it is named in unreadable
// (with "?" for such characters). The program's own path, the first, is
// never unreadable.
struct WideCommandLine {
    std::vector<std::string> args;
    std::vector<std::string> unreadable;
};
WideCommandLine SplitWideCommandLine(const std::wstring& commandLine);
// The message that refuses such a command line.
std::string UnreadableArgumentMessage(const std::string& shown);
