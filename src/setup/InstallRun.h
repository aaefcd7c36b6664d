#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../engine/Installer.h"
#include "../platform/RunningPrograms.h"
#include "../platform/TextFile.h"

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
};

// Exit codes of an unattended run, as Windows Installer gives them.
namespace ExitCode {
constexpr int Success = 0;
constexpr int FileInUse = 32;       // ERROR_SHARING_VIOLATION
constexpr int UserExit = 1602;      // ERROR_INSTALL_USEREXIT: closed or cancelled
constexpr int Failure = 1603;       // ERROR_INSTALL_FAILURE
constexpr int NoPayload = 1612;     // ERROR_INSTALL_SOURCE_ABSENT
constexpr int LogFailure = 1622;    // ERROR_INSTALL_LOG_FAILURE
constexpr int AnotherRun = 1618;    // ERROR_INSTALL_ALREADY_RUNNING
constexpr int BadCommandLine = 1639; // ERROR_INVALID_COMMAND_LINE
} // namespace ExitCode

struct RunResult {
    int exitCode = ExitCode::Failure;
    bool finished = false;   // reached "Finished Install"
    size_t failedCopies = 0; // entries this run added to the installer's Errors
    size_t missingFolders = 0; // payload folders that were not there
    bool entryFailed = false; // the Apps & features entry could not be written
    size_t failedShortcuts = 0; // shortcuts (or the group) that could not be made
    size_t leftOut = 0;         // paths that exist and the uninstaller will not remove
    size_t leftovers = 0;       // temporaries of earlier runs that could not be removed
    bool cancelled = false;   // the user cancelled; the uninstaller covers what was done
    // Why the run did not start, when a check before any change refused it
    // in a way the user must be told of at once, or the error that ended it
    // after changes (its uninstaller written); empty otherwise.
    std::string refusal;
    // What the user must be told of also when the run succeeded (a damaged
    // install record, rebuilt); empty otherwise.
    std::string notice;
};

// The install run behind Go, and behind a silent run: the checks, the
// stages in their order, the uninstaller and the log. It needs no window.
class InstallRun {
public:
    using LineSink = std::function<void(const std::string& line)>;

    // onLine receives every timestamped line as it is logged.
    InstallRun(TInstaller& installer, RunChoices choices, LineSink onLine);

    // The whole run. Platform errors propagate as they arise; what was logged
    // until then stays in Lines().
    RunResult Run();
    // Called with the absolute install folder, or program group, when the
    // given text was not (relative, quoted).
    std::function<void(const std::string& folder)> onInstallFolderResolved;
    std::function<void(const std::string& folder)> onGroupFolderResolved;
    // Asked before anything changes when the install folder is no Tempovar
    // install but holds files the run would replace (the first few named).
    // True: replace them. Unset: the run refuses.
    std::function<bool(const std::string& folder, const std::string& names)> confirmReplace;

    // One timestamped line.
    void AddLog(const std::string& message);
    // The lines of this run, as install.log holds them.
    const plat::StringList& Lines() const { return lines_; }

    // Stages of the install plan.
    bool InstallApplication();
    bool InstallTools();
    bool RunUpgrades();
    bool InstallData();

private:
    RunResult Refuse(int exitCode, const std::string& why, bool tellAtOnce);
    std::optional<std::string> UnsuitableInstallFolder() const;
    std::optional<std::string> UnsuitableGroupFolder() const;
    // Every file and folder the run writes in the install folder, relative
    // to it, the payload listed once for all the checks.
    struct PlannedPaths {
        struct File {
            std::string name;
            bool replaced; // replaced, moved or deleted (not kept when there)
        };
        std::vector<std::string> folders;
        std::vector<File> files;
    };
    PlannedPaths ListPlannedPaths() const;
    std::optional<std::string> PathOverLimit(const PlannedPaths& planned) const;
    std::optional<std::string> FileHeldOpen(const PlannedPaths& planned) const;
    // Existing planned files when the folder is no Tempovar install.
    std::vector<std::string> FilesNotOurs(const PlannedPaths& planned) const;
    // A planned folder or file that leads out of the install folder.
    std::optional<std::string> LinkOutOfInstall(const PlannedPaths& planned) const;
    std::string StartupFolder() const;
    // The parents of folder that installs made: missing now, or recorded
    // (innermost first).
    std::vector<std::string> MadeParents(const std::string& folder, const std::vector<RecordItem>& earlier) const;
    // Shortcuts earlier runs made and this one does not, with the folders
    // they leave empty.
    void RemoveEarlierShortcuts(const std::vector<RecordItem>& earlier);
    // Script lines for what earlier runs made that still exists and this
    // run did not make (the record's items from madeFrom on).
    void AddEarlierScriptLines(const std::vector<RecordItem>& earlier, size_t madeFrom);
    std::vector<std::string> LinksThisRunMakes() const;
    // Temporary copies an interrupted run left beside the planned files.
    void RemoveTemporaries(const PlannedPaths& planned);
    // The install this run goes over was made for all users, or with an
    // Apps & features entry (as its record, or proven, says): so is this
    // run, and the next.
    void KeepEarlierChoices(const std::vector<RecordItem>& proven);
    // Logs what the record is: a copy's or a moved install's, what it names
    // outside its bounds, its damage.
    void ReportRecord();
    // What can be proven on disk to be this install's: its shortcuts, the
    // groups that hold them, its entry and scope, and the planned files
    // (relative) that are there.
    std::vector<RecordItem> ProveFromDisk(const std::vector<std::string>& plannedFiles) const;
    // Script lines that stop the uninstall where a program file stays (the
    // program runs): after Tempovar's own del line, and before the entry, the
    // script and the record are removed.
    void AddHeldProgramChecks();
    // --close-applications: closes the programs that run from files the run
    // replaces, waiting a while for them to end.
    void CloseHolders(const PlannedPaths& planned);
    // The programs closed, started again as the run ends however it ends.
    void StartClosedAgain();
    // Removes one, read-only or not; one that stays goes into the script.
    void RemoveLeftover(const std::string& name);
    // The entry's size is that of the planned files as installed.
    void WriteAppsEntry(const PlannedPaths& planned);
    // Whether the user cancelled: the stages then do nothing further.
    bool Stopped() const { return in_.CancelRequested; }
    // Lets the caller's thread answer its messages during a long check.
    void Waiting() const;
    void Shortcut(const std::string& folder, const char* link, const char* target, const char* name);

    TInstaller& in_;
    RunChoices choices_;
    std::vector<plat::RunningProgram> closed_;
    LineSink onLine_;
    std::string timeSeparator_;
    plat::StringList lines_;
    size_t leftovers_ = 0;
    std::string notice_;
    std::unique_ptr<InstallRecord> record_;
    // The folders of the shell and of Windows, looked up once a run.
    const std::vector<std::string>& Known() const;
    mutable std::optional<std::vector<std::string>> known_;
};

// One log line: the local time, ":  " and the message.
std::string LogLine(const std::string& message, const std::string& timeSeparator);

// The Apps & features entry --register writes, under HKLM with --all-users,
// else under HKCU.
extern const char* const kAppsEntryKey;
HKEY AppsEntryRoot(bool allUsers);

// Why a run that ended with a non-zero code ended so, in one line for
// standard error; empty for a run that succeeded.
std::string FailureReason(const RunResult& result, const plat::StringList& lines);

// The name of the machine-wide mutex every run holds while it runs.
extern const char* const kRunMutexName;

// The default install folder: Program Files where this user may write there,
// else the user's own programs folder (%LOCALAPPDATA%\Programs).
std::string DefaultInstallPath();
// Whether a default folder DefaultInstallPath gave is the user's own one.
bool IsUsersOwnFolder(const std::string& defaultFolder);
// A new installer with the start-up's defaults: the payload in "pac" beside
// the program and the default install folder.
std::unique_ptr<TInstaller> CreateDefaultInstaller();
// The program-group folder of the start-up: group when given, otherwise
// "Orvanne\Tempovar\" in the Programs folder of the user's start menu (the
// machine's with allUsers).
std::string DefaultProgramGroup(bool allUsers, const std::optional<std::string>& group);
