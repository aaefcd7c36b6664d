#include "InstallRun.h"

#include <knownfolders.h>

#include "../engine/FolderText.h"
#include "../engine/InstallRecord.h"
#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../engine/Ownership.h"
#include "../platform/FileSystem.h"
#include "../platform/LocalTime.h"
#include "../platform/PlatformError.h"
#include "../platform/Registry.h"
#include "../plan/UpgradeUtils55.h"
#include "Version.h"

#include <algorithm>

const char* const kRunMutexName = "Global\\OrvanneWorks.Tempovar.SetupRun";
const char* const kAppsEntryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tempovar";

HKEY AppsEntryRoot(bool allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

namespace {

const char kDefaultInstallPath[] = "C:\\Program Files\\Orvanne Works\\Tempovar\\";
const char kProgramFilesRoot[] = "C:\\Program Files\\";
const std::string kSeparator(58, '=');

const char* const kApplicationFiles[] = {"tempovar.exe", "tvsync.exe", "tvtimer.exe", "tvlib.dll"};
const char* const kToolFiles[] = {"tvshift.exe", "TVPlaces.exe", "tvserver.exe"};
const char* const kReplacedFolders[] = {"map\\", "sounds\\", "loc-data\\", "user-data\\"};
const char kKeptFolder[] = "data\\";
const char* const kDocumentFiles[] = {"Readme.txt", "License.txt", "UserGuide.pdf"};
// Written by the run itself; the longest of them also has a temporary name.
const char* const kRunFiles[] = {"uninstall.bat", "install.log", "install.rec"};
// The shortcuts setup makes, each with the file of the install it leads to.
const RecordBounds::Shortcut kShortcuts[] = {
    {"Tempovar.lnk", "tempovar.exe"},        {"Lap Timer.lnk", "tvtimer.exe"},
    {"Shift Editor.lnk", "tvshift.exe"},     {"Places Editor.lnk", "TVPlaces.exe"},
    {"Clock Server.lnk", "tvserver.exe"},    {"Tempovar User Guide.lnk", "UserGuide.pdf"},
    {"UnInstall Tempovar.lnk", "uninstall.bat"}};
const char kGroupName[] = "Orvanne\\Tempovar\\";
// Dot-named like the temporaries: no payload folder can have this name.
const char kStagingFolder[] = ".~tv\\";
// The script's opening lines: two remarks, its title, a clear screen and the
// question of an interactive uninstall.
const std::ptrdiff_t kScriptHeadLines = 6;
// The record's name of --all-users.
const char kAllUsersChoice[] = "all-users";

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// Whether a folder, as written or where it really leads, and a known folder
// of the shell or of Windows match as match(known, folder) says.
template <typename Match>
bool MatchesKnownFolder(const std::string& folder, const std::vector<std::string>& known, Match match) {
    for (const std::string& f : {AddTrailingSlash(folder), AddTrailingSlash(plat::FinalPath(folder))})
        if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return match(k, f); })) return true;
    return false;
}

// Whether a folder is, or holds, a folder of the shell or of Windows: such a
// folder is never an install folder or a program group, and never removed.
bool HoldsKnownFolder(const std::string& folder, const std::vector<std::string>& known) {
    return MatchesKnownFolder(folder, known, StartsWithNoCase);
}

bool IsKnownFolder(const std::string& folder, const std::vector<std::string>& known) {
    return MatchesKnownFolder(folder, known, SamePath);
}

// The script line that removes the Apps & features entry.
// The entry belongs to the install it describes, and stays while the
// program does (it was running, say): detection then still finds it.
std::string RemoveAppsEntryLine(bool allUsers, const std::string& installFolder) {
    const std::string key = "\"" + plat::RegistryPath(AppsEntryRoot(allUsers), kAppsEntryKey) + "\"";
    const std::string remove = "reg delete " + key + " /f /reg:32 >nul 2>&1";
    const auto folder = ScriptPath(installFolder);
    if (!folder) return remove;
    const std::string unlessRunning = "if not exist \"" + *folder + "tempovar.exe\" ";
    // A folder named by its short form is not what the entry holds.
    if (!plat::FitsConsoleCodePage(installFolder)) return unlessRunning + remove;
    return unlessRunning + "for /f \"tokens=2,*\" %%a in ('reg query " + key +
           " /v InstallLocation /reg:32 2^>nul') do if /i \"%%b\"==\"" + *folder + "\" " + remove;
}

// The question of an interactive uninstall, and its end on anything but Y
// (the user's No, as setup's own, ends with 1602). The data folder holds
// the users' data: it is named. A quiet uninstall asks nothing.
plat::StringList AskLines(const std::string& installFolder) {
    const auto data = ScriptPath(installFolder + "data\\");
    const auto folder = ScriptPath(installFolder);
    const std::string question =
        data && folder ? "Remove Tempovar from " + *folder + ", with the data in " + *data + "? [Y/N] "
                       : "Remove Tempovar, with the data in its data folder? [Y/N] ";
    return {std::string("if \"%~1\"==\"") + kUninstallAskArgument + "\" (set TEMPOVAR_REMOVE=& set /p \"TEMPOVAR_REMOVE=" +
                question + "\") else set TEMPOVAR_REMOVE=Y",
            "if /i not \"%TEMPOVAR_REMOVE%\"==\"Y\" exit /b 1602"};
}

// What the uninstall does when a program file is still there after its del
// line (the program is running, or held): says so, lets an interactive
// uninstall's window stay to be read, and ends with 32, the code of a file
// in use, leaving the rest for the next try.
std::string HeldFileEnd(const std::string& file) {
    return "(echo " + file + " could not be removed: close the program that holds it, then run the uninstall again.& " +
           "(if \"%~1\"==\"" + kUninstallAskArgument + "\" pause) & exit /b 32)";
}

// Whether an earlier run recorded that path (a folder ending in "\").
bool Recorded(const std::vector<RecordItem>& record, RecordItem::Kind kind, const std::string& path) {
    return std::any_of(record.begin(), record.end(), [&](const RecordItem& e) {
        return e.kind == kind && SamePath(kind == RecordItem::Kind::Folder ? AddTrailingSlash(e.path) : e.path, path);
    });
}

bool RecordedFolder(const std::vector<RecordItem>& record, const std::string& folder) {
    return Recorded(record, RecordItem::Kind::Folder, folder);
}

// "C:\" or "\\server\share\": a folder whose whole content belongs to others.
bool IsDriveRoot(const std::string& folder) {
    const std::string dir = plat::ExcludeTrailingSeparator(folder);
    if (dir.size() <= 2) return true;
    if (dir.rfind("\\\\", 0) == 0) return std::count(dir.begin() + 2, dir.end(), '\\') <= 1;
    return false;
}

// A folder field's text as an absolute path: without the quotes of a pasted
// path and a device prefix; "C:" is the drive, not its current folder.
std::string AbsoluteFolder(const std::string& text) {
    std::string folder = plat::WithoutDevicePrefix(WithoutQuotes(text));
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return plat::FullPath(folder);
}

// One of the machine's folders (the folder function's, for all users) with
// its "\"; empty on a system that has none.
std::string MachineFolder(std::string (*folder)(bool)) {
    try {
        return AddTrailingSlash(folder(true));
    } catch (const std::exception&) {
        return {};
    }
}

// What a record of this product may name: its shortcuts, in the folders
// setup puts them in besides the program group, and groups in the start menus.
RecordBounds RecordBoundsOfThisProduct() {
    RecordBounds b;
    b.shortcuts.assign(std::begin(kShortcuts), std::end(kShortcuts));
    // A folder this system does not have holds no shortcut of ours.
    auto add = [](std::vector<std::string>& to, std::string (*folder)(bool), bool allUsers) {
        try {
            if (const std::string f = folder(allUsers); !f.empty()) to.push_back(AddTrailingSlash(f));
        } catch (const std::exception&) {
        }
    };
    for (bool allUsers : {false, true}) {
        add(b.shortcutFolders, GetDesktopFolder, allUsers);
        add(b.shortcutFolders, GetStartupFolder, allUsers);
        add(b.groupRoots, GetStartMenuFolder, allUsers);
    }
    return b;
}

} // namespace

std::string DefaultInstallPath() {
    // An administrator installs into Program Files. A standard user cannot
    // write there: his install goes into his own programs folder, as
    // per-user installers' do, where no administrator is needed.
    if (plat::CanCreateIn(kProgramFilesRoot)) return kDefaultInstallPath;
    std::string mine = plat::KnownFolderPath(FOLDERID_UserProgramFiles);
    if (mine.empty()) {
        // Where Windows puts it; some systems (Wine) do not name it.
        const std::string local = plat::KnownFolderPath(FOLDERID_LocalAppData);
        if (local.empty()) return kDefaultInstallPath;
        mine = AddTrailingSlash(local) + "Programs";
    }
    return AddTrailingSlash(mine) + "Orvanne Works\\Tempovar\\";
}

bool IsUsersOwnFolder(const std::string& defaultFolder) { return !SamePath(defaultFolder, kDefaultInstallPath); }

std::unique_ptr<TInstaller> CreateDefaultInstaller() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string programFolder = AddTrailingSlash(plat::ExtractFolder(path));
    return std::make_unique<TInstaller>(programFolder + "pac\\", DefaultInstallPath());
}

std::string DefaultProgramGroup(bool allUsers, const std::optional<std::string>& group) {
    if (group) return AddTrailingSlash(*group);
    // Windows 10 and 11 list only what lies in Programs.
    return AddTrailingSlash(GetProgramsFolder(allUsers)) + kGroupName;
}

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

RunResult InstallRun::Refuse(int exitCode, const std::string& why, bool tellAtOnce) {
    AddLog(why);
    AddLog("Install Terminated!");
    RunResult r;
    r.exitCode = exitCode;
    if (tellAtOnce) r.refusal = why;
    r.notice = notice_;
    return r;
}

void InstallRun::Waiting() const {
    if (in_.OnWait) in_.OnWait();
}

std::string InstallRun::StartupFolder() const { return AddTrailingSlash(GetStartupFolder(choices_.allUsers)); }

std::vector<std::string> InstallRun::MadeParents(const std::string& folder,
                                                 const std::vector<RecordItem>& earlier) const {
    std::vector<std::string> parents;
    const std::vector<std::string>& known = Known();
    for (std::string parent = plat::ParentFolder(folder); !parent.empty() && !IsDriveRoot(parent);
         parent = plat::ParentFolder(parent)) {
        // Above a folder that was there before any install, nothing is ours;
        // nor is a folder of the shell, whoever made it.
        if (plat::FolderExists(parent) && !RecordedFolder(earlier, parent)) break;
        if (IsKnownFolder(parent, known)) break;
        parents.push_back(parent);
    }
    return parents;
}

std::vector<std::string> InstallRun::LinksThisRunMakes() const {
    std::vector<std::string> links;
    if (choices_.doProgramGroup)
        for (const auto& l : kShortcuts) links.push_back(in_.ProgramGroup + l.name);
    if (choices_.doDesktop) links.push_back(in_.DesktopPath + "Tempovar.lnk");
    if (choices_.startWithWindows) links.push_back(StartupFolder() + "Tempovar.lnk");
    return links;
}

void InstallRun::RemoveEarlierShortcuts(const std::vector<RecordItem>& earlier) {
    std::vector<std::string> removed, folders;
    for (const auto& link : ShortcutsToRemove(earlier, LinksThisRunMakes())) {
        const bool ok = plat::RemoveFile(link);
        AddLog("Removing Shortcut: " + link + (ok ? "  OK" : "  FAILED"));
        if (!ok) continue;
        removed.push_back(link);
        const std::string folder = plat::ParentFolder(link);
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return SamePath(f, folder); }))
            folders.push_back(folder);
    }

    // The group folders this leaves empty, and the parents installs made;
    // never a folder of the shell's own.
    const std::vector<std::string>& known = Known();
    auto ours = [&](const std::string& f) {
        return RecordedFolder(earlier, f) && !SamePath(f, in_.ProgramGroup) && !IsKnownFolder(f, known);
    };
    for (std::string folder : folders) {
        while (!folder.empty() && ours(folder) && plat::RemoveEmptyFolder(folder)) {
            AddLog("Removing Folder: " + folder + "  OK");
            folder = plat::ParentFolder(folder);
        }
    }
}

void InstallRun::AddEarlierScriptLines(const std::vector<RecordItem>& earlier, size_t madeFrom) {
    TInstaller& in = in_;
    // Removed on the script's last line, or by the uninstaller's own lines.
    auto closing = [&](const RecordItem& i) {
        return SamePath(i.path, in.InstallPath) || SamePath(i.path, in.InstallPath + "uninstall.bat") ||
               (HasText(in.ProgramGroup) && SamePath(i.path, in.ProgramGroup + "UnInstall Tempovar.lnk")) ||
               SamePath(i.path, record_->FilePath()) ||
               std::any_of(in.InstallPathParents.begin(), in.InstallPathParents.end(),
                           [&](const std::string& p) { return SamePath(p, i.path); });
    };
    const std::vector<std::string>& known = Known();
    const EarlierItems left = ItemsLeftByEarlierRuns(
        earlier, record_->Items(), madeFrom, closing, [&](const std::string& f) { return !IsKnownFolder(f, known); },
        [this] { Waiting(); });
    // Files and shortcuts first, before this run's lines; folders after every
    // file, deepest first, before the script's closing lines.
    plat::StringList files;
    for (const auto& f : left.files)
        if (const auto line = UninstallDelLine(f)) files.push_back(*line);
    in.UninstallLines.insert(in.UninstallLines.begin() +
                                 std::min<std::ptrdiff_t>(kScriptHeadLines, in.UninstallLines.size()),
                             files.begin(), files.end());
    for (const auto& f : left.folders) in.AddUninstallRmdir(f);
    for (const auto& r : left.entryRoots) in.AddUninstallLine(RemoveAppsEntryLine(r == "HKLM", in.InstallPath));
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
    if (choices_.doProgramGroup && !choices_.groupFolder.empty()) groups.push_back(AddTrailingSlash(choices_.groupFolder));
    for (const auto& i : record_->Items())
        if (i.kind == RecordItem::Kind::Link) groups.push_back(plat::ParentFolder(i.path));
    std::vector<RecordItem> proven = ProvenItems(*record_, groups, plannedFiles);
    // The entry that describes this folder, and the scope it shows.
    bool allUsers = false;
    for (bool machine : {false, true})
        if (SamePath(plat::ReadRegistryString(AppsEntryRoot(machine), kAppsEntryKey, "InstallLocation"),
                     in_.InstallPath)) {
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

const std::vector<std::string>& InstallRun::Known() const {
    if (!known_) known_ = KnownFolders();
    return *known_;
}

void InstallRun::KeepEarlierChoices(const std::vector<RecordItem>& proven) {
    std::vector<RecordItem> items = record_->Items();
    items.insert(items.end(), proven.begin(), proven.end());
    const auto [allUsers, registered] = ChoicesOf(items);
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

void InstallRun::AddHeldProgramChecks() {
    plat::StringList& lines = in_.UninstallLines;
    std::string programs;
    auto check = [&](const char* f) {
        const auto del = UninstallDelLine(in_.InstallPath + f);
        if (!del || std::find(lines.begin(), lines.end(), *del) == lines.end()) return;
        const std::string named = del->substr(4); // "del " off: the quoted path
        programs += (programs.empty() ? "" : " ") + named;
        // Tempovar itself, the program most often running, goes first:
        // while it runs nothing else is removed.
        if (std::string(f) == "tempovar.exe") {
            const auto at = std::find(lines.begin(), lines.end(), *del) + 1;
            lines.insert(at, "if exist " + named + " " + HeldFileEnd(named));
        }
    };
    for (const char* f : kApplicationFiles) check(f);
    for (const char* f : kToolFiles) check(f);
    if (programs.empty()) return;
    // Any program still there keeps the log, the entry, the script and the
    // record: the install does not read as gone, and the next try finishes it.
    std::vector<std::string> closing{RemoveAppsEntryLine(false, in_.InstallPath),
                                     RemoveAppsEntryLine(true, in_.InstallPath)};
    if (const auto log = UninstallDelLine(in_.InstallPath + "install.log")) closing.push_back(*log);
    const auto at = std::find_first_of(lines.begin(), lines.end(), closing.begin(), closing.end());
    lines.insert(at, "for %%f in (" + programs + ") do if exist %%f " + HeldFileEnd("%%f"));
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
    for (const auto& p : closed_)
        AddLog("Starting again: " + p.file + (plat::StartProgramAgain(p) ? "  OK" : "  FAILED"));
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

void InstallRun::WriteAppsEntry(const PlannedPaths& planned) {
    const HKEY root = AppsEntryRoot(choices_.allUsers);
    const std::string& inst = in_.InstallPath;
    // Files the plan copied, in KB, as the entry's size.
    ULONGLONG bytes = 0;
    for (const auto& f : planned.files) {
        WIN32_FILE_ATTRIBUTE_DATA a;
        if (GetFileAttributesExA((inst + f.name).c_str(), GetFileExInfoStandard, &a))
            bytes += (static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    }
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::string date = plat::FormatIsoDate(today);
    const std::string script = "\"" + CommandLinePath(inst + "uninstall.bat") + "\"";
    plat::RegistryKey key(root, kAppsEntryKey);
    key.SetString("DisplayName", "Tempovar");
    key.SetString("DisplayVersion", TEMPOVAR_VERSION);
    key.SetString("Publisher", TEMPOVAR_PUBLISHER);
    key.SetString("InstallLocation", inst);
    key.SetString("DisplayIcon", inst + "tempovar.exe,0");
    key.SetString("UninstallString", "cmd.exe /c \"" + script + " " + kUninstallAskArgument + "\"");
    key.SetString("QuietUninstallString", "cmd.exe /c \"" + script + "\"");
    key.SetDword("NoModify", 1);
    key.SetDword("NoRepair", 1);
    key.SetDword("EstimatedSize", static_cast<DWORD>((bytes + 1023) / 1024));
    key.SetString("InstallDate", date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2));
    AddLog("Apps & features entry: " + plat::RegistryPath(root, kAppsEntryKey));
}

std::optional<std::string> InstallRun::UnsuitableInstallFolder() const {
    const std::string& folder = in_.InstallPath;
    if (folder.empty()) return std::nullopt; // the folder creation reports it
    const std::string windows = AddTrailingSlash(plat::WindowsFolder());
    // The folder as given and where it really leads, through "..", links
    // and junctions.
    for (const std::string& f : {AddTrailingSlash(folder), AddTrailingSlash(plat::FinalPath(folder))}) {
        if (IsDriveRoot(f)) return "Will not install into the root of a drive: " + folder;
        if (windows.size() > 1 && StartsWithNoCase(f, windows))
            return "Will not install into the Windows folder: " + folder;
    }
    // The uninstall empties the folder and removes it.
    if (HoldsKnownFolder(folder, Known()))
        return "Will not install into a folder of the shell or of Windows: " + folder;
    return std::nullopt;
}

std::optional<std::string> InstallRun::UnsuitableGroupFolder() const {
    if (!choices_.doProgramGroup || choices_.groupFolder.empty()) return std::nullopt;
    // The uninstall empties the group and removes it: never a folder of
    // Windows' own, whose other content would go with it.
    const std::string given = AddTrailingSlash(plat::FullPath(plat::WithoutDevicePrefix(choices_.groupFolder)));
    const std::string real = AddTrailingSlash(plat::FinalPath(given));
    const std::string why = "Will not use this folder as the program group: " + choices_.groupFolder;
    const std::string windows = AddTrailingSlash(plat::WindowsFolder());
    for (const std::string& g : {given, real})
        if (IsDriveRoot(g) || (windows.size() > 1 && StartsWithNoCase(g, windows))) return why;
    if (HoldsKnownFolder(given, Known())) return why;
    return std::nullopt;
}

std::vector<std::string> InstallRun::FilesNotOurs(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    if (!plat::FolderExists(inst)) return {}; // a new folder holds nobody's files
    // A folder with a record is a Tempovar install, and one with the data
    // files only 5.5 kept at its top a 5.5 one, even with its program gone:
    // their files are the install's.
    if (record_->Found() || IsInstall55(inst)) return {};
    std::vector<std::string> found;
    for (const auto& f : planned.files)
        if (plat::FileExists(inst + f.name)) found.push_back(inst + f.name);
    return found;
}

std::optional<std::string> InstallRun::LinkOutOfInstall(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    if (!plat::FolderExists(inst)) return std::nullopt;
    const std::string root = AddTrailingSlash(plat::FinalPath(inst));
    auto leaves = [&](const std::string& p) { return !StartsWithNoCase(plat::FinalPath(p), root); };
    for (const auto& f : planned.folders)
        if (!f.empty() && plat::FolderExists(inst + f) && leaves(inst + f)) return inst + f;
    for (const auto& f : planned.files)
        if (plat::FileExists(inst + f.name) && leaves(inst + f.name)) return inst + f.name;
    return std::nullopt;
}

InstallRun::PlannedPaths InstallRun::ListPlannedPaths() const {
    PlannedPaths p;
    p.folders.push_back("");
    auto file = [&](const std::string& name, bool replaced) { p.files.push_back({name, replaced}); };
    for (const char* f : kRunFiles) file(f, true);
    for (const char* f : kApplicationFiles) file(f, true);
    for (const char* f : kToolFiles) file(f, true);
    for (const char* f : kDocumentFiles) file(f, true);
    file("tempovar.conf", false); // kept when there; the migration's move is listed below
    // The migration moves the 5.5 files; the copies already in data\ it keeps.
    for (const auto& n : UpgradeTouchedFiles55()) file(n, n.rfind(kKeptFolder, 0) != 0);
    std::vector<std::pair<std::string, bool>> payloadFolders;
    for (const char* sub : kReplacedFolders) payloadFolders.push_back({sub, true});
    payloadFolders.push_back({kKeptFolder, false});
    for (const auto& [sub, replaced] : payloadFolders) {
        p.folders.push_back(sub);
        std::vector<TreeEntry> tree;
        ListTree(in_.SourcePath + sub, tree);
        for (const auto& e : tree) {
            if (e.isFolder)
                p.folders.push_back(sub + e.relativePath);
            else
                file(sub + e.relativePath, replaced);
        }
        Waiting();
    }
    return p;
}

std::optional<std::string> InstallRun::PathOverLimit(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    std::vector<std::string> folders, links;
    for (const auto& f : planned.folders) folders.push_back(inst + f);
    if (choices_.doProgramGroup) {
        const std::string group = AddTrailingSlash(choices_.groupFolder);
        folders.push_back(group);
        for (const auto& l : kShortcuts) links.push_back(group + l.name);
    }
    if (choices_.doDesktop) links.push_back(AddTrailingSlash(GetDesktopFolder(choices_.allUsers)) + "Tempovar.lnk");
    if (choices_.startWithWindows) links.push_back(StartupFolder() + "Tempovar.lnk");

    // Windows' own limits: a replaced file's temporary name fits wherever
    // the file does.
    for (const auto& f : folders)
        if (plat::ExcludeTrailingSeparator(f).size() > plat::kMaxFolderPath) return f;
    for (const auto& f : planned.files)
        if (inst.size() + f.name.size() > plat::kMaxFilePath) return inst + f.name;
    for (const auto& l : links)
        if (l.size() > plat::kMaxFilePath) return l;
    return std::nullopt;
}

std::optional<std::string> InstallRun::FileHeldOpen(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    for (const auto& f : planned.files) {
        if (!f.replaced) continue;
        if (plat::FileExists(inst + f.name) && plat::FileInUse(inst + f.name)) return inst + f.name;
        Waiting();
    }
    return std::nullopt;
}

RunResult InstallRun::Run() {
    TInstaller& in = in_;
    lines_.clear();
    in.OnLog = [this](const std::string& m) { AddLog(m); };
    // A cancel can stop the run until its stages are done.
    in.Cancellable = true;
    struct Uncancellable {
        TInstaller& in;
        ~Uncancellable() { in.Cancellable = false; }
    } uncancellable{in};
    // Each run writes a script of its own lines only, even after a run that
    // stopped at the install folder.
    in.UninstallLines.clear();
    SYSTEMTIME today;
    GetLocalTime(&today);
    in.AddUninstallLine("REM Tempovar Uninstaller");
    in.AddUninstallLine("REM Created by Tempovar setup during install on " + plat::FormatIsoDate(today));
    in.AddUninstallLine("TITLE Removing Tempovar");
    in.AddUninstallLine("CLS");
    AddLog("Starting Install");
    const size_t errorsBefore = in.Errors.size();
    const size_t missingBefore = in.MissingFolders.size();
    const size_t shortcutErrorsBefore = in.ShortcutErrors.size();
    const size_t leftOutBefore = in.LeftOut.size();

    // A relative folder would make relative script lines and shortcuts; a
    // path pasted with its quotes names the folder inside them.
    const std::string folder = AbsoluteFolder(choices_.installFolder);
    if (folder != choices_.installFolder && onInstallFolderResolved) onInstallFolderResolved(folder);
    in.InstallPath = AddTrailingSlash(folder);
    for (const auto& line : AskLines(in.InstallPath)) in.AddUninstallLine(line);
    if (!choices_.groupFolder.empty()) {
        const std::string group = AbsoluteFolder(choices_.groupFolder);
        if (group != choices_.groupFolder && onGroupFolderResolved) onGroupFolderResolved(group);
        choices_.groupFolder = group;
    }

    // Checks before anything is changed. A folder text Windows cannot make
    // as it stands (a colon or "?" in a name, "\\server" alone) is refused
    // as a folder that cannot be created.
    leftovers_ = 0;
    notice_.clear();
    if (!in.InstallPath.empty() && !IsUsableFolderPath(in.InstallPath))
        return Refuse(ExitCode::Failure, "Could not create " + in.InstallPath, false);
    record_ = std::make_unique<InstallRecord>(in.InstallPath, RecordBoundsOfThisProduct());
    if (record_->Held())
        return Refuse(ExitCode::FileInUse, "File in use, close the program that holds it: " + record_->FilePath(),
                      true);
    ReportRecord();
    KeepEarlierChoices(record_->Damage().empty() ? std::vector<RecordItem>() : ProveFromDisk({}));
    if (choices_.doProgramGroup && !choices_.groupFolder.empty() &&
        !IsUsableFolderPath(AddTrailingSlash(choices_.groupFolder)))
        return Refuse(ExitCode::Failure, "Could not create " + AddTrailingSlash(choices_.groupFolder), false);
    // Shortcuts for every user go into the machine's folders, which only an
    // administrator may change: a standard user's run stops here, not halfway.
    if (choices_.allUsers) {
        const std::string common = GetProgramsFolder(true);
        if (!common.empty() && !plat::CanCreateIn(common))
            return Refuse(ExitCode::Failure,
                          "--all-users needs an administrator: this user cannot change " + common, true);
    }
    auto lock = plat::MachineLock::TryAcquire(kRunMutexName);
    if (!lock)
        return Refuse(ExitCode::AnotherRun, "Another Tempovar setup is running: try again when it has finished", true);
    // The log an admin asked for is checked like the install folder.
    const std::string log = plat::FullPath(choices_.logFile);
    if (!log.empty()) {
        if (!plat::CreateFolderChain(plat::ExtractFolder(log)) || !plat::CanWriteFile(log))
            return Refuse(ExitCode::LogFailure, "Cannot write the log file: " + log, true);
    }
    if (!plat::FolderExists(in.SourcePath) || !plat::FileExists(in.SourcePath + "tempovar.exe"))
        return Refuse(ExitCode::NoPayload, "Installation files not found: " + in.SourcePath + "tempovar.exe", true);
    if (auto why = UnsuitableInstallFolder()) return Refuse(ExitCode::Failure, *why, false);
    if (auto why = UnsuitableGroupFolder()) return Refuse(ExitCode::Failure, *why, true);
    const PlannedPaths planned = ListPlannedPaths();
    if (auto path = PathOverLimit(planned))
        return Refuse(ExitCode::Failure, "Path too long for Windows: " + *path, false);
    // With --close-applications the programs are closed last, once every
    // other check has passed: a run refused for another reason leaves them be.
    if (!choices_.closePrograms)
        if (auto file = FileHeldOpen(planned))
            return Refuse(ExitCode::FileInUse, "File in use, close the program that holds it: " + *file, true);
    if (auto link = LinkOutOfInstall(planned))
        return Refuse(ExitCode::Failure, "Will not copy through a link out of the install folder: " + *link, true);
    if (const auto foreign = FilesNotOurs(planned); !foreign.empty()) {
        // Files setup did not install are never replaced or named in the
        // script without the user's word; unattended, nobody can give it.
        std::string names;
        for (size_t i = 0; i < foreign.size() && i < 3; ++i) names += (i ? ", " : "") + foreign[i];
        if (foreign.size() > 3) names += " and " + std::to_string(foreign.size() - 3) + " more";
        // The user's No ends the run as a cancel does.
        if (!confirmReplace || !confirmReplace(in.InstallPath, names))
            return Refuse(confirmReplace ? ExitCode::UserExit : ExitCode::Failure,
                          "Will not replace files that Tempovar did not install: " + names, true);
        AddLog("Replacing files that Tempovar did not install, as the user agreed: " + names);
    }
    if (!log.empty()) {
        // Compared where both really lead: an 8.3 name or a link names the
        // same file as its long name.
        const std::string finalInst = AddTrailingSlash(plat::FinalPath(in.InstallPath));
        const std::string finalLog = plat::FinalPath(log);
        for (const auto& f : planned.files) {
            const std::string written = in.InstallPath + f.name;
            if (SamePath(log, written) || SamePath(log, plat::TemporaryCopyName(written)) ||
                SamePath(finalLog, finalInst + f.name) ||
                SamePath(finalLog, plat::TemporaryCopyName(finalInst + f.name)))
                return Refuse(ExitCode::BadCommandLine, "The log file would replace a file this run writes: " + log,
                              true);
        }
    }
    // An empty group field names no folder: stop before anything is made.
    if (choices_.doProgramGroup && choices_.groupFolder.empty()) throw plat::PlatformError("Unable to create directory");
    // The programs closed are started again however the run ends: at its
    // end, or as it stops on an error.
    struct StartAgain {
        InstallRun& run;
        ~StartAgain() { run.StartClosedAgain(); }
    } startAgain{*this};
    if (choices_.closePrograms && FileHeldOpen(planned)) CloseHolders(planned);
    if (auto file = FileHeldOpen(planned))
        return Refuse(ExitCode::FileInUse, "File in use, close the program that holds it: " + *file, true);

    // A damaged record is made whole again before anything changes, with
    // what can be proven on disk to be this install's.
    if (!record_->Damage().empty() && plat::FolderExists(in.InstallPath)) {
        std::vector<std::string> files;
        for (const auto& f : planned.files) files.push_back(f.name);
        const size_t before = record_->Items().size();
        record_->Rebuild(ProveFromDisk(files));
        size_t links = 0, items = 0;
        for (size_t k = before; k < record_->Items().size(); ++k, ++items)
            links += record_->Items()[k].kind == RecordItem::Kind::Link;
        AddLog("Rebuilt the install record: " + std::to_string(items - links) + " item(s) and " +
               std::to_string(links) + " shortcut(s) proven to be this install's");
    }
    // What earlier runs made, as they left it.
    const std::vector<RecordItem> earlier = record_->Items();
    in.InstallPathParents = MadeParents(in.InstallPath, earlier);
    RunResult result;
    if (!in.CheckInstallPath()) return result;
    // From here on everything made is recorded first.
    const size_t madeFrom = earlier.size();
    struct Recording {
        TInstaller& in;
        ~Recording() { in.Record = nullptr; }
    } recording{in};
    in.Record = record_.get();
    {
        std::vector<RecordItem> made;
        for (const auto& p : in.InstallPathParents) made.push_back({RecordItem::Kind::Folder, p, ""});
        if (choices_.allUsers) made.push_back({RecordItem::Kind::Choice, kAllUsersChoice, ""});
        record_->Add(made);
    }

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
    // Copies are made in a hidden folder of the install and renamed into
    // place; it goes when the run ends, however it ends. A folder of that
    // name no run recorded is the user's: the copies are then made beside
    // their files, and their temporary names recorded first.
    const std::string staging = in.InstallPath + kStagingFolder;
    const bool stagingOurs = !plat::FolderExists(staging) || RecordedFolder(earlier, staging);
    struct Staging {
        TInstaller& in;
        std::string folder;
        bool ours;
        void End() {
            in.Staging.clear();
            if (ours) plat::RemoveEmptyFolder(folder);
            ours = false;
        }
        ~Staging() { End(); }
    } stagingGuard{in, staging, stagingOurs};
    // A cancel ends the run after the file in hand; what was done so far
    // still gets its uninstaller and its log.
    auto stage = [&](const char* title, bool (InstallRun::*run)()) {
        if (in.CancelRequested) return;
        AddLog(kSeparator);
        AddLog(title);
        (this->*run)();
    };
    // From here on an error (the record that can no longer be written, a
    // shortcut the shell cannot make) still leaves an uninstaller for all
    // that was made, and then ends the run as failed.
    std::string failure;
    try {
        RemoveTemporaries(planned);
        if (stagingOurs) {
            record_->Add({RecordItem::Kind::Folder, staging, ""});
            if (plat::CreateFolderChain(staging)) {
                SetFileAttributesA(staging.c_str(), FILE_ATTRIBUTE_HIDDEN);
                in.Staging = staging;
            }
        }
        RemoveEarlierShortcuts(earlier);
        stage("Installing Application:", &InstallRun::InstallApplication);
        stage("Installing Tools:", &InstallRun::InstallTools);
        stage("Upgrades:", &InstallRun::RunUpgrades);
        stage("Installing Data:", &InstallRun::InstallData);
    } catch (const std::exception& e) {
        failure = e.what();
        AddLog(failure);
    }
    in.Cancellable = false;
    stagingGuard.End(); // the copies are done: gone before the record is compacted
    const bool cancelled = in.CancelRequested && failure.empty();
    AddLog(kSeparator);
    AddLog("Creating Un-Installer");
    record_->Add({RecordItem::Kind::File, in.InstallPath + "install.log", ""});
    in.AddUninstallDel(in.InstallPath + "install.log");
    const bool writeEntry = choices_.registerEntry && !cancelled && failure.empty();
    const std::string root = choices_.allUsers ? "HKLM" : "HKCU";
    if (writeEntry) {
        record_->Add({RecordItem::Kind::Entry, root, ""});
        in.AddUninstallLine(RemoveAppsEntryLine(choices_.allUsers, in.InstallPath));
    }
    // What earlier runs made and this one did not make again: the uninstall
    // removes everything every run made, also after a cancel.
    AddEarlierScriptLines(earlier, madeFrom);
    AddHeldProgramChecks();
    in.WriteUninstaller();
    if (writeEntry) {
        try {
            WriteAppsEntry(planned);
        } catch (const std::exception& e) {
            AddLog(e.what());
            result.entryFailed = true;
        }
    }
    if (leftovers_)
        AddLog(std::to_string(leftovers_) + " leftover file(s) of an earlier run could not be removed now; "
                                            "uninstall.bat removes them");
    StartClosedAgain();
    AddLog(kSeparator);
    AddLog(!failure.empty() ? "Install Terminated!" : cancelled ? "Install Cancelled" : "Finished Install");

    record_->SaveOwnFile(lines_, in.InstallPath + "install.log");
    if (!failure.empty()) {
        result.exitCode = ExitCode::Failure;
        result.refusal = failure;
        result.notice = notice_;
        return result;
    }
    try {
        record_->Compact([this] { Waiting(); });
    } catch (const std::exception& e) {
        // The record as appended still names all that was made; it is
        // compacted by the next run.
        AddLog(e.what());
    }
    result.notice = notice_;
    result.failedCopies = in.Errors.size() - errorsBefore;
    result.missingFolders = in.MissingFolders.size() - missingBefore;
    result.failedShortcuts = in.ShortcutErrors.size() - shortcutErrorsBefore;
    // Only what is there: a copy that failed left nothing to remove.
    result.leftOut = static_cast<size_t>(std::count_if(in.LeftOut.begin() + static_cast<std::ptrdiff_t>(leftOutBefore),
                                                       in.LeftOut.end(), [](const std::string& p) {
                                                           return GetFileAttributesA(p.c_str()) !=
                                                                  INVALID_FILE_ATTRIBUTES;
                                                       }));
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

void InstallRun::Shortcut(const std::string& folder, const char* link, const char* target, const char* name) {
    in_.CreateShortcut(folder, "", link, target, Quoted(name));
}

bool InstallRun::InstallApplication() {
    for (const char* f : kApplicationFiles) {
        if (Stopped()) return true;
        in_.InstallFile(f);
    }
    if (Stopped()) return true;
    if (choices_.doProgramGroup) {
        Shortcut(in_.ProgramGroup, "Tempovar.lnk", "tempovar.exe", "Tempovar");
        Shortcut(in_.ProgramGroup, "Lap Timer.lnk", "tvtimer.exe", "Lap Timer");
    }
    if (choices_.doDesktop) Shortcut(in_.DesktopPath, "Tempovar.lnk", "tempovar.exe", "Tempovar");
    if (choices_.startWithWindows) Shortcut(StartupFolder(), "Tempovar.lnk", "tempovar.exe", "Tempovar");
    return true;
}

bool InstallRun::InstallTools() {
    for (const char* f : kToolFiles) {
        if (Stopped()) return true;
        in_.InstallFile(f);
    }
    if (Stopped()) return true;
    if (choices_.doProgramGroup) {
        Shortcut(in_.ProgramGroup, "Shift Editor.lnk", "tvshift.exe", "Seasonal Clock Shift Editor");
        Shortcut(in_.ProgramGroup, "Places Editor.lnk", "TVPlaces.exe", "The Tempovar Places Editor");
        Shortcut(in_.ProgramGroup, "Clock Server.lnk", "tvserver.exe", "Tempomar Server");
    }
    return true;
}

bool InstallRun::RunUpgrades() {
    UpgradeFrom55(in_);
    return true;
}

bool InstallRun::InstallData() {
    for (const char* sub : kReplacedFolders) {
        if (Stopped()) return true;
        in_.InstallFolder(sub, true);
    }
    if (Stopped()) return true;
    in_.InstallFolder(kKeptFolder, false);
    // The user's settings file is kept when there.
    const std::pair<const char*, bool> topFiles[] = {
        {"Readme.txt", false}, {"tempovar.conf", true}, {"License.txt", false}, {"UserGuide.pdf", false}};
    for (const auto& [name, keep] : topFiles) {
        if (Stopped()) return true;
        keep ? in_.InstallFileKeep(name) : in_.InstallFile(name);
    }
    if (Stopped()) return true;
    if (choices_.doProgramGroup)
        Shortcut(in_.ProgramGroup, "Tempovar User Guide.lnk", "UserGuide.pdf", "Tempovar User Guide");
    return true;
}
