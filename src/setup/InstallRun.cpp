#include "InstallRun.h"

#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../platform/FileSystem.h"
#include "../platform/LocalTime.h"
#include "../plan/UpgradeUtils55.h"

#include <algorithm>

const char* const kRunMutexName = "Global\\OrvanneWorks.Tempovar.SetupRun";

namespace {

const char kDefaultInstallPath[] = "C:\\Program Files\\Orvanne Works\\Tempovar\\";
const std::string kSeparator(58, '=');

const char* const kApplicationFiles[] = {"tempovar.exe", "tvsync.exe", "tvtimer.exe", "tvlib.dll"};
const char* const kToolFiles[] = {"tvshift.exe", "TVPlaces.exe", "tvserver.exe"};
const char* const kReplacedFolders[] = {"map\\", "sounds\\", "loc-data\\", "user-data\\"};
const char kKeptFolder[] = "data\\";
const char* const kDocumentFiles[] = {"Readme.txt", "License.txt", "UserGuide.pdf"};
// Written by the run itself; the longest of them also has a temporary name.
const char* const kRunFiles[] = {"uninstall.bat", "install.log"};
const char* const kGroupLinks[] = {"Tempovar.lnk", "Lap Timer.lnk", "Shift Editor.lnk", "Places Editor.lnk",
                                   "Clock Server.lnk", "Tempovar User Guide.lnk", "UnInstall Tempovar.lnk"};

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(), static_cast<int>(prefix.size()),
                          prefix.data(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

// "C:\" or "\\server\share\": a folder whose whole content belongs to others.
bool IsDriveRoot(const std::string& folder) {
    const std::string dir = plat::ExcludeTrailingSeparator(folder);
    if (dir.size() <= 2) return true;
    if (dir.rfind("\\\\", 0) == 0) return std::count(dir.begin() + 2, dir.end(), '\\') <= 1;
    return false;
}

} // namespace

std::unique_ptr<TInstaller> CreateDefaultInstaller() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string programFolder = AddTrailingSlash(plat::ExtractFolder(path));
    return std::make_unique<TInstaller>(programFolder + "pac\\", kDefaultInstallPath);
}

std::string DefaultProgramGroup(bool allUsers, const std::optional<std::string>& group) {
    if (group) return AddTrailingSlash(*group);
    return AddTrailingSlash(GetStartMenuFolder(allUsers)) + "Orvanne\\Tempovar\\";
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
    return r;
}

void InstallRun::Waiting() const {
    if (in_.OnWait) in_.OnWait();
}

std::string InstallRun::StartupFolder() const { return AddTrailingSlash(GetStartupFolder(choices_.allUsers)); }

std::optional<std::string> InstallRun::UnsuitableInstallFolder() const {
    const std::string& folder = in_.InstallPath;
    if (folder.empty()) return std::nullopt; // the folder creation reports it
    if (IsDriveRoot(folder)) return "Will not install into the root of a drive: " + folder;
    const std::string windows = AddTrailingSlash(plat::WindowsFolder());
    if (windows.size() > 1 && StartsWithNoCase(AddTrailingSlash(folder), windows))
        return "Will not install into the Windows folder: " + folder;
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
    for (const auto& n : UpgradeTouchedFiles55()) file(n, true);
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
        for (const char* l : kGroupLinks) links.push_back(group + l);
    }
    if (choices_.doDesktop) links.push_back(AddTrailingSlash(GetDesktopFolder(choices_.allUsers)) + "Tempovar.lnk");
    if (choices_.startWithWindows) links.push_back(StartupFolder() + "Tempovar.lnk");

    // A replaced file is first copied to a longer temporary name beside it.
    const size_t extra = plat::TemporaryCopyName("").size();
    for (const auto& f : folders)
        if (plat::ExcludeTrailingSeparator(f).size() > plat::kMaxFolderPath) return f;
    for (const auto& f : planned.files)
        if (inst.size() + f.name.size() + extra > plat::kMaxFilePath) return inst + f.name;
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

    // A relative folder would make relative script lines and shortcuts.
    const std::string folder = plat::FullPath(choices_.installFolder);
    if (folder != choices_.installFolder && onInstallFolderResolved) onInstallFolderResolved(folder);
    in.InstallPath = AddTrailingSlash(folder);

    // Checks before anything is changed.
    auto lock = plat::MachineLock::TryAcquire(kRunMutexName);
    if (!lock)
        return Refuse(ExitCode::AnotherRun, "Another Tempovar setup is running: try again when it has finished", true);
    if (!plat::FolderExists(in.SourcePath) || !plat::FileExists(in.SourcePath + "tempovar.exe"))
        return Refuse(ExitCode::NoPayload, "Installation files not found: " + in.SourcePath + "tempovar.exe", true);
    if (auto why = UnsuitableInstallFolder()) return Refuse(ExitCode::Failure, *why, false);
    const PlannedPaths planned = ListPlannedPaths();
    if (auto path = PathOverLimit(planned))
        return Refuse(ExitCode::Failure, "Path too long for Windows: " + *path, false);
    if (auto file = FileHeldOpen(planned))
        return Refuse(ExitCode::FileInUse, "File in use, close the program that holds it: " + *file, true);

    RunResult result;
    if (!in.CheckInstallPath()) return result;

    if (choices_.doProgramGroup) {
        const std::string& group = choices_.groupFolder;
        plat::CreateFolderChain(group);
        in.ProgramGroup = AddTrailingSlash(group);
        AddLog("Program Group: " + in.ProgramGroup);
    } else {
        in.ProgramGroup.clear();
    }
    in.DesktopPath = AddTrailingSlash(GetDesktopFolder(choices_.allUsers));
    AddLog("Desktop:       " + in.DesktopPath);

    AddLog(kSeparator);
    AddLog("Installing Application:");
    InstallApplication();
    AddLog(kSeparator);
    AddLog("Installing Tools:");
    InstallTools();
    AddLog(kSeparator);
    AddLog("Upgrades:");
    RunUpgrades();
    AddLog(kSeparator);
    AddLog("Installing Data:");
    InstallData();
    AddLog(kSeparator);
    AddLog("Creating Un-Installer");
    in.AddUninstallDel(in.InstallPath + "install.log");
    in.WriteUninstaller();
    AddLog(kSeparator);
    AddLog("Finished Install");

    plat::SaveLinesToFile(lines_, in.InstallPath + "install.log");
    result.finished = true;
    result.failedCopies = in.Errors.size() - errorsBefore;
    result.exitCode = result.failedCopies ? ExitCode::Failure : ExitCode::Success;
    return result;
}

void InstallRun::Shortcut(const std::string& folder, const char* link, const char* target, const char* name) {
    in_.CreateShortcut(folder, "", link, target, Quoted(name));
}

bool InstallRun::InstallApplication() {
    for (const char* f : kApplicationFiles) in_.InstallFile(f);
    if (choices_.doProgramGroup) {
        Shortcut(in_.ProgramGroup, "Tempovar.lnk", "tempovar.exe", "Tempovar");
        Shortcut(in_.ProgramGroup, "Lap Timer.lnk", "tvtimer.exe", "Lap Timer");
    }
    if (choices_.doDesktop) Shortcut(in_.DesktopPath, "Tempovar.lnk", "tempovar.exe", "Tempovar");
    if (choices_.startWithWindows) Shortcut(StartupFolder(), "Tempovar.lnk", "tempovar.exe", "Tempovar");
    return true;
}

bool InstallRun::InstallTools() {
    for (const char* f : kToolFiles) in_.InstallFile(f);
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
    for (const char* sub : kReplacedFolders) in_.InstallFolder(sub, true);
    in_.InstallFolder(kKeptFolder, false);
    in_.InstallFile("Readme.txt");
    in_.InstallFileKeep("tempovar.conf");
    in_.InstallFile("License.txt");
    in_.InstallFile("UserGuide.pdf");
    if (choices_.doProgramGroup)
        Shortcut(in_.ProgramGroup, "Tempovar User Guide.lnk", "UserGuide.pdf", "Tempovar User Guide");
    return true;
}
