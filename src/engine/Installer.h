#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../platform/TextFile.h"
#include "InstallRecord.h"

// A path as the uninstall script names it, cmd reading it in the console
// code page: its short (8.3) form where that code page lacks a character,
// every "%" doubled. None for a path no script line can name safely (below).
std::optional<std::string> ScriptPath(const std::string& path);
// The argument of an interactive uninstall (the entry's UninstallString, the
// uninstaller's shortcut): the script asks before it removes anything.
inline constexpr char kUninstallAskArgument[] = "/ask";

// A path as cmd reads it on its own command line ("cmd /c ..."), where "%%"
// is no escape and a "%NAME%" of the path would be replaced by a variable's
// value: each "%" is followed by "%cd:~,%", the empty part of a variable
// that is always there, so no name can form across it.
std::string CommandLinePath(const std::string& path);
// Uninstall script line for a file or folder: del "P" / rmdir "P". Every "%"
// of the path is doubled so that cmd takes it literally. A path gives no line
// when it holds a double quote or a control character (it could break out of
// its quotes), a wildcard, or a character the console code page lacks.
std::optional<std::string> UninstallDelLine(const std::string& path);
std::optional<std::string> UninstallRmdirLine(const std::string& path);

// One path an uninstall script line removes: the del and rmdir commands of a
// line, their paths as the installer gave them ("%%" read back as "%").
struct ScriptEntry {
    bool isFolder;
    std::string path;
};
std::vector<ScriptEntry> ReadUninstallLine(const std::string& line);

// Carries out the file and shortcut operations of one installation, relative
// to a payload folder and an install folder, logging each step and recording
// an uninstall script line for everything it creates.
class TInstaller {
public:
    using LogHandler = std::function<void(const std::string&)>;

    TInstaller(const std::string& sourcePath, const std::string& installPath);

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
    // so a window can answer the messages sent to it.
    std::function<void()> OnWait;
    // A folder of the install's volume where copies are made before they are
    // renamed into place; empty: beside each target.
    std::string Staging;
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
    // see MayReplaceShortcut).
    bool OwnShortcut(const std::string& link, const std::string& current);
    // Records the line, or logs that the path was left out of the script.
    void AddScriptLine(const std::optional<std::string>& line, const std::string& path);
    bool CopyIn(const std::string& name, bool keepExisting);
    // Logs and records the outcome of one copy, as a sequential run would.
    bool CopyDone(const std::string& name, bool keepExisting, bool copied);
};
