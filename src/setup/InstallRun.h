#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../engine/Installer.h"
#include "../engine/Ownership.h"
#include "../plan/Product.h"
#include "../platform/RunningPrograms.h"
#include "../platform/TextFile.h"
#include "RunChecks.h"
#include "RunChoices.h"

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
    // Why a check refused the run before any change, however it is told,
    // and what it is about; empty when none did.
    std::string refused;
    Refusal::About refusedAbout = Refusal::About::Run;
    // What the user must be told of also when the run succeeded (a damaged
    // install record, rebuilt); empty otherwise.
    std::string notice;
};


// The install run behind Go, and behind a silent run: it keeps the order of
// the phases (the checks, the closing of programs, the taking over from
// earlier runs, the folders and the stages, the uninstaller, the entry and
// the log), each decided in a unit of its own. It needs no window.
class InstallRun {
public:
    using LineSink = std::function<void(const std::string& line)>;

    // onLine receives every timestamped line as it is logged.
    InstallRun(TInstaller& installer, RunChoices choices, LineSink onLine);

    // The whole run. Platform errors before anything changed propagate as
    // they arise; what was logged until then stays in Lines().
    RunResult Run();
    // Called with the absolute install folder, or program group, when the
    // given text was not (relative, quoted).
    std::function<void(const std::string& folder)> onInstallFolderResolved;
    std::function<void(const std::string& folder)> onGroupFolderResolved;
    // Asked before anything changes when the install folder is no Tempovar
    // install but holds files the run would replace (the first few named).
    // True: replace them. Unset: the run refuses.
    std::function<bool(const std::string& folder, const std::string& names)> confirmReplace;
    // Asked before anything changes when a newer version is installed (in a
    // sentence). True: install the older one. Unset: the run refuses.
    std::function<bool(const std::string& installed)> confirmDowngrade;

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
    // The phases of Run, in their order.
    void Begin();
    void ResolveTexts();
    std::optional<Refusal> ReadRecord();
    std::optional<Refusal> ClosePrograms(const RunChecks& checks, const RunPlan& plan);
    void RebuildDamagedRecord(const PlannedPaths& planned);
    // The install folder, its parents and the group, each recorded; false
    // when the install folder cannot be made.
    bool MakeFolders(const std::vector<RecordItem>& earlier);
    // Takes over from earlier runs and runs the stages; the error that
    // stopped them, else empty.
    std::string TakeOverAndInstall(const PlannedPaths& planned, const std::vector<RecordItem>& earlier,
                                   class StagingFolder& staging);
    void WriteUninstallerAndEntry(const PlannedPaths& planned, const std::vector<RecordItem>& earlier,
                                  bool writeEntry, RunResult& result);
    void CompactRecord();
    // The result of a run that reached its end: what this run could not do.
    RunResult Outcome(RunResult result, bool cancelled) const;

    RunResult Refuse(const Refusal& refusal);
    RunResult Refuse(int exitCode, const std::string& why, bool tellAtOnce) {
        return Refuse(Refusal{exitCode, why, tellAtOnce});
    }
    std::string StartupFolder() const;
    // The parents of folder that installs made: missing now, or recorded
    // (innermost first).
    std::vector<std::string> MadeParents(const std::string& folder, const std::vector<RecordItem>& earlier) const;
    // Shortcuts earlier runs made and this one does not, with the folders
    // they leave empty.
    void RemoveEarlierShortcuts(const std::vector<RecordItem>& earlier);
    // Script lines for what earlier runs made that still exists and the
    // script as it stands does not remove.
    void AddEarlierScriptLines(const std::vector<RecordItem>& earlier);
    EarlierItems LeftByEarlierRuns(const std::vector<RecordItem>& earlier) const;
    // uninstall.bat as it must be should the run stop anywhere: what earlier
    // runs made, and all this run may make.
    void WriteFirstUninstaller(const PlannedPaths& planned, const std::vector<RecordItem>& earlier,
                               const plat::StringList& stagingLines);
    std::vector<std::string> LinksThisRunMakes() const;
    // Temporary copies an interrupted run left beside the planned files.
    void RemoveTemporaries(const PlannedPaths& planned);
    // The install this run goes over was made for all users, or with an
    // Apps & features entry (as its record says and the disk bears out, or
    // the disk alone shows where the record is damaged): so is this run,
    // and the next.
    void KeepEarlierChoices();
    // Logs what the record is: a copy's or a moved install's, what it names
    // outside its bounds, its damage.
    void ReportRecord();
    // What can be proven on disk to be this install's: its shortcuts, the
    // groups that hold them, its entry and scope, and the planned files
    // (relative) that are there.
    std::vector<RecordItem> ProveFromDisk(const std::vector<std::string>& plannedFiles) const;
    // --close-applications: closes the programs that run from files the run
    // replaces, waiting a while for them to end.
    void CloseHolders(const PlannedPaths& planned);
    // The programs closed, started again as the run ends however it ends.
    void StartClosedAgain();
    // Removes one, read-only or not; one that stays goes into the script.
    void RemoveLeftover(const std::string& name);
    // Whether the user cancelled: the stages then do nothing further.
    bool Stopped() const { return in_.CancelRequested; }
    // Lets the caller's thread answer its messages during a long check.
    void Waiting() const;
    // A stage's rows of the plan, in the table's order: its folders, its
    // files, then the shortcuts whose boxes are checked.
    void InstallStage(Stage stage);
    // The folder a shortcut goes to, or none when its box is not checked.
    std::optional<std::string> FolderOf(Place place) const;
    // The version of Tempovar in the install folder: its record's, else its
    // entry's; empty when neither says.
    std::string InstalledVersion() const;
    // The folders of the shell and of Windows, looked up once a run.
    const std::vector<std::string>& Known() const;

    TInstaller& in_;
    RunChoices choices_;
    std::vector<plat::RunningProgram> closed_;
    // The script's opening lines, its question included: what comes
    // before anything it removes.
    size_t scriptHead_ = 0;
    LineSink onLine_;
    std::string timeSeparator_;
    plat::StringList lines_;
    size_t leftovers_ = 0;
    std::string notice_;
    // The installer's lists as the run found them: what it adds is its own.
    struct {
        size_t errors, missingFolders, shortcutErrors, leftOut;
    } before_{};
    std::unique_ptr<InstallRecord> record_;
    mutable std::optional<std::vector<std::string>> known_;
};

// One log line: the local time, ":  " and the message.
std::string LogLine(const std::string& message, const std::string& timeSeparator);

// Why a run that ended with a non-zero code ended so, in one line for
// standard error; empty for a run that succeeded.
std::string FailureReason(const RunResult& result, const plat::StringList& lines);
