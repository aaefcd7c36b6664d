#pragma once
#include <string>
#include <vector>

#include "../plan/Product.h"

// What a run installs: the window's fields and boxes when Go is pressed, or
// the command line's choices in a silent run.
struct RunChoices {
    std::string installFolder; // as the user gave it; the run makes it absolute
    std::string groupFolder;
    bool doProgramGroup = true;
    bool doDesktop = true;
    bool startWithWindows = true;
    bool allUsers = false; // shortcuts in the machine's common folders
    bool registerEntry = false; // write the Apps & features entry
    std::string logFile;        // --log: must be writable before anything changes
    bool closePrograms = false; // close the programs that hold files the run replaces, and start them again
    bool allowDowngrade = false;    // go on over a newer version
    bool requireManifest = false;   // refuse installation files without their list of hashes
    std::vector<std::string> notes; // logged first: switches accepted that change nothing

    // Whether the run makes shortcuts in that place: its box is checked.
    bool ShortcutsIn(Place place) const {
        switch (place) {
        case Place::Group: return doProgramGroup;
        case Place::Desktop: return doDesktop;
        case Place::Startup: return startWithWindows;
        }
        return false;
    }
};

// Exit codes of an unattended run, as Windows Installer gives them.
namespace ExitCode {
constexpr int Success = 0;
constexpr int FileInUse = 32;       // ERROR_SHARING_VIOLATION
constexpr int DiskFull = 112;       // ERROR_DISK_FULL: the volume has too little space
constexpr int UserExit = 1602;      // ERROR_INSTALL_USEREXIT: closed or cancelled
constexpr int Failure = 1603;       // ERROR_INSTALL_FAILURE
constexpr int NoPayload = 1612;     // ERROR_INSTALL_SOURCE_ABSENT
constexpr int LogFailure = 1622;    // ERROR_INSTALL_LOG_FAILURE
constexpr int AnotherRun = 1618;    // ERROR_INSTALL_ALREADY_RUNNING
constexpr int PayloadDamaged = 1620; // ERROR_INSTALL_PACKAGE_INVALID: the installation files are not as released
constexpr int NewerInstalled = 1638; // ERROR_PRODUCT_VERSION: another version is installed
constexpr int BadCommandLine = 1639; // ERROR_INVALID_COMMAND_LINE
} // namespace ExitCode

// The name of the machine-wide mutex every run holds while it runs.
extern const char* const kRunMutexName;
