#include "Installer.h"

#include <algorithm>

#include "../platform/FileSystem.h"
#include "CopyPool.h"
#include "OrvFiles.h"
#include "OrvString.h"
#include "Ownership.h"

void TInstaller::SaveOwnFile(const plat::StringList& lines, const std::string& path) {
    if (Record)
        Record->SaveOwnFile(lines, path, true);
    else
        plat::SaveLinesToFile(lines, path, plat::CodePage::Console);
}

void TInstaller::Note(const std::vector<RecordItem>& items) {
    if (Record) Record->Add(items);
}

TInstaller::TInstaller(const std::string& sourcePath, const std::string& installPath, OwnFiles own)
    : Own(std::move(own)), SourcePath(sourcePath), InstallPath(installPath), CopyThreads(CopyPool::DefaultThreads()) {}

void TInstaller::Log(const std::string& message) {
    if (OnLog) OnLog(message);
}

bool TInstaller::InstalledFileExists(const std::string& name) { return plat::FileExists(InstallPath + name); }

bool TInstaller::DeleteInstalledFile(const std::string& name) {
    bool ok = plat::RemoveFile(InstallPath + name);
    Log("Deleting File: " + name + (ok ? "  OK" : "  FAILED"));
    return ok;
}

bool TInstaller::MoveInstalledFile(const std::string& name, const std::string& subFolder) {
    Log("Moving File: " + name + " to " + subFolder + name);
    if (!plat::FileExists(InstallPath + name)) return false;
    const std::string target = InstallPath + subFolder + name;
    Note({{RecordItem::Kind::Folder, InstallPath + subFolder, ""}, {RecordItem::Kind::File, target, ""}});
    if (!plat::FolderExists(InstallPath + subFolder)) plat::CreateFolderChain(InstallPath + subFolder);
    // A rename needs no space and cannot leave a half-written file; a copy
    // is the fallback, for a sub-folder on another volume.
    const bool renamed = plat::RenameReplacing(InstallPath + name, target);
    const bool copied = renamed || plat::CopyFileTo(InstallPath + name, target, false);
    AddUninstallDel(target);
    if (!copied) {
        Log("Copy File: " + name + " to " + subFolder + name + "  FAILED");
        return false;
    }
    Log("Copy File: " + name + " to " + subFolder + name + "  OK");
    if (renamed) {
        // The rename took the file away as the delete would have.
        Log("Deleting File: " + name + "  OK");
        return true;
    }
    return DeleteInstalledFile(name);
}

bool TInstaller::CheckInstallPath() {
    if (plat::FolderExists(InstallPath)) return true;
    if (plat::CreateFolderChain(InstallPath)) {
        Log("Install Directory Missing: " + InstallPath + " Created");
        return true;
    }
    Log("Could not create " + InstallPath);
    Log("Install Terminated!");
    return false;
}

void TInstaller::AddUninstallLine(const std::string& line) { UninstallLines.push_back(line); }

void TInstaller::AddUninstallDel(const std::string& path) { AddScriptLine(UninstallDelLine(path), path); }

void TInstaller::AddUninstallRmdir(const std::string& path) { AddScriptLine(UninstallRmdirLine(path), path); }

void TInstaller::AddScriptLine(const std::optional<std::string>& line, const std::string& path) {
    if (line) {
        UninstallLines.push_back(*line);
        return;
    }
    Log("Left out of " + Own.script + " (cannot be written safely): " + path);
    LeftOut.push_back(path);
}

bool TInstaller::CopyIn(const std::string& name, bool keepExisting) {
    // One copy on a worker as well: the caller's thread stays free to wait
    // and answer its messages meanwhile.
    Note({{RecordItem::Kind::File, InstallPath + name, ""}});
    CopyPool::Job job{SourcePath + name, InstallPath + name, keepExisting};
    if (Checked) job.content = Checked->Find(job.from);
    if (Staging.empty()) {
        // Its temporary beside it: a name no file has (the user's of that
        // name stays), recorded before it is made.
        job.beside = plat::FreeTemporaryName(InstallPath + name);
        if (!job.beside.empty()) Note({{RecordItem::Kind::File, job.beside, ""}});
    }
    job.knownToExist = keepExisting && GetFileAttributesA(job.to.c_str()) != INVALID_FILE_ATTRIBUTES;
    CopyPool pool({job}, CopyThreads ? 1 : 0, Staging, {&CopiesPaused, &CancelRequested});
    const bool copied = pool.Result(0, OnWait);
    if (!pool.Done(0)) {
        // Cancelled before the copy began: what stands there stays named.
        AddUninstallDel(InstallPath + name);
        return false;
    }
    return CopyDone(name, keepExisting, copied, pool.Error(0), plat::FileSize(job.from).value_or(0));
}

bool TInstaller::CopyDone(const std::string& name, bool keepExisting, bool copied, unsigned long error,
                          uint64_t bytes) {
    ++Progress.files;
    Progress.bytes += bytes;
    const std::string target = InstallPath + name;
    if (copied) {
        Log("Copying " + name + " to " + target + " OK");
    } else if (keepExisting && plat::FileExists(target)) {
        // The user's own copy stays, as asked: no failure.
        Log("Copying " + name + " to " + target + " kept: already there");
        Skipped.push_back("Skipped File: " + target);
    } else {
        // With the system's reason: a full disk reads as one.
        Log("Copying " + name + " to " + target + " FAILED!" +
            (error ? " " + plat::FileErrorText(error) + "." : ""));
        Errors.push_back("Could not create file: " + target);
    }
    AddUninstallDel(target);
    return copied;
}

bool TInstaller::InstallFile(const std::string& name) { return CopyIn(name, false); }

bool TInstaller::InstallFileKeep(const std::string& name) { return CopyIn(name, true); }

bool TInstaller::InstallFolder(const std::string& subFolder, bool overwrite) {
    // The whole tree is listed first, as the copy may land inside the payload.
    std::vector<TreeEntry> listed;
    const std::vector<TreeEntry>* found = Listed ? Listed->Find(SourcePath + subFolder) : nullptr;
    if (!found) ListTree(SourcePath + subFolder, listed);
    const std::vector<TreeEntry>& tree = found ? *found : listed;
    const bool inPayload = plat::FolderExists(SourcePath + subFolder); // before the target is made: they may be one
    std::vector<RecordItem> made{{RecordItem::Kind::Folder, InstallPath + subFolder, ""}};
    // Without a staging folder each copy's temporary lies beside it, under a
    // name no file has.
    std::vector<std::string> beside(tree.size());
    for (size_t k = 0; k < tree.size(); ++k) {
        const TreeEntry& e = tree[k];
        made.push_back({e.isFolder ? RecordItem::Kind::Folder : RecordItem::Kind::File,
                        InstallPath + subFolder + e.relativePath, ""}); // a folder's already ends in its "\"
        if (!e.isFolder && Staging.empty()) {
            beside[k] = plat::FreeTemporaryName(InstallPath + subFolder + e.relativePath);
            if (!beside[k].empty()) made.push_back({RecordItem::Kind::File, beside[k], ""});
        }
    }
    // In parts, the window answering between them: a large tree's items
    // take a while to write.
    for (size_t from = 0; from < made.size(); from += kNotedAtOnce) {
        Note({made.begin() + static_cast<std::ptrdiff_t>(from),
              made.begin() + static_cast<std::ptrdiff_t>(std::min(made.size(), from + kNotedAtOnce))});
        if (OnWait) OnWait();
    }
    plat::CreateFolderChain(InstallPath + subFolder);
    Log("Copying Path " + subFolder);
    if (!inPayload) {
        // A payload without the folder is incomplete: what it should hold is missing.
        Log("Copying Path " + subFolder + " FAILED! " + SourcePath + subFolder + " not found");
        MissingFolders.push_back(SourcePath + subFolder);
    }

    // Every folder exists before the workers copy into it; the files are
    // then copied ahead while their outcomes are taken here in tree order.
    // In keep mode the files already there are listed once: asking for
    // each name costs a search of its folder.
    auto lessNoCase = [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; };
    std::vector<std::string> existing;
    if (!overwrite) {
        std::vector<TreeEntry> there;
        ListTree(InstallPath + subFolder, there);
        for (auto& e : there)
            if (!e.isFolder) existing.push_back(std::move(e.relativePath));
        std::sort(existing.begin(), existing.end(), lessNoCase);
    }
    auto exists = [&](const std::string& rel) {
        return std::binary_search(existing.begin(), existing.end(), rel, lessNoCase);
    };
    std::vector<CopyPool::Job> jobs;
    size_t foldersMade = 0;
    for (size_t k = 0; k < tree.size(); ++k) {
        const TreeEntry& e = tree[k];
        if (e.isFolder) {
            plat::CreateFolderChain(InstallPath + subFolder + e.relativePath);
            if (OnWait && ++foldersMade % 64 == 0) OnWait();
        } else {
            CopyPool::Job job{SourcePath + subFolder + e.relativePath, InstallPath + subFolder + e.relativePath,
                              !overwrite};
            job.knownToExist = !overwrite && exists(e.relativePath);
            job.beside = std::move(beside[k]);
            if (Checked) job.content = Checked->Find(job.from);
            jobs.push_back(std::move(job));
        }
    }
    CopyPool pool(std::move(jobs), CopyThreads, Staging, {&CopiesPaused, &CancelRequested});

    // Folders are removed deepest first: each folder's rmdir line follows the
    // lines of everything inside it.
    std::vector<std::string> open; // folders entered and not yet closed, innermost last
    auto closeFoldersNotAbove = [&](const std::string& rel) {
        while (!open.empty() && rel.compare(0, open.back().size(), open.back()) != 0) {
            AddUninstallRmdir(InstallPath + subFolder + open.back());
            open.pop_back();
        }
    };
    size_t job = 0;
    bool stopped = false;
    for (const auto& e : tree) {
        closeFoldersNotAbove(e.relativePath);
        if (e.isFolder) {
            open.push_back(e.relativePath);
            continue;
        }
        if (CancelRequested && !stopped) {
            // Cancelled: the copies under way end, and what was copied ahead
            // is still logged and recorded; nothing further is copied.
            pool.Stop();
            stopped = true;
        }
        if (!stopped) {
            const bool copied = pool.Result(job, OnWait);
            if (pool.Done(job))
                CopyDone(subFolder + e.relativePath, !overwrite, copied, pool.Error(job), e.size);
            else
                stopped = true; // cancelled while it waited: the pool has stopped
        } else if (pool.Done(job)) {
            CopyDone(subFolder + e.relativePath, !overwrite, pool.Succeeded(job), pool.Error(job), e.size);
        }
        ++job;
    }
    closeFoldersNotAbove("");
    AddUninstallRmdir(InstallPath + subFolder);
    return true;
}

bool TInstaller::CreateShortcut(const std::string& folder, const std::string& subFolder, const std::string& linkName,
                                const std::string& target, const std::string& description,
                                const std::string& arguments) {
    const std::string targetPath = InstallPath + subFolder + target;
    // A shortcut of the same name that no install of ours made is another
    // program's: it stays as it is, and the uninstall leaves it alone.
    std::string takenFrom;
    if (plat::FileExists(folder + linkName)) {
        const std::string current = plat::ReadShellLinkTarget(folder + linkName);
        if (!OwnShortcut(folder + linkName, current, takenFrom)) {
            Log("Keeping Shortcut: " + folder + linkName + " leads to " + (current.empty() ? "no file" : current));
            return false;
        }
    }
    // Recorded here before the other install lets it go: a run stopped in
    // between leaves it named by one record at least.
    Note({{RecordItem::Kind::Link, folder + linkName, targetPath}});
    if (!takenFrom.empty()) {
        TakeOverShortcut(*Record, folder + linkName, takenFrom, Own.script);
        Log("Taking over Shortcut: " + folder + linkName + " from " + takenFrom);
    }
    CreateLink(folder + linkName, targetPath, description, arguments, InstallPath + subFolder, 0, targetPath, 0);
    // A link the shell could not write leaves no file and no script line.
    if (!plat::FileExists(folder + linkName)) {
        Log("Could not create shortcut: " + folder + linkName);
        ShortcutErrors.push_back(folder + linkName);
        return false;
    }
    AddUninstallDel(folder + linkName);
    return true;
}

bool TInstaller::OwnShortcut(const std::string& link, const std::string& current, std::string& takenFrom) {
    takenFrom.clear();
    if (!Record) return !current.empty() && StartsWithNoCase(current, InstallPath); // nothing recorded: by its target
    return MayReplaceShortcut(*Record, link, current, takenFrom);
}

void TInstaller::WriteUninstaller() {
    if (HasText(ProgramGroup)) {
        AddUninstallDel(ProgramGroup + Own.uninstallLink);
        AddUninstallRmdir(ProgramGroup);
    }
    if (HasText(ProgramGroup))
        for (const auto& parent : ProgramGroupParents) AddUninstallRmdir(parent);
    // The last line removes the script itself, the install folder and the
    // parents installs made. cmd reads a script line by line, reopening it
    // each time: once the script is gone no further line is read, so all of
    // this shares one line. The line first leaves the install folder, which
    // cannot be removed while it is cmd's current folder (the uninstaller's
    // shortcut starts cmd there). A goto without a label ends the script
    // without another read, which would report that the file cannot be
    // found; the commands after it on the line still run, and the last one
    // makes the script end with 0 rather than the goto's error.
    std::string last = "cd /d \"%TEMP%\"";
    auto add = [&](const std::optional<std::string>& command, const std::string& path) {
        if (command)
            last += " & " + *command;
        else
            AddScriptLine(command, path);
    };
    // The record goes last of all, with the script.
    if (Record) add(UninstallPlainDelLine(Record->FilePath()), Record->FilePath());
    add(UninstallPlainDelLine(InstallPath + Own.script), InstallPath + Own.script);
    add(UninstallRmdirLine(InstallPath), InstallPath);
    for (const auto& parent : InstallPathParents) add(UninstallRmdirLine(parent), parent);
    // The temporaries the run's own saves write (this script, the log, the
    // record): a save killed before its rename leaves one, which the
    // uninstall removes too. A file that has such a name now is not ours.
    const std::string script = InstallPath + Own.script;
    if (Record)
        for (const std::string& own : {script, InstallPath + Own.log, Record->FilePath()}) {
            const std::string temp = plat::TemporaryCopyName(own);
            if (GetFileAttributesA(temp.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
            if (const auto line = UninstallPlainDelLine(temp)) UninstallLines.push_back(*line + " 2>nul");
        }
    UninstallLines.push_back(last + " & goto 2>nul & cmd /c exit 0");
    Note({{RecordItem::Kind::File, script, ""}});
    SaveOwnFile(UninstallLines, script);
    if (HasText(ProgramGroup) &&
        !CreateShortcut(ProgramGroup, "", Own.uninstallLink, Own.script, "\"" + Own.uninstallDescription + "\"",
                        kUninstallAskArgument)) {
        // The script names only links that exist.
        const auto line = UninstallDelLine(ProgramGroup + Own.uninstallLink);
        const auto at = line ? std::find(UninstallLines.begin(), UninstallLines.end(), *line) : UninstallLines.end();
        if (at != UninstallLines.end()) UninstallLines.erase(at);
        SaveOwnFile(UninstallLines, script);
    }
}
