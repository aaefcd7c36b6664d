#include "InstallRun.h"

#include "../engine/InstallRecord.h"
#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../engine/Ownership.h"
#include "../plan/Product.h"
#include "../platform/FileSystem.h"
#include "../platform/FileVersion.h"
#include "../platform/LocalTime.h"
#include "../platform/Registry.h"
#include "../plan/UpgradeUtils55.h"
#include "AppsEntry.h"
#include "DefaultFolders.h"
#include "ProductVersion.h"
#include "ScriptStops.h"

#include <algorithm>

namespace {

const std::string kSeparator(58, '=');

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }


} // namespace

std::string FailureReason(const RunResult& result, const plat::StringList& lines) {
    if (result.exitCode == ExitCode::Success) return {};
    if (!result.refusal.empty()) return result.refusal;
    if (result.cancelled) return "Install Cancelled";
    if (result.finished) {
        std::string why = "Install finished with errors:";
        if (result.failedCopies) why += " " + std::to_string(result.failedCopies) + " file(s) could not be copied;";
        if (result.missingFolders)
            why += " " + std::to_string(result.missingFolders) + " payload folder(s) not found;";
        if (result.failedShortcuts)
            why += " " + std::to_string(result.failedShortcuts) + " shortcut(s) could not be made;";
        if (result.leftOut)
            why += " the uninstaller will not remove " + std::to_string(result.leftOut) + " path(s);";
        if (result.entryFailed) why += " the Apps & features entry could not be written;";
        why.back() = '.';
        return why + " The log names each.";
    }
    // A run that stopped: the message before its "Install Terminated!".
    for (size_t i = lines.size(); i-- > 1;)
        if (lines[i].size() >= 19 && lines[i].compare(lines[i].size() - 19, 19, "Install Terminated!") == 0) {
            const std::string& why = lines[i - 1];
            const size_t at = why.find(":  ");
            return (at == std::string::npos ? why : why.substr(at + 3)) + " - Install Terminated!";
        }
    return "Install failed; see the log.";
}

InstallRun::InstallRun(TInstaller& installer, RunChoices choices, LineSink onLine)
    : in_(installer), choices_(std::move(choices)), onLine_(std::move(onLine)),
      timeSeparator_(plat::LocaleTimeSeparator()) {}

std::string LogLine(const std::string& message, const std::string& timeSeparator) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return plat::FormatLogTime(now, timeSeparator) + ":  " + message;
}

void InstallRun::AddLog(const std::string& message) {
    lines_.push_back(LogLine(message, timeSeparator_));
    if (onLine_) onLine_(lines_.back());
}

RunResult InstallRun::Refuse(const Refusal& refusal) {
    AddLog(refusal.why);
    AddLog("Install Terminated!");
    RunResult r;
    r.exitCode = refusal.exitCode;
    if (refusal.tellAtOnce) r.refusal = refusal.why;
    r.refused = refusal.why;
    r.refusedAbout = refusal.about;
    r.notice = notice_;
    return r;
}

void InstallRun::Waiting() const {
    if (in_.OnWait) in_.OnWait();
}

std::string InstallRun::StartupFolder() const { return AddTrailingSlash(GetStartupFolder(choices_.allUsers)); }

std::vector<std::string> InstallRun::MadeParents(const std::string& folder,
                                                 const std::vector<RecordItem>& earlier) const {
    const std::vector<std::string>& known = Known();
    return ParentsInstallsMade(folder, earlier, [&](const std::string& f) { return IsKnownFolder(f, known); });
}

std::vector<std::string> InstallRun::LinksThisRunMakes() const {
    return PlannedLinks([this](Place place) { return FolderOf(place); });
}

void InstallRun::RemoveEarlierShortcuts(const std::vector<RecordItem>& earlier) {
    std::vector<std::string> folders;
    for (const auto& link : ShortcutsToRemove(earlier, LinksThisRunMakes())) {
        const bool ok = plat::RemoveFile(link);
        AddLog("Removing Shortcut: " + link + (ok ? "  OK" : "  FAILED"));
        if (!ok) continue;
        const std::string folder = plat::ParentFolder(link);
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return SamePath(f, folder); }))
            folders.push_back(folder);
    }

    // The group folders this leaves empty, and the parents installs made;
    // never a folder of the shell's own.
    const std::vector<std::string>& known = Known();
    auto ours = [&](const std::string& f) {
        return RecordsFolder(earlier, f) && !SamePath(f, in_.ProgramGroup) && !IsKnownFolder(f, known);
    };
    for (std::string folder : folders) {
        while (!folder.empty() && ours(folder) && plat::RemoveEmptyFolder(folder)) {
            AddLog("Removing Folder: " + folder + "  OK");
            folder = plat::ParentFolder(folder);
        }
    }
}

EarlierItems InstallRun::LeftByEarlierRuns(const std::vector<RecordItem>& earlier) const {
    if (earlier.empty()) return {};
    const TInstaller& in = in_;
    // Removed by the lines the uninstaller's own part adds last: the group
    // with its uninstall shortcut, and the last line.
    auto among = [&](const std::vector<std::string>& folders, const std::string& path) {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& p) { return SamePath(p, path); });
    };
    auto closing = [&](const RecordItem& i) {
        return SamePath(i.path, in.InstallPath) || SamePath(i.path, in.InstallPath + kScriptName) ||
               (HasText(in.ProgramGroup) &&
                (SamePath(i.path, in.ProgramGroup + kUninstallShortcut.link) || SamePath(i.path, in.ProgramGroup) ||
                 among(in.ProgramGroupParents, i.path))) ||
               SamePath(i.path, record_->FilePath()) || among(in.InstallPathParents, i.path);
    };
    // What the script names by now, and what was left out of it: recorded
    // by this run is not enough, a run cancelled or failed part-way never
    // wrote the lines of what it had not reached yet.
    std::vector<std::string> named, leftOut;
    named.reserve(in.UninstallLines.size());
    for (const auto& line : in.UninstallLines) {
        named.push_back(Lower(line));
        if (named.size() % 4096 == 0) Waiting();
    }
    std::sort(named.begin(), named.end());
    for (const auto& path : in.LeftOut) leftOut.push_back(Lower(path));
    std::sort(leftOut.begin(), leftOut.end());
    auto names = [&](const std::optional<std::string>& line) {
        return line && std::binary_search(named.begin(), named.end(), Lower(*line));
    };
    auto namedNow = [&](const RecordItem& i) {
        if (closing(i) || std::binary_search(leftOut.begin(), leftOut.end(), Lower(i.path))) return true;
        switch (i.kind) {
        case RecordItem::Kind::Folder: return names(UninstallRmdirLine(AddTrailingSlash(i.path)));
        case RecordItem::Kind::Entry: return names(RemoveAppsEntryLine(i.path == "HKLM", in.InstallPath));
        default: return names(UninstallDelLine(i.path));
        }
    };
    const std::vector<std::string>& known = Known();
    return ItemsLeftByEarlierRuns(
        earlier, namedNow, [&](const std::string& f) { return !IsKnownFolder(f, known); }, [this] { Waiting(); });
}

void InstallRun::AddEarlierScriptLines(const std::vector<RecordItem>& earlier) {
    TInstaller& in = in_;
    const EarlierItems left = LeftByEarlierRuns(earlier);
    // The files and shortcuts before this run's lines (after the script's
    // opening and its question).
    plat::StringList files;
    for (const auto& f : left.files)
        if (const auto line = UninstallDelLine(f)) files.push_back(*line);
    in.UninstallLines.insert(in.UninstallLines.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(scriptHead_, in.UninstallLines.size())),
                             files.begin(), files.end());
    // Each folder, deepest first, after everything this run's lines remove
    // (a run that stopped part-way may have put files in it, a move into
    // data\, say) and before this run's line for a folder around it; none:
    // after all lines so far, before the closing ones.
    std::vector<std::pair<std::string, size_t>> rmdirs; // lower-case line, where
    for (size_t k = 0; k < in.UninstallLines.size(); ++k)
        if (in.UninstallLines[k].rfind("rmdir ", 0) == 0) rmdirs.emplace_back(Lower(in.UninstallLines[k]), k);
    for (const auto& f : left.folders) {
        const auto line = UninstallRmdirLine(f);
        if (!line) {
            in.Log("Left out of " + std::string(kScriptName) + " (cannot be written safely): " + f);
            in.LeftOut.push_back(f);
            continue;
        }
        size_t at = in.UninstallLines.size();
        for (std::string p = plat::ParentFolder(f); !p.empty(); p = plat::ParentFolder(p)) {
            const auto around = UninstallRmdirLine(p);
            if (!around) continue;
            const std::string wanted = Lower(*around);
            for (const auto& [text, k] : rmdirs)
                if (k < at && text == wanted) at = k;
        }
        in.UninstallLines.insert(in.UninstallLines.begin() + static_cast<std::ptrdiff_t>(at), *line);
        for (auto& r : rmdirs)
            if (r.second >= at) ++r.second;
    }
    for (const auto& r : left.entryRoots) in.AddUninstallLine(RemoveAppsEntryLine(r == "HKLM", in.InstallPath));
}

void InstallRun::WriteFirstUninstaller(const PlannedPaths& planned, const std::vector<RecordItem>& earlier,
                                       const plat::StringList& stagingLines) {
    TInstaller& in = in_;
    // Made as the run's own script is, from lines of its own: what the run
    // reports (paths left out, shortcuts not made) it reports once, at its end.
    const plat::StringList own = in.UninstallLines;
    const size_t leftOut = in.LeftOut.size(), shortcutErrors = in.ShortcutErrors.size();
    struct Restore {
        TInstaller& in;
        const plat::StringList& own;
        size_t leftOut, shortcutErrors;
        ~Restore() {
            in.UninstallLines = own;
            in.LeftOut.resize(leftOut);
            in.ShortcutErrors.resize(shortcutErrors);
        }
    } restore{in, own, leftOut, shortcutErrors};
    const EarlierItems left = LeftByEarlierRuns(earlier);
    auto del = [&](const std::string& path) {
        if (const auto line = UninstallDelLine(path)) in.UninstallLines.push_back(*line);
    };
    for (const auto& f : left.files) del(f);
    // What the run copies, where the migration moves files to (data\, which
    // the uninstall's question names), and its own log: each removed if it
    // is there. The 5.5 files themselves are the user's until they are moved;
    // a file in data\ now is an earlier run's (named above) or the user's,
    // and the migration keeps it.
    for (const auto& f : planned.files)
        if (f.copied || (f.name.rfind(kKeptFolder, 0) == 0 && !plat::FileExists(in.InstallPath + f.name)))
            del(in.InstallPath + f.name);
    del(in.InstallPath + kLogName);
    for (const auto& link : LinksThisRunMakes()) del(link);
    // What a killed run leaves in the staging folder, before the folders.
    in.UninstallLines.insert(in.UninstallLines.end(), stagingLines.begin(), stagingLines.end());
    std::vector<std::string> folders = left.folders;
    for (const auto& f : planned.folders)
        if (!f.empty()) folders.push_back(in.InstallPath + f);
    SortDeepestFirst(folders);
    for (const auto& f : folders)
        if (const auto line = UninstallRmdirLine(f)) in.UninstallLines.push_back(*line);
    for (const auto& r : left.entryRoots) in.AddUninstallLine(RemoveAppsEntryLine(r == "HKLM", in.InstallPath));
    if (choices_.registerEntry) in.AddUninstallLine(RemoveAppsEntryLine(choices_.allUsers, in.InstallPath));
    AddHeldProgramChecks(in.UninstallLines, in.InstallPath);
    in.WriteUninstaller();
}

void InstallRun::RemoveTemporaries(const PlannedPaths& planned) {
    std::vector<std::string> files;
    for (const auto& f : planned.files) files.push_back(f.name);
    for (const auto& name : Leftovers(*record_, kStagingFolder, planned.folders, files, [this] { Waiting(); }))
        RemoveLeftover(name);
}

void InstallRun::ReportRecord() {
    const InstallRecord& r = *record_;
    if (!r.CopiedFrom().empty())
        AddLog(r.OriginalStands() ? "This folder holds a copy of the install in " + r.CopiedFrom() +
                                        ": that install keeps its shortcuts and its entry"
                                  : "This install was moved here from " + r.CopiedFrom());
    const std::vector<std::string>& ignored = r.Ignored();
    const size_t shown = std::min<size_t>(ignored.size(), 10);
    for (size_t k = 0; k < shown; ++k) AddLog("Ignoring what the install record names outside this install: " + ignored[k]);
    if (ignored.size() > shown) AddLog("... and " + std::to_string(ignored.size() - shown) + " more");
    if (!r.Damage().empty()) {
        notice_ = "The install record " + r.FilePath() + " is damaged (" + r.Damage() +
                  "): what it names from there on is not used, and the run records again what it proves to be "
                  "this install's";
        AddLog(notice_);
    }
}

std::vector<RecordItem> InstallRun::ProveFromDisk(const std::vector<std::string>& plannedFiles) const {
    // The groups setup makes by default, the one asked for, and those the
    // record still names.
    std::vector<std::string> groups;
    for (bool allUsers : {false, true}) {
        try {
            groups.push_back(DefaultProgramGroup(allUsers, std::nullopt));
        } catch (const std::exception&) {
            // a system without that start menu
        }
    }
    const std::vector<std::string> defaults = groups;
    if (choices_.doProgramGroup && !choices_.groupFolder.empty()) groups.push_back(AddTrailingSlash(choices_.groupFolder));
    for (const auto& i : record_->Items())
        if (i.kind == RecordItem::Kind::Link) groups.push_back(plat::ParentFolder(i.path));
    std::vector<RecordItem> proven = ProvenItems(*record_, groups, plannedFiles);
    // A default group that holds this install's shortcuts was made by an
    // install, and so were the folders above it that the default's name
    // adds below the start menu's own (Orvanne\), where they hold nothing
    // but the way to it.
    for (const auto& g : defaults) {
        if (!RecordsFolder(proven, g)) continue;
        std::string child = AddTrailingSlash(g);
        for (std::string p = plat::ParentFolder(child); !p.empty() && !IsKnownFolder(p, Known());
             p = plat::ParentFolder(p)) {
            size_t entries = 0;
            bool onlyChild = true;
            for (const auto& e : plat::EnumerateFolder(p + "*")) {
                if (e.name == "." || e.name == "..") continue;
                ++entries;
                onlyChild = onlyChild && SamePath(p + e.name + "\\", child);
            }
            if (entries != 1 || !onlyChild) break;
            proven.push_back({RecordItem::Kind::Folder, p, ""});
            child = p;
        }
    }
    // The entry that describes this folder, and the scope it shows.
    bool allUsers = false;
    for (bool machine : {false, true})
        if (AppsEntryDescribes(machine, in_.InstallPath)) {
            proven.push_back({RecordItem::Kind::Entry, machine ? "HKLM" : "HKCU", ""});
            allUsers |= machine;
        }
    // Shortcuts in the machine's folders were made for all users.
    const std::string machineDesktop = MachineFolder(GetDesktopFolder), machineMenu = MachineFolder(GetStartMenuFolder);
    for (const auto& i : proven) {
        const std::string where = plat::ParentFolder(i.path);
        if (i.kind == RecordItem::Kind::Link)
            allUsers |= (HasText(machineDesktop) && SamePath(where, machineDesktop)) ||
                        (HasText(machineMenu) && StartsWithNoCase(where, machineMenu));
    }
    if (allUsers) proven.push_back({RecordItem::Kind::Choice, kAllUsersChoice, ""});
    return proven;
}

std::string InstallRun::InstalledVersion() const {
    if (!record_->Version().empty()) return record_->Version();
    // A record that kept none: the entry that describes this folder.
    for (bool machine : {false, true})
        if (AppsEntryDescribes(machine, in_.InstallPath))
            return plat::ReadRegistryString(AppsEntryRoot(machine), kAppsEntryKey, "DisplayVersion");
    return {};
}

const std::vector<std::string>& InstallRun::Known() const {
    if (!known_) known_ = KnownFolders();
    return *known_;
}

void InstallRun::KeepEarlierChoices() {
    const KeptChoices recorded = ChoicesOf(record_->Items());
    const bool damaged = !record_->Damage().empty();
    const bool scopeAsked = recorded.allUsers && !choices_.allUsers,
               entryAsked = recorded.registered && !choices_.registerEntry;
    if (!damaged && !scopeAsked && !entryAsked) return;
    // A choice is kept as the disk bears it out, whatever the record says
    // (its lines can be written by anyone who can write the folder): the
    // machine's shortcuts of this install, the entry that describes it.
    const KeptChoices shown = ChoicesOf(ProveFromDisk({}));
    const bool allUsers = shown.allUsers && (damaged || recorded.allUsers),
               registered = shown.registered && (damaged || recorded.registered);
    if (scopeAsked && !allUsers)
        AddLog("Not keeping the install record's shortcuts for all users: no shortcut of this install is in the "
               "folders of all users, and no entry of all users describes it");
    if (entryAsked && !registered)
        AddLog("Not keeping the install record's Apps & features entry: no entry describes this folder");
    std::string kept;
    if (allUsers && !choices_.allUsers) {
        choices_.allUsers = true;
        // The group offered by default was this user's; the install's is
        // every user's.
        if (SamePath(AddTrailingSlash(choices_.groupFolder), DefaultProgramGroup(false, std::nullopt))) {
            choices_.groupFolder = DefaultProgramGroup(true, std::nullopt);
            if (onGroupFolderResolved) onGroupFolderResolved(choices_.groupFolder);
        }
        kept += " shortcuts for all users,";
    }
    if (registered && !choices_.registerEntry) {
        choices_.registerEntry = true;
        kept += " the Apps & features entry,";
    }
    if (kept.empty()) return;
    kept.back() = '.';
    AddLog("Keeping what the install in this folder was made with:" + kept);
}

void InstallRun::CloseHolders(const PlannedPaths& planned) {
    std::vector<std::string> files;
    for (const auto& f : planned.files)
        if (f.replaced && plat::FileExists(in_.InstallPath + f.name)) files.push_back(in_.InstallPath + f.name);
    closed_ = plat::ProgramsRunningFrom(files);
    std::vector<std::string> held;
    for (const auto& f : files)
        if (plat::FileInUse(f)) held.push_back(f);
    for (const auto& p : closed_) AddLog("Closing " + p.file + " (running, process " + std::to_string(p.processId) + ")");
    // Time to save what they hold, as at a log-off; nothing is killed.
    if (!plat::ClosePrograms(closed_, held, 30000, [this] { Waiting(); }))
        AddLog("Still running after 30 seconds: the install leaves everything as it is");
}

void InstallRun::StartClosedAgain() {
    // One that did not close still runs: another copy would be one too many
    // (and one more at each retry).
    for (const auto& p : closed_) {
        if (plat::StillRunning(p)) {
            AddLog("Not starting again: " + p.file + " is still running");
            continue;
        }
        // Only what the install closed: one that ended by itself, or that
        // no request could reach, is not ours to start (a file put in the
        // place of ours would have Tempovar's program run its command line).
        if (!p.asked) {
            AddLog("Not starting again: " + p.file + " ended without being asked to close");
            continue;
        }
        // Nor one whose file names another product than the one installed
        // there now: another program under our name, its command line ours
        // to run no more than it.
        const std::wstring installed = plat::ProductNameOf(p.file);
        if (p.product.empty() || p.product != installed) {
            auto named = [](const std::wstring& product) {
                return product.empty() ? std::string("no product") : "\"" + plat::AnsiPath(product) + "\"";
            };
            AddLog("Not starting again: " + p.file +
                   ": the program that ran there is not the one installed (its file names " + named(p.product) +
                   ", the installed one " + named(installed) + ")");
            continue;
        }
        AddLog(p.commandLine.empty()
                   ? "Starting " + p.file + " without arguments, in its folder: how it was started could not be read"
                   : "Starting " + p.file + " as it ran: " + plat::AnsiPath(p.commandLine) + ", in " +
                         plat::AnsiPath(p.folder));
        AddLog("Starting again: " + p.file + (plat::StartProgramAgain(p) ? "  OK" : "  FAILED"));
    }
    closed_.clear();
}

void InstallRun::RemoveLeftover(const std::string& name) {
    // Read-only or not: a copy this program made is never meant to stay.
    const bool ok = plat::RemoveFileEvenReadOnly(in_.InstallPath + name);
    AddLog("Deleting File: " + name + (ok ? "  OK" : "  FAILED"));
    if (ok) return;
    // What stays is at least the uninstaller's to remove.
    in_.AddUninstallDel(in_.InstallPath + name);
    ++leftovers_;
}

namespace {

// Runs an action when a scope ends, however it ends.
template <typename F>
class OnExit {
public:
    explicit OnExit(F f) : f_(std::move(f)) {}
    ~OnExit() { f_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F f_;
};

} // namespace

// The hidden folder of the install where copies are made before they are
// renamed into place; it goes when the copies are done, however the run
// ends. A folder of that name no run recorded is the user's: the copies are
// then made beside their files, and their temporary names recorded first.
class StagingFolder {
public:
    StagingFolder(TInstaller& in, const std::vector<RecordItem>& earlier)
        : in_(in), folder_(in.InstallPath + kStagingFolder),
          ours_(!plat::FolderExists(folder_) || RecordsFolder(earlier, folder_)) {}
    ~StagingFolder() { End(); }
    // Recorded first, then made; the installer copies through it.
    void Make(InstallRecord& record) {
        if (!ours_) return;
        record.Add({RecordItem::Kind::Folder, folder_, ""});
        if (plat::CreateFolderChain(folder_)) {
            SetFileAttributesA(folder_.c_str(), FILE_ATTRIBUTE_HIDDEN);
            in_.Staging = folder_;
        }
    }
    // The script's lines for what a killed run leaves there: its copies
    // (under names of their own, made as the copies are), then the folder.
    plat::StringList UninstallLines() const {
        const auto folder = ScriptPath(folder_);
        const auto rmdir = UninstallRmdirLine(folder_);
        if (!ours_ || !folder || !rmdir) return {};
        return {"if exist \"" + *folder + "*.~tv\" del /q \"" + *folder + "*.~tv\"", *rmdir + " 2>nul"};
    }
    void End() {
        in_.Staging.clear();
        if (ours_) plat::RemoveEmptyFolder(folder_);
        ours_ = false;
    }

private:
    TInstaller& in_;
    std::string folder_;
    bool ours_;
};

RunResult InstallRun::Run() {
    TInstaller& in = in_;
    // A cancel can stop the run until its stages are done.
    in.Cancellable = true;
    OnExit uncancellable([&in] { in.Cancellable = false; });
    Begin();
    if (auto refused = FolderTextsWindowsWouldCut(choices_)) return Refuse(*refused);
    ResolveTexts();

    // Checks before anything is changed.
    if (auto refused = UnusableInstallFolderText(in.InstallPath)) return Refuse(*refused);
    if (auto refused = ReadRecord()) return Refuse(*refused);
    const RunChecks checks({in, choices_, *record_, Known(), [this] { Waiting(); }, confirmReplace,
                            [this](const std::string& m) { AddLog(m); }, confirmDowngrade});
    RunPlan plan;
    if (auto refused = checks.BeforeAnyChange(plan)) return Refuse(*refused);
    if (!plan.payloadNote.empty()) AddLog(plan.payloadNote);
    in.Progress.plannedFiles = 0;
    in.Progress.plannedBytes = 0;
    for (const auto& f : plan.paths.files)
        if (f.copied) {
            ++in.Progress.plannedFiles;
            in.Progress.plannedBytes += f.size;
        }
    // What the check read is what is copied.
    in.Checked = plan.checked.get();
    in.Listed = &plan.paths.payloadTrees;
    OnExit unchecked([&in] { in.Checked = nullptr, in.Listed = nullptr; });
    if (const std::string installed = InstalledVersion(); !installed.empty())
        AddLog("Replacing Tempovar " + installed + " with " + kProductVersion);
    // The programs closed are started again however the run ends.
    OnExit startAgain([this] { StartClosedAgain(); });
    if (auto refused = ClosePrograms(checks, plan)) return Refuse(*refused);

    // Take over from earlier runs: what they made, as they left it.
    RebuildDamagedRecord(plan.paths);
    const std::vector<RecordItem> earlier = record_->Items();
    // From here on everything made is recorded first.
    in.Record = record_.get();
    OnExit recording([&in] { in.Record = nullptr; });
    if (!MakeFolders(earlier)) return RunResult{};
    // An uninstaller before the first change in the install folder: a run
    // stopped by anything (a full disk, a kill) leaves one that removes all
    // it may have made; the end of the run writes the exact one.
    StagingFolder staging(in, earlier);
    try {
        WriteFirstUninstaller(plan.paths, earlier, staging.UninstallLines());
    } catch (const std::exception& e) {
        return Refuse(ExitCode::Failure, std::string(e.what()) + ": the install stopped before it copied anything",
                      true);
    }
    in.Progress.phase = TInstaller::RunProgress::Phase::Copying;
    const std::string failure = TakeOverAndInstall(plan.paths, earlier, staging);
    in.Progress.phase = TInstaller::RunProgress::Phase::Finishing;
    in.Cancellable = false;
    staging.End(); // the copies are done: gone before the record is compacted
    const bool cancelled = in.CancelRequested && failure.empty();
    // The version is claimed only by a run that copied everything: until
    // then the install counts as what it was, so a deployment retries it and
    // either package may finish it.
    const bool complete = failure.empty() && !cancelled && in.Errors.size() == before_.errors &&
                          in.MissingFolders.size() == before_.missingFolders;
    if (complete) {
        record_->SetVersion(kProductVersion);
    } else if (failure.empty() && !cancelled) {
        AddLog(record_->Version().empty()
                   ? "The install is incomplete: run setup again to complete Tempovar " + std::string(kProductVersion)
                   : "The install is incomplete: it counts as Tempovar " + record_->Version() +
                         " until a run of setup completes " + kProductVersion);
    }

    RunResult result;
    bool writeEntry = choices_.registerEntry && !cancelled && failure.empty();
    // A copy never takes the entry of the install it was copied from while
    // that one stands: its uninstall would remove the original's entry.
    if (writeEntry && record_->OriginalStands() && AppsEntryDescribes(choices_.allUsers, record_->CopiedFrom())) {
        AddLog("Not registering in Apps & features: the entry stays the install's in " + record_->CopiedFrom() +
               ", of which this folder is a copy");
        writeEntry = false;
    }
    WriteUninstallerAndEntry(plan.paths, earlier, writeEntry, result);
    StartClosedAgain();
    AddLog(kSeparator);
    AddLog(!failure.empty() ? "Install Terminated!" : cancelled ? "Install Cancelled" : "Finished Install");
    record_->SaveOwnFile(lines_, in.InstallPath + kLogName);
    result.notice = notice_;
    if (!failure.empty()) {
        result.exitCode = ExitCode::Failure;
        result.refusal = failure;
        return result;
    }
    CompactRecord();
    return Outcome(result, cancelled);
}

RunResult InstallRun::Outcome(RunResult result, bool cancelled) const {
    const TInstaller& in = in_;
    result.failedCopies = in.Errors.size() - before_.errors;
    result.missingFolders = in.MissingFolders.size() - before_.missingFolders;
    result.failedShortcuts = in.ShortcutErrors.size() - before_.shortcutErrors;
    // Only what is there: a copy that failed left nothing to remove.
    result.leftOut = static_cast<size_t>(std::count_if(
        in.LeftOut.begin() + static_cast<std::ptrdiff_t>(before_.leftOut), in.LeftOut.end(),
        [](const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }));
    result.leftovers = leftovers_;
    if (cancelled) {
        result.cancelled = true;
        result.exitCode = ExitCode::UserExit;
        return result;
    }
    result.finished = true;
    const bool errors =
        result.failedCopies || result.missingFolders || result.failedShortcuts || result.leftOut || result.entryFailed;
    result.exitCode = errors ? ExitCode::Failure : ExitCode::Success;
    return result;
}

void InstallRun::Begin() {
    lines_.clear();
    leftovers_ = 0;
    in_.Progress = {};
    notice_.clear();
    in_.OnLog = [this](const std::string& m) { AddLog(m); };
    before_ = {in_.Errors.size(), in_.MissingFolders.size(), in_.ShortcutErrors.size(), in_.LeftOut.size()};
    // Each run writes a script of its own lines only, even after a run that
    // stopped at the install folder.
    in_.UninstallLines.clear();
    SYSTEMTIME today;
    GetLocalTime(&today);
    in_.AddUninstallLine(kScriptFirstLine);
    in_.AddUninstallLine("REM Created by Tempovar setup during install on " + plat::FormatIsoDate(today));
    // A "!" in a path is text, also where cmd's delayed expansion is on by
    // default (a setting some companies make).
    in_.AddUninstallLine("SETLOCAL DisableDelayedExpansion");
    in_.AddUninstallLine("TITLE Removing Tempovar");
    in_.AddUninstallLine("CLS");
    AddLog(kLogFirstMessage);
    for (const auto& note : choices_.notes) AddLog(note);
}

void InstallRun::ResolveTexts() {
    // A relative folder would make relative script lines and shortcuts; a
    // path pasted with its quotes names the folder inside them.
    const std::string folder = AbsoluteFolder(choices_.installFolder);
    if (folder != choices_.installFolder && onInstallFolderResolved) onInstallFolderResolved(folder);
    in_.InstallPath = AddTrailingSlash(folder);
    for (const auto& line : AskLines(in_.InstallPath)) in_.AddUninstallLine(line);
    scriptHead_ = in_.UninstallLines.size();
    if (!choices_.groupFolder.empty()) {
        const std::string group = AbsoluteFolder(choices_.groupFolder);
        if (group != choices_.groupFolder && onGroupFolderResolved) onGroupFolderResolved(group);
        choices_.groupFolder = group;
    }
}

std::optional<Refusal> InstallRun::ReadRecord() {
    record_ = std::make_unique<InstallRecord>(in_.InstallPath, ProductRecordBounds());
    if (record_->Held())
        return Refusal{ExitCode::FileInUse, "File in use, close the program that holds it: " + record_->FilePath(),
                       true};
    ReportRecord();
    KeepEarlierChoices();
    return std::nullopt;
}

std::optional<Refusal> InstallRun::ClosePrograms(const RunChecks& checks, const RunPlan& plan) {
    if (choices_.closePrograms && checks.FileHeldOpen(plan.paths)) CloseHolders(plan.paths);
    if (auto file = checks.FileHeldOpen(plan.paths))
        return Refusal{ExitCode::FileInUse, "File in use, close the program that holds it: " + *file, true};
    return std::nullopt;
}

void InstallRun::RebuildDamagedRecord(const PlannedPaths& planned) {
    // Made whole again before anything changes, with what can be proven on
    // disk to be this install's.
    if (record_->Damage().empty() || !plat::FolderExists(in_.InstallPath)) return;
    const size_t before = record_->Items().size();
    const std::vector<std::string> names = planned.FileNames();
    std::vector<RecordItem> proven = ProveFromDisk(names);
    // What the damaged part names of the product's own (bounded as the
    // record's items are) stays for the uninstall to remove where it
    // exists: files an earlier run copied that this payload no longer has
    // are proven by nothing else. Never proof for a replace: that was
    // judged before, by the record's whole part.
    for (const auto& i : record_->Damaged())
        if ((i.kind == RecordItem::Kind::File || i.kind == RecordItem::Kind::Folder) &&
            StartsWithNoCase(i.path, in_.InstallPath) && i.path.size() > in_.InstallPath.size())
            proven.push_back(i);
    record_->Rebuild(proven);
    size_t links = 0, items = 0;
    for (size_t k = before; k < record_->Items().size(); ++k, ++items)
        links += record_->Items()[k].kind == RecordItem::Kind::Link;
    AddLog("Rebuilt the install record: " + std::to_string(items - links) + " item(s) and " + std::to_string(links) +
           " shortcut(s) proven to be this install's");
}

bool InstallRun::MakeFolders(const std::vector<RecordItem>& earlier) {
    TInstaller& in = in_;
    in.InstallPathParents = MadeParents(in.InstallPath, earlier);
    if (!in.CheckInstallPath()) return false;
    std::vector<RecordItem> parents;
    for (const auto& p : in.InstallPathParents) parents.push_back({RecordItem::Kind::Folder, p, ""});
    if (choices_.allUsers) parents.push_back({RecordItem::Kind::Choice, kAllUsersChoice, ""});
    record_->Add(parents);
    in.ProgramGroupParents.clear();
    if (choices_.doProgramGroup) {
        const std::string& group = choices_.groupFolder;
        in.ProgramGroupParents = MadeParents(AddTrailingSlash(group), earlier);
        std::vector<RecordItem> folders{{RecordItem::Kind::Folder, AddTrailingSlash(group), ""}};
        for (const auto& p : in.ProgramGroupParents) folders.push_back({RecordItem::Kind::Folder, p, ""});
        record_->Add(folders);
        const bool made = plat::CreateFolderChain(group);
        in.ProgramGroup = AddTrailingSlash(group);
        AddLog("Program Group: " + in.ProgramGroup);
        if (!made) AddLog("Could not create " + in.ProgramGroup); // its shortcuts count as not made
    } else {
        in.ProgramGroup.clear();
    }
    in.DesktopPath = AddTrailingSlash(GetDesktopFolder(choices_.allUsers));
    AddLog("Desktop:       " + in.DesktopPath);
    return true;
}

std::string InstallRun::TakeOverAndInstall(const PlannedPaths& planned, const std::vector<RecordItem>& earlier,
                                           StagingFolder& staging) {
    // A cancel ends the run after the file in hand; what was done so far
    // still gets its uninstaller and its log.
    auto stage = [&](const char* title, bool (InstallRun::*run)()) {
        if (in_.CancelRequested) return;
        AddLog(kSeparator);
        AddLog(title);
        (this->*run)();
    };
    // An error from here on (the record that can no longer be written, a
    // shortcut the shell cannot make) still leaves an uninstaller for all
    // that was made, and then ends the run as failed.
    try {
        RemoveTemporaries(planned);
        staging.Make(*record_);
        RemoveEarlierShortcuts(earlier);
        stage("Installing Application:", &InstallRun::InstallApplication);
        stage("Installing Tools:", &InstallRun::InstallTools);
        stage("Upgrades:", &InstallRun::RunUpgrades);
        stage("Installing Data:", &InstallRun::InstallData);
    } catch (const std::exception& e) {
        AddLog(e.what());
        return e.what();
    }
    return {};
}

void InstallRun::WriteUninstallerAndEntry(const PlannedPaths& planned, const std::vector<RecordItem>& earlier,
                                          bool writeEntry, RunResult& result) {
    TInstaller& in = in_;
    AddLog(kSeparator);
    AddLog("Creating Un-Installer");
    record_->Add({RecordItem::Kind::File, in.InstallPath + kLogName, ""});
    in.AddUninstallDel(in.InstallPath + kLogName);
    if (writeEntry) {
        record_->Add({RecordItem::Kind::Entry, choices_.allUsers ? "HKLM" : "HKCU", ""});
        in.AddUninstallLine(RemoveAppsEntryLine(choices_.allUsers, in.InstallPath));
    }
    // What earlier runs made and this one did not make again: the uninstall
    // removes everything every run made, also after a cancel.
    AddEarlierScriptLines(earlier);
    AddHeldProgramChecks(in.UninstallLines, in.InstallPath);
    in.WriteUninstaller();
    if (writeEntry) {
        try {
            AddLog("Apps & features entry: " +
                   WriteAppsEntry(choices_.allUsers, in.InstallPath, planned.FileNames(), record_->Version()));
        } catch (const std::exception& e) {
            AddLog(e.what());
            result.entryFailed = true;
        }
    }
    if (leftovers_)
        AddLog(std::to_string(leftovers_) + " leftover file(s) of an earlier run could not be removed now; " +
               kScriptName + " removes them");
}

void InstallRun::CompactRecord() {
    try {
        record_->Compact([this] { Waiting(); });
    } catch (const std::exception& e) {
        // The record as appended still names all that was made; it is
        // compacted by the next run.
        AddLog(e.what());
    }
}

std::optional<std::string> InstallRun::FolderOf(Place place) const {
    if (!choices_.ShortcutsIn(place)) return std::nullopt;
    switch (place) {
    case Place::Group: return in_.ProgramGroup;
    case Place::Desktop: return in_.DesktopPath;
    case Place::Startup: return StartupFolder();
    }
    return std::nullopt;
}

void InstallRun::InstallStage(Stage stage) {
    if (stage == Stage::Data)
        for (const auto& f : kPlanFolders) {
            if (Stopped()) return;
            in_.InstallFolder(f.name, !f.kept);
        }
    for (const auto& f : kPlanFiles) {
        if (f.stage != stage) continue;
        if (Stopped()) return;
        f.keptIfPresent ? in_.InstallFileKeep(f.name) : in_.InstallFile(f.name);
    }
    if (Stopped()) return;
    for (const auto& s : kPlanShortcuts) {
        if (s.stage != stage) continue;
        if (const auto folder = FolderOf(s.place)) in_.CreateShortcut(*folder, "", s.link, s.target, Quoted(s.description));
    }
}

bool InstallRun::InstallApplication() {
    InstallStage(Stage::Application);
    return true;
}

bool InstallRun::InstallTools() {
    InstallStage(Stage::Tools);
    return true;
}

bool InstallRun::RunUpgrades() {
    UpgradeFrom55(in_);
    return true;
}

bool InstallRun::InstallData() {
    InstallStage(Stage::Data);
    return true;
}
