#pragma once
#include <optional>
#include <string>
#include <vector>

// The lines of the uninstall script that name paths: how a
// path is written so that cmd reads back exactly that path, or not at all.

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
// Uninstall script line for a file or folder: if exist "P" del "P" / rmdir
// "P". A file already gone says nothing (a user's re-runs and his own
// deletions leave such lines); one that cannot be removed still gets del's
// reason. Every "%" of the path is doubled so that cmd takes it literally. A
// path gives no line when it holds a double quote or a control character (it
// could break out of its quotes), a wildcard, or a character the console code
// page lacks.
std::optional<std::string> UninstallDelLine(const std::string& path);
std::optional<std::string> UninstallRmdirLine(const std::string& path);
// del "P" alone: where it must share a line with the commands after it (an
// "if" would take them in), or where the file is known to be there.
std::optional<std::string> UninstallPlainDelLine(const std::string& path);

// One path an uninstall script line removes: the del and rmdir commands of a
// line, their paths as the installer gave them ("%%" read back as "%").
struct ScriptEntry {
    bool isFolder;
    std::string path;
};
std::vector<ScriptEntry> ReadUninstallLine(const std::string& line);
