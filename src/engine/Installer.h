#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../platform/TextFile.h"
#include "InstallRecord.h"
#include "OrvFiles.h"
#include "PayloadManifest.h"
#include "ScriptLines.h"

// Carries out the file and shortcut operations of one installation, relative
// to a payload folder and an install folder, logging each step and recording
// an uninstall script line for everything it creates.
class TInstaller {
public:
    using LogHandler = std::function<void(const std::string&)>;

    // The run's own files and the uninstaller's shortcut, by the names the
    // product gives them.
    struct OwnFiles {
        std::string script;               // the uninstaller, in the install folder
        std::string log;                  // the run's log, in the install folder
        std::string uninstallLink;        // in the program group, leading to the script
        std::string uninstallDescription; // the link's
    };

    TInstaller(const std::string& sourcePath, const std::string& installPath, OwnFiles own);

    const OwnFiles Own;

    plat::StringList Errors;
    // Payload folders that were not there (their files are not counted).
    plat::StringList MissingFolders;
    plat::StringList Skipped;
    // Shortcuts that could not be made, and paths the uninstall script
    // cannot name (left out of it).
    plat::StringList ShortcutErrors;
    plat::StringList LeftOut;
    plat::StringList UninstallLines;
    std::string SourcePath;
    std::string InstallPath;
    std::string ProgramGroup;
    std::string DesktopPath;
    // Parent folders of the install folder and of the program group that
    // installs made (innermost first): the script removes them when empty.
    std::vector<std::string> InstallPathParents;
    std::vector<std::string> ProgramGroupParents;
    LogHandler OnLog;
    // Worker threads that copy files (0: every copy on the caller's thread).
    unsigned CopyThreads;
    // Called at least every 50 ms while the caller's thread waits for a copy,
    // and at once when input arrives for its windows, so a window can answer
    // the messages sent to it and take the user's input without delay.
    std::function<void()> OnWait;
    // Items a folder's copy records in one go before OnWait is called.
    static constexpr size_t kNotedAtOnce = 2048;
    // A folder of the install's volume where copies are made before they are
    // renamed into place; empty: beside each target.
    std::string Staging;
    // The payload's bytes as its check read them, where it kept them: those
    // files are copied from there. None: every file is read for its copy.
    const CheckedFiles* Checked = nullptr;
    // The payload's folders as the run's checks listed them: a folder found
    // there is copied as listed (what was checked is what is copied), any
    // other is listed when it is copied.
    const ListedTrees* Listed = nullptr;
    // How far a run is: its phase, what its plan copies (set by the run
    // once it knows) and what of that is done with (copied, kept or failed).
    struct RunProgress {
        enum class Phase { Checking, Copying, Finishing } phase = Phase::Checking;
        size_t files = 0, plannedFiles = 0;
        uint64_t bytes = 0, plannedBytes = 0;
    };
    RunProgress Progress;
    // Set while the user is asked whether to cancel: no further copy starts.
    std::atomic<bool> CopiesPaused{false};
    // Set when the user cancelled: copies stop after the file in hand.
    bool CancelRequested = false;
    // Whether a cancel can still stop something: not once the stages are
    // done, when only the uninstaller and the log remain to be written.
    bool Cancellable = false;
    // The record of what installs into InstallPath made: every file, folder
    // and shortcut goes into it before it is made, and a shortcut of the same
    // name that no record lists is another program's. None: nothing recorded.
    InstallRecord* Record = nullptr;

    void Log(const std::string& message);
    bool InstalledFileExists(const std::string& name);
    bool DeleteInstalledFile(const std::string& name);
    bool MoveInstalledFile(const std::string& name, const std::string& subFolder);
    bool CheckInstallPath();
    void AddUninstallLine(const std::string& line);
    // Record del(path) / rmdir(path).
    void AddUninstallDel(const std::string& path);
    void AddUninstallRmdir(const std::string& path);
    bool InstallFile(const std::string& name);
    bool InstallFileKeep(const std::string& name);
    bool InstallFolder(const std::string& subFolder, bool overwrite);
    bool CreateShortcut(const std::string& folder, const std::string& subFolder, const std::string& linkName,
                        const std::string& target, const std::string& description,
                        const std::string& arguments = "");
    void WriteUninstaller();

private:
    void Note(const std::vector<RecordItem>& items);
    // Saves the script whole, its temporary recorded first.
    void SaveOwnFile(const plat::StringList& lines, const std::string& path);
    // Whether an existing shortcut is ours to replace (the record decides,
    // see MayReplaceShortcut); takenFrom: the other install it is then
    // taken over from, else empty.
    bool OwnShortcut(const std::string& link, const std::string& current, std::string& takenFrom);
    // Records the line, or logs that the path was left out of the script.
    void AddScriptLine(const std::optional<std::string>& line, const std::string& path);
    bool CopyIn(const std::string& name, bool keepExisting);
    // Logs and records the outcome of one copy (of bytes), as a sequential run would.
    bool CopyDone(const std::string& name, bool keepExisting, bool copied, unsigned long error, uint64_t bytes);
};
