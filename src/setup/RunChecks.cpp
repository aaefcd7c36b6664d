#include "RunChecks.h"

#include "../engine/FolderText.h"
#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../engine/PayloadManifest.h"
#include "../engine/SpaceNeeds.h"
#include "../plan/Product.h"
#include "../platform/PlatformError.h"
#include "../plan/UpgradeUtils55.h"
#include "../platform/Registry.h"
#include "AppsEntry.h"
#include "FileClaims.h"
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
        return Refusal{ExitCode::Failure, "Could not create " + installFolder, false, Refusal::About::InstallFolder};
    return std::nullopt;
}

std::optional<Refusal> FolderTextsWindowsWouldCut(const RunChoices& choices) {
    // "C:\r\abc." would become "C:\r\abc" once made absolute: another
    // folder than the one written.
    for (const std::string* text : {&choices.installFolder, &choices.groupFolder}) {
        if (text == &choices.groupFolder && !choices.doProgramGroup) continue;
        if (HasNameWindowsWouldCut(WithoutQuotes(*text)))
            return Refusal{ExitCode::Failure, "Could not create " + AddTrailingSlash(WithoutQuotes(*text)), false,
                           text == &choices.groupFolder ? Refusal::About::GroupFolder : Refusal::About::InstallFolder};
    }
    return std::nullopt;
}

std::optional<Refusal> RunChecks::BeforeAnyChange(RunPlan& plan) const {
    if (choices_.doProgramGroup && !choices_.groupFolder.empty() &&
        !IsUsableFolderPath(AddTrailingSlash(choices_.groupFolder)))
        return Refusal{ExitCode::Failure, "Could not create " + AddTrailingSlash(choices_.groupFolder), false,
                       Refusal::About::GroupFolder};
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
    if (!plat::FolderExists(in_.SourcePath) || !plat::FileExists(in_.SourcePath + kMainProgram))
        return Refusal{ExitCode::NoPayload, "Installation files not found: " + in_.SourcePath + kMainProgram, true};
    if (auto why = UnsuitableInstallFolder()) return Refusal{ExitCode::Failure, *why, false, Refusal::About::InstallFolder};
    // Before the held files: an older setup has nothing to close for. A
    // newer setup's record that this one cannot read is refused even with
    // --allow-downgrade: what it owns is unknown here.
    if (record_.OfNewerFormat())
        return Refusal{ExitCode::NewerInstalled,
                       "A newer setup installed Tempovar in " + in_.InstallPath + ": its record " + record_.FilePath() +
                           " is of a later format than setup " + kProductVersion +
                           " reads. Nothing was changed; change this install with that setup or a later one",
                       true, Refusal::About::InstallFolder};
    if (!choices_.allowDowngrade)
        if (auto why = NewerInstalled()) {
            // The user's own No ends the run as a cancel does, without a box.
            if (args_.confirmDowngrade)
                if (!args_.confirmDowngrade(*why)) return Refusal{ExitCode::UserExit, *why, false};
            if (!args_.confirmDowngrade)
                return Refusal{ExitCode::NewerInstalled,
                               *why + ". Nothing was changed; to install " + kProductVersion +
                                   " anyway, run setup with --allow-downgrade",
                               true};
            if (args_.log) args_.log("Installing the older version, as the user agreed: " + *why);
        }
    if (auto why = UnsuitableGroupFolder()) return Refusal{ExitCode::Failure, *why, true, Refusal::About::GroupFolder};
    plan.paths = ListPlannedPaths(in_.SourcePath, args_.onWait);
    const PlannedPaths& planned = plan.paths;
    if (auto path = PathOverLimit(planned))
        return Refusal{ExitCode::Failure, "Path too long for Windows: " + *path, false, Refusal::About::InstallFolder};
    // With --close-applications the programs are closed last, once every
    // other check has passed: a run refused for another reason leaves them be.
    if (!choices_.closePrograms)
        if (auto file = FileHeldOpen(planned))
            return Refusal{ExitCode::FileInUse, "File in use, close the program that holds it: " + *file, true};
    if (auto link = LinkOutOfInstall(planned))
        return Refusal{ExitCode::Failure, "Will not copy through a link out of the install folder: " + *link, true};
    if (auto refusal = NotEnoughSpace(planned)) return refusal;
    if (auto refusal = PayloadNotAsReleased(planned, plan)) return refusal;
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
                           "Will not replace files that Tempovar did not install: " + names, !args_.confirmReplace,
                           Refusal::About::InstallFolder};
        if (args_.log) args_.log("Replacing files that Tempovar did not install, as the user agreed: " + names);
    }
    if (auto refusal = LogReplacesAPlannedFile(plan.log, planned)) return refusal;
    // An empty group field names no folder: stop before anything is made.
    if (choices_.doProgramGroup && choices_.groupFolder.empty()) throw plat::PlatformError("Unable to create directory");
    return std::nullopt;
}

std::optional<Refusal> RunChecks::LogReplacesAPlannedFile(const std::string& log, const PlannedPaths& planned) const {
    if (log.empty()) return std::nullopt;
    // Nor another install's record or script, nor their temporaries: the log
    // would damage what that install's next run and its uninstall read.
    // Compared where both really lead: an 8.3 name or a link names the
    // same file as its long name.
    const std::string finalLog = plat::FinalPath(log);
    const std::string name = plat::ExtractFileName(finalLog);
    for (const char* own : {InstallRecord::kFileName, kScriptName})
        if (lstrcmpiA(name.c_str(), own) == 0 || lstrcmpiA(name.c_str(), ("." + std::string(own) + ".~tv").c_str()) == 0)
            return Refusal{ExitCode::BadCommandLine, "The log file would replace setup's own file of an install: " + log,
                           true};
    const std::string finalInst = AddTrailingSlash(plat::FinalPath(in_.InstallPath));
    for (const auto& f : planned.files) {
        const std::string written = in_.InstallPath + f.name;
        if (SamePath(log, written) || SamePath(log, plat::TemporaryCopyName(written)) ||
            SamePath(finalLog, finalInst + f.name) || SamePath(finalLog, plat::TemporaryCopyName(finalInst + f.name)))
            return Refusal{ExitCode::BadCommandLine, "The log file would replace a file this run writes: " + log, true};
    }
    return std::nullopt;
}

std::optional<Refusal> RunChecks::PayloadNotAsReleased(const PlannedPaths& planned, RunPlan& plan) const {
    std::string& note = plan.payloadNote;
    const std::string& src = in_.SourcePath;
    const std::string file = src + kManifestName;
    auto refuse = [](const char* what, const std::string& path, const std::string& why) {
        return Refusal{ExitCode::PayloadDamaged,
                       plat::Format("The installation files %s: %s%s. Copy the installation files again.", what,
                                    path.c_str(), why.c_str()),
                       true};
    };
    if (!plat::FileExists(file)) {
        if (choices_.requireManifest) return refuse("cannot be checked", file, " is missing (--require-manifest)");
        note = "The installation files were not checked: " + src + " has no " + kManifestName;
        return std::nullopt;
    }
    std::string text;
    if (!plat::ReadFileBytes(file, kMaxManifestBytes, text))
        return refuse("are damaged", file, " cannot be read (" + plat::FileErrorText(GetLastError()) + ")");
    const PayloadManifest manifest = ParseManifest(text);
    if (!manifest.fault.empty()) return refuse("are damaged", file, " cannot be used (" + manifest.fault + ")");
    std::vector<std::string> copied;
    for (const auto& f : planned.files)
        if (f.copied) copied.push_back(f.name);
    auto checked = std::make_unique<CheckedFiles>();
    const auto fault = CheckPayload(src, manifest, copied, std::max(in_.CopyThreads, 1u), args_.onWait, checked.get());
    if (!fault) {
        plan.checked = std::move(checked);
        note = "Checked the installation files: " + std::to_string(manifest.entries.size()) + " file(s) as released";
        return std::nullopt;
    }
    static const char* const kWhy[] = {" is missing", " differs from the copy that was released",
                                       " is not one of the files that were released", " cannot be read"};
    return refuse("are damaged", src + fault->path, kWhy[static_cast<int>(fault->kind)]);
}

std::optional<Refusal> RunChecks::NotEnoughSpace(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    const auto volume = inst.empty() ? std::nullopt : plat::SpaceOfVolume(inst);
    if (!volume) return std::nullopt; // no folder, or a volume that says nothing: the copies will tell
    // A file there now is replaced (or kept); in a new folder nothing is.
    const bool there = plat::FolderExists(inst);
    std::vector<PlannedWrite> writes;
    uint64_t copies = 0;
    for (const auto& f : planned.files) {
        if (!f.copied) continue;
        ++copies;
        const auto now = there ? plat::FileSize(inst + f.name) : std::nullopt;
        if (!now || f.replaced) writes.push_back({volume->root, f.size, now.value_or(0)});
    }
    // The run's own files grow with what it does: a line or two of each for
    // every file, and a temporary copy of each while it is saved.
    for (const char* own : kRunFiles)
        writes.push_back({volume->root, 64 * 1024 + 512 * copies, (there ? plat::FileSize(inst + own) : std::nullopt).value_or(0)});
    const VolumeNeed need = AddUpSpace(writes, [&](const std::string&) { return volume->cluster; },
                                       std::max(in_.CopyThreads, 1u))[0];
    if (need.needed <= volume->freeBytes) return std::nullopt;
    return Refusal{ExitCode::DiskFull,
                   plat::Format("Not enough space on %s: the install needs %lu MB there and %lu MB are free. "
                                "Nothing was changed; free some space on %s or choose another folder",
                                need.volume.c_str(), static_cast<unsigned long>(MegabytesUp(need.needed)),
                                static_cast<unsigned long>(volume->freeBytes >> 20), need.volume.c_str()),
                   true};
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
           kProductVersion;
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
    // A folder with the data files only 5.5 kept at its top is a 5.5
    // install, even with its program gone: the files the migration moves
    // are the install's, and without a record all of them are.
    const bool is55 = IsInstall55(inst);
    if (is55 && !record_.Found()) return {};
    const std::vector<std::string> moved55 = is55 ? UpgradeTouchedFiles55() : std::vector<std::string>();
    auto moved = [&](const std::string& name) {
        return std::any_of(moved55.begin(), moved55.end(), [&](const std::string& m) { return SamePath(m, name); });
    };
    // Else a file is ours only as the record names it and the disk bears
    // out: a header alone, or a record copied from another install, owns
    // nothing.
    const FileClaims claims({record_, inst, in_.SourcePath});
    std::vector<std::string> found;
    for (const auto& f : planned.files) {
        // A file the run both moves and installs (tempovar.conf) is judged
        // once, as the copy it also is, and named once.
        auto same = [&](const auto& g) { return SamePath(g.name, f.name); };
        if (!f.copied && std::any_of(planned.files.begin(), planned.files.end(),
                                     [&](const auto& g) { return g.copied && same(g); }))
            continue;
        // What a run keeps where it is (the user's data) is judged by the
        // record as a whole, as ever: only a replace destroys what is there.
        if (!f.replaced && record_.Found()) continue;
        if (!plat::FileExists(inst + f.name) || moved(f.name) || claims.IsOurs(f.name, f.copied)) continue;
        if (std::none_of(found.begin(), found.end(), [&](const std::string& n) { return SamePath(n, inst + f.name); }))
            found.push_back(inst + f.name);
    }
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
        p.files.push_back({name, replaced, true, plat::FileSize(sourcePath + name).value_or(0)});
    };
    for (const char* f : kRunFiles) file(f, true);
    // A kept file (the settings) is not replaced where there; the
    // migration's move of one is listed below.
    for (const auto& f : kPlanFiles) payloadFile(f.name, !f.keptIfPresent);
    // The migration moves the 5.5 files; the copies already in data\ it keeps.
    for (const auto& n : UpgradeTouchedFiles55()) file(n, n.rfind(kKeptFolder, 0) != 0);
    for (const auto& [sub, kept] : kPlanFolders) {
        const bool replaced = !kept;
        p.folders.push_back(sub);
        std::vector<TreeEntry> tree;
        ListTree(sourcePath + sub, tree, onWait);
        for (const auto& e : tree) {
            if (e.isFolder)
                p.folders.push_back(sub + e.relativePath);
            else
                p.files.push_back({sub + e.relativePath, replaced, true, e.size});
        }
        p.payloadTrees.trees.emplace_back(sourcePath + sub, std::move(tree));
    }
    return p;
}

std::optional<std::string> RunChecks::PathOverLimit(const PlannedPaths& planned) const {
    const std::string& inst = in_.InstallPath;
    std::vector<std::string> folders, links;
    for (const auto& f : planned.folders) folders.push_back(inst + f);
    if (choices_.doProgramGroup) folders.push_back(AddTrailingSlash(choices_.groupFolder));
    links = PlannedLinks([&](Place place) -> std::optional<std::string> {
        if (!choices_.ShortcutsIn(place)) return std::nullopt;
        switch (place) {
        case Place::Group: return AddTrailingSlash(choices_.groupFolder);
        case Place::Desktop: return AddTrailingSlash(GetDesktopFolder(choices_.allUsers));
        case Place::Startup: return AddTrailingSlash(GetStartupFolder(choices_.allUsers));
        }
        return std::nullopt;
    });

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
    // A file in a folder that is not there is held by nobody: one question
    // for each folder (the files come folder by folder), not one for each file.
    std::string folder;
    bool folderThere = false;
    for (const auto& f : planned.files) {
        if (!f.replaced) continue;
        const std::string path = inst + f.name;
        if (const std::string parent = plat::ExtractFolder(path); parent != folder) {
            folder = parent;
            folderThere = plat::FolderExists(folder);
        }
        if (folderThere && plat::FileExists(path) && plat::FileInUse(path)) return path;
        Waiting();
    }
    return std::nullopt;
}
