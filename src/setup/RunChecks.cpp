#include "RunChecks.h"

#include "../engine/FolderText.h"
#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../engine/PayloadManifest.h"
#include "../engine/SpaceNeeds.h"
#include "../platform/PlatformError.h"
#include "../plan/UpgradeUtils55.h"
#include "../platform/Registry.h"
#include "AppsEntry.h"
#include "Product.h"
#include "ProductVersion.h"

#include <algorithm>

const char* const kRunMutexName = "Global\\OrvanneWorks.Tempovar.SetupRun";

// Whether a folder, as written or where it really leads, and a known folder
// of the shell or of Windows match as match(known, folder) says.
template <typename Match>
static bool MatchesKnownFolder(const std::string& folder, const std::vector<std::string>& known, Match match) {
    for (const std::string& f : {AddTrailingSlash(folder), AddTrailingSlash(plat::FinalPath(folder))})
        if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return match(k, f); })) return true;
    return false;
}

bool HoldsKnownFolder(const std::string& folder, const std::vector<std::string>& known) {
    return MatchesKnownFolder(folder, known, StartsWithNoCase);
}

bool IsKnownFolder(const std::string& folder, const std::vector<std::string>& known) {
    return MatchesKnownFolder(folder, known, SamePath);
}

bool IsDriveRoot(const std::string& folder) {
    const std::string dir = plat::ExcludeTrailingSeparator(folder);
    if (dir.size() <= 2) return true;
    if (dir.rfind("\\\\", 0) == 0) return std::count(dir.begin() + 2, dir.end(), '\\') <= 1;
    return false;
}

std::string AbsoluteFolder(const std::string& text) {
    std::string folder = plat::WithoutDevicePrefix(WithoutQuotes(text));
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return plat::FullPath(folder);
}

std::vector<std::string> PlannedPaths::FileNames() const {
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.name);
    return names;
}

RunChecks::RunChecks(Args args)
    : args_(std::move(args)), in_(args_.installer), choices_(args_.choices), record_(args_.record) {}

std::optional<Refusal> UnusableInstallFolderText(const std::string& installFolder) {
    // A colon or "?" in a name, "\\server" alone.
    if (!installFolder.empty() && !IsUsableFolderPath(installFolder))
        return Refusal{ExitCode::Failure, "Could not create " + installFolder, false};
    return std::nullopt;
}

std::optional<Refusal> FolderTextsWindowsWouldCut(const RunChoices& choices) {
    // "C:\r\abc." would become "C:\r\abc" once made absolute: another
    // folder than the one written.
    for (const std::string* text : {&choices.installFolder, &choices.groupFolder}) {
        if (text == &choices.groupFolder && !choices.doProgramGroup) continue;
        if (HasNameWindowsWouldCut(WithoutQuotes(*text)))
            return Refusal{ExitCode::Failure, "Could not create " + AddTrailingSlash(WithoutQuotes(*text)), false};
    }
    return std::nullopt;
}

std::optional<Refusal> RunChecks::BeforeAnyChange(RunPlan& plan) const {
    if (choices_.doProgramGroup && !choices_.groupFolder.empty() &&
        !IsUsableFolderPath(AddTrailingSlash(choices_.groupFolder)))
        return Refusal{ExitCode::Failure, "Could not create " + AddTrailingSlash(choices_.groupFolder), false};
    // Shortcuts for every user go into the machine's folders, which only an
    // administrator may change: a standard user's run stops here, not halfway.
    if (choices_.allUsers) {
        const std::string common = GetProgramsFolder(true);
        if (!common.empty() && !plat::CanCreateIn(common))
            return Refusal{ExitCode::Failure, "--all-users needs an administrator: this user cannot change " + common,
                           true};
    }
    plan.lock = plat::MachineLock::TryAcquire(kRunMutexName);
    if (!plan.lock)
        return Refusal{ExitCode::AnotherRun, "Another Tempovar setup is running: try again when it has finished", true};
    // The log an admin asked for is checked like the install folder.
    plan.log = plat::FullPath(choices_.logFile);
    if (!plan.log.empty()) {
        if (!plat::CreateFolderChain(plat::ExtractFolder(plan.log)) || !plat::CanWriteFile(plan.log))
            return Refusal{ExitCode::LogFailure, "Cannot write the log file: " + plan.log, true};
    }
    if (!plat::FolderExists(in_.SourcePath) || !plat::FileExists(in_.SourcePath + "tempovar.exe"))
        return Refusal{ExitCode::NoPayload, "Installation files not found: " + in_.SourcePath + "tempovar.exe", true};
    if (auto why = UnsuitableInstallFolder()) return Refusal{ExitCode::Failure, *why, false};
    // Before the held files: an older setup has nothing to close for.
    if (!choices_.allowDowngrade)
        if (auto why = NewerInstalled()) return Refusal{ExitCode::NewerInstalled, *why, true};
    if (auto why = UnsuitableGroupFolder()) return Refusal{ExitCode::Failure, *why, true};
    plan.paths = ListPlannedPaths(in_.SourcePath, args_.onWait);
    const PlannedPaths& planned = plan.paths;
    if (auto path = PathOverLimit(planned))
        return Refusal{ExitCode::Failure, "Path too long for Windows: " + *path, false};
    // With --close-applications the programs are closed last, once every
    // other check has passed: a run refused for another reason leaves them be.
    if (!choices_.closePrograms)
        if (auto file = FileHeldOpen(planned))
            return Refusal{ExitCode::FileInUse, "File in use, close the program that holds it: " + *file, true};
    if (auto link = LinkOutOfInstall(planned))
        return Refusal{ExitCode::Failure, "Will not copy through a link out of the install folder: " + *link, true};
    if (auto refusal = NotEnoughSpace(planned)) return refusal;
    if (auto refusal = PayloadNotAsReleased(planned, plan.payloadNote)) return refusal;
    if (const auto foreign = FilesNotOurs(planned); !foreign.empty()) {
        // Files setup did not install are never replaced or named in the
        // script without the user's word; unattended, nobody can give it.
        std::string names;
        for (size_t i = 0; i < foreign.size() && i < 3; ++i) names += (i ? ", " : "") + foreign[i];
        if (foreign.size() > 3) names += " and " + std::to_string(foreign.size() - 3) + " more";
        // The user's No ends the run as a cancel does.
        if (!args_.confirmReplace || !args_.confirmReplace(in_.InstallPath, names))
            // The user's own No needs no box telling him what he chose.
            return Refusal{args_.confirmReplace ? ExitCode::UserExit : ExitCode::Failure,
                           "Will not replace files that Tempovar did not install: " + names, !args_.confirmReplace};
        if (args_.log) args_.log("Replacing files that Tempovar did not install, as the user agreed: " + names);
    }
    if (auto refusal = LogReplacesAPlannedFile(plan.log, planned)) return refusal;
    // An empty group field names no folder: stop before anything is made.
    if (choices_.doProgramGroup && choices_.groupFolder.empty()) throw plat::PlatformError("Unable to create directory");
    return std::nullopt;
}

std::optional<Refusal> RunChecks::LogReplacesAPlannedFile(const std::string& log, const PlannedPaths& planned) const {
    if (log.empty()) return std::nullopt;
    // Compared where both really lead: an 8.3 name or a link names the
    // same file as its long name.
    const std::string finalInst = AddTrailingSlash(plat::FinalPath(in_.InstallPath));
    const std::string finalLog = plat::FinalPath(log);
    for (const auto& f : planned.files) {
        const std::string written = in_.InstallPath + f.name;
        if (SamePath(log, written) || SamePath(log, plat::TemporaryCopyName(written)) ||
            SamePath(finalLog, finalInst + f.name) || SamePath(finalLog, plat::TemporaryCopyName(finalInst + f.name)))
            return Refusal{ExitCode::BadCommandLine, "The log file would replace a file this run writes: " + log, true};
    }
    return std::nullopt;
}

std::optional<Refusal> RunChecks::PayloadNotAsReleased(const PlannedPaths& planned, std::string& note) const {
    const std::string& src = in_.SourcePath;
    const std::string file = src + kManifestName;
    const std::string again = ". Copy the installation files again.";
    auto damaged = [&](const std::string& why) {
        return Refusal{ExitCode::PayloadDamaged, "The installation files are damaged: " + why + again, true};
    };
    std::string text;
    if (!plat::FileExists(file)) {
        if (choices_.requireManifest)
            return Refusal{ExitCode::PayloadDamaged,
                           "The installation files cannot be checked: " + file + " is missing (--require-manifest)" +
                               again,
                           true};
        note = "The installation files were not checked: " + src + " has no " + kManifestName;
        return std::nullopt;
    }
    if (!plat::ReadFileBytes(file, kMaxManifestBytes, text)) {
        const DWORD err = GetLastError();
        return damaged(file + " cannot be read (" + plat::FileErrorText(err) + ")");
    }
    const PayloadManifest manifest = ParseManifest(text);
    if (!manifest.fault.empty()) return damaged(file + " cannot be used (" + manifest.fault + ")");
    std::vector<std::string> copied;
    for (const auto& f : planned.files)
        if (f.copied) copied.push_back(f.name);
    const auto fault = CheckPayload(src, manifest, copied, std::max(in_.CopyThreads, 1u), args_.onWait);
    if (!fault) {
        note = "Checked the installation files: " + std::to_string(manifest.entries.size()) + " file(s) as released";
        return std::nullopt;
    }
    const std::string path = src + fault->path;
    switch (fault->kind) {
    case PayloadFault::Kind::Missing: return damaged(path + " is missing");
    case PayloadFault::Kind::Differs: return damaged(path + " differs from the copy that was released");
    case PayloadFault::Kind::Unreadable: return damaged(path + " cannot be read");
    case PayloadFault::Kind::NotListed: break;
    }
    return damaged(path + " is not one of the files that were released");
}

std::optional<Refusal> RunChecks::NotEnoughSpace(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    if (inst.empty()) return std::nullopt; // the folder creation reports it
    const auto installVolume = plat::SpaceOfVolume(inst);
    if (!installVolume) return std::nullopt; // a volume that says nothing: the copies will tell
    std::vector<plat::VolumeSpace> volumes{*installVolume};
    // What the payload folders hold in the install now, listed once: a
    // look-up of each name costs a search of its folder.
    std::vector<std::pair<std::string, uint64_t>> there;
    auto lower = [](std::string s) {
        CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
        return s;
    };
    if (plat::FolderExists(inst))
        for (const auto& folder : planned.folders) {
            if (folder.empty() || std::count(folder.begin(), folder.end(), '\\') != 1) continue; // the tops
            std::vector<TreeEntry> tree;
            ListTree(inst + folder, tree);
            for (const auto& e : tree)
                if (!e.isFolder) there.push_back({lower(folder + e.relativePath), e.size});
        }
    std::sort(there.begin(), there.end());
    auto existing = [&](const std::string& name) -> std::optional<uint64_t> {
        if (name.find('\\') != std::string::npos) {
            const std::string key = lower(name);
            const auto at = std::lower_bound(there.begin(), there.end(), std::make_pair(key, uint64_t{0}));
            if (at != there.end() && at->first == key) return at->second;
            return std::nullopt;
        }
        WIN32_FILE_ATTRIBUTE_DATA a{};
        if (!GetFileAttributesExA((inst + name).c_str(), GetFileExInfoStandard, &a) ||
            (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::nullopt;
        return (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    };
    std::vector<PlannedWrite> writes;
    size_t copies = 0;
    for (const auto& f : planned.files) {
        if (!f.copied) continue;
        ++copies;
        const auto now = existing(f.name);
        if (now && !f.replaced) continue; // kept as it is
        writes.push_back({inst + f.name, installVolume->root, f.size, now.value_or(0)});
    }
    // The run's own files grow with what it does: a line or two of each for
    // every file, and a temporary copy of each while it is saved.
    for (const char* own : kRunFiles)
        writes.push_back({inst + own, installVolume->root, 64 * 1024 + 512 * static_cast<uint64_t>(copies),
                          existing(own).value_or(0)});
    // The shortcuts, on the volume of the profile.
    std::vector<std::string> linkFolders;
    if (choices_.doProgramGroup && !choices_.groupFolder.empty()) linkFolders.push_back(choices_.groupFolder);
    if (choices_.doDesktop) linkFolders.push_back(GetDesktopFolder(choices_.allUsers));
    if (choices_.startWithWindows) linkFolders.push_back(GetStartupFolder(choices_.allUsers));
    for (const auto& folder : linkFolders) {
        const auto v = plat::SpaceOfVolume(folder);
        if (!v) continue;
        if (std::none_of(volumes.begin(), volumes.end(), [&](const plat::VolumeSpace& x) { return SamePath(x.root, v->root); }))
            volumes.push_back(*v);
        const size_t links = folder == choices_.groupFolder ? std::size(kShortcuts) : 1;
        for (size_t k = 0; k < links; ++k)
            writes.push_back({AddTrailingSlash(folder) + std::to_string(k) + ".lnk", v->root, 4096, 0});
    }
    auto clusterOf = [&](const std::string& root) {
        for (const auto& v : volumes)
            if (SamePath(v.root, root)) return v.cluster;
        return uint64_t{4096};
    };
    for (const VolumeNeed& need : AddUpSpace(writes, clusterOf, std::max(in_.CopyThreads, 1u))) {
        const uint64_t free = [&] {
            for (const auto& v : volumes)
                if (SamePath(v.root, need.volume)) return v.freeBytes;
            return uint64_t{0};
        }();
        if (need.needed <= free) continue;
        return Refusal{ExitCode::DiskFull,
                       "Not enough space on " + need.volume + ": the install needs " +
                           std::to_string(MegabytesUp(need.needed)) + " MB there and " + std::to_string(free >> 20) +
                           " MB are free. Nothing was changed; free some space on " + need.volume +
                           " or choose another folder",
                       true};
    }
    return std::nullopt;
}

std::optional<std::string> RunChecks::NewerInstalled() const {
    // The install in the folder, then the entry this run would replace or
    // that describes this folder (the record may be gone).
    std::string installed = record_.Version(), where = in_.InstallPath;
    const auto newer = [&] {
        const auto order = CompareVersions(kProductVersion, installed);
        return order && *order < 0;
    };
    if (!newer() && (choices_.registerEntry || AppsEntryDescribes(choices_.allUsers, in_.InstallPath))) {
        installed = plat::ReadRegistryString(AppsEntryRoot(choices_.allUsers), kAppsEntryKey, "DisplayVersion");
        where = plat::ReadRegistryString(AppsEntryRoot(choices_.allUsers), kAppsEntryKey, "InstallLocation");
    }
    if (!newer()) return std::nullopt;
    if (where.empty()) where = "this machine (its Apps & features entry)";
    return "Tempovar " + installed + " is installed in " + where + ": this setup would replace it with the older " +
           kProductVersion + ". Nothing was changed; to install " + kProductVersion +
           " anyway, run setup with --allow-downgrade";
}

std::optional<std::string> RunChecks::UnsuitableInstallFolder() const {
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

std::optional<std::string> RunChecks::UnsuitableGroupFolder() const {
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

std::vector<std::string> RunChecks::FilesNotOurs(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    if (!plat::FolderExists(inst)) return {}; // a new folder holds nobody's files
    // A folder with a record is a Tempovar install, and one with the data
    // files only 5.5 kept at its top a 5.5 one, even with its program gone:
    // their files are the install's.
    if (record_.Found() || IsInstall55(inst)) return {};
    std::vector<std::string> found;
    // A file the run both moves and installs (tempovar.conf) is named once.
    for (const auto& f : planned.files)
        if (plat::FileExists(inst + f.name) &&
            std::none_of(found.begin(), found.end(), [&](const std::string& n) { return SamePath(n, inst + f.name); }))
            found.push_back(inst + f.name);
    return found;
}

std::optional<std::string> RunChecks::LinkOutOfInstall(const PlannedPaths& planned) const {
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

PlannedPaths ListPlannedPaths(const std::string& sourcePath, const std::function<void()>& onWait) {
    PlannedPaths p;
    p.folders.push_back("");
    auto file = [&](const std::string& name, bool replaced) { p.files.push_back({name, replaced}); };
    auto payloadFile = [&](const std::string& name, bool replaced) {
        WIN32_FILE_ATTRIBUTE_DATA a{};
        const bool there = GetFileAttributesExA((sourcePath + name).c_str(), GetFileExInfoStandard, &a);
        p.files.push_back({name, replaced, true,
                           there ? (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow : 0});
    };
    for (const char* f : kRunFiles) file(f, true);
    for (const char* f : kApplicationFiles) payloadFile(f, true);
    for (const char* f : kToolFiles) payloadFile(f, true);
    for (const char* f : kDocumentFiles) payloadFile(f, true);
    payloadFile("tempovar.conf", false); // kept when there; the migration's move is listed below
    // The migration moves the 5.5 files; the copies already in data\ it keeps.
    for (const auto& n : UpgradeTouchedFiles55()) file(n, n.rfind(kKeptFolder, 0) != 0);
    std::vector<std::pair<std::string, bool>> payloadFolders;
    for (const char* sub : kReplacedFolders) payloadFolders.push_back({sub, true});
    payloadFolders.push_back({kKeptFolder, false});
    for (const auto& [sub, replaced] : payloadFolders) {
        p.folders.push_back(sub);
        std::vector<TreeEntry> tree;
        ListTree(sourcePath + sub, tree);
        for (const auto& e : tree) {
            if (e.isFolder)
                p.folders.push_back(sub + e.relativePath);
            else
                p.files.push_back({sub + e.relativePath, replaced, true, e.size});
        }
        if (onWait) onWait();
    }
    return p;
}

std::optional<std::string> RunChecks::PathOverLimit(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    std::vector<std::string> folders, links;
    for (const auto& f : planned.folders) folders.push_back(inst + f);
    if (choices_.doProgramGroup) {
        const std::string group = AddTrailingSlash(choices_.groupFolder);
        folders.push_back(group);
        for (const auto& l : kShortcuts) links.push_back(group + l.name);
    }
    if (choices_.doDesktop) links.push_back(AddTrailingSlash(GetDesktopFolder(choices_.allUsers)) + "Tempovar.lnk");
    if (choices_.startWithWindows) links.push_back(AddTrailingSlash(GetStartupFolder(choices_.allUsers)) + "Tempovar.lnk");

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

std::optional<std::string> RunChecks::FileHeldOpen(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    for (const auto& f : planned.files) {
        if (!f.replaced) continue;
        if (plat::FileExists(inst + f.name) && plat::FileInUse(inst + f.name)) return inst + f.name;
        Waiting();
    }
    return std::nullopt;
}
