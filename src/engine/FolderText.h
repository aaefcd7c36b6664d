#pragma once
#include <cstddef>
#include <string>

// Folder texts as users type or paste them into a field or a command line.

// The text without the pair of double quotes around it that Explorer's
// "Copy as path" adds; any other text unchanged.
std::string WithoutQuotes(const std::string& text);

// Whether one name of a path is one Windows makes as written: none of the
// characters it refuses, no blank or dot at its end ("." and ".." neither),
// no device name (NUL, COM1, "NUL.txt") unless devices are allowed (a name
// read, not one to be made).
enum class DeviceNames { Refused, Allowed };
bool IsUsableName(const std::string& name, DeviceNames devices = DeviceNames::Refused);
// The same for each name of a relative path ("a\b\c", a folder's ending in
// "\"); none may be empty. An empty path has no wrong name.
bool AreUsableNames(const std::string& relative, DeviceNames devices = DeviceNames::Refused);

// Where the root of an absolute path ends ("C:\" or "\\server\share\"); 0
// when the text does not begin with one.
size_t RootLength(const std::string& path);

// "C:\" or "\\server\share\" (with its "\" or without): a folder whose
// whole content belongs to others.
bool IsDriveRoot(const std::string& folder);

// Whether an absolute folder path (no device prefix) names a folder Windows
// makes under that very name: a drive ("C:\") or a share ("\\server\share\")
// and below it names without the characters Windows refuses, none ending in
// a blank or a dot (Windows would drop it and make another folder), none a
// device name such as NUL or COM1.
bool IsUsableFolderPath(const std::string& path);

// Whether a folder text as given (absolute or not) has a name ending in a
// blank or a dot ("." and ".." aside): Windows drops that ending when it
// makes the path absolute, and would name another folder. Blanks that end
// the whole text are not counted (they go, as a pasted path's do).
bool HasNameWindowsWouldCut(const std::string& text);
