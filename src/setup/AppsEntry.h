#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The Apps & features entry --register writes: Tempovar's own key, under
// HKLM with --all-users, else under HKCU, in the 32-bit view.
extern const char* const kAppsEntryKey;
HKEY AppsEntryRoot(bool allUsers);

// Writes the entry of the install in inst, its size that of the files given
// (relative to inst) as installed, its DisplayVersion the version the
// install has (none: no version); the key's path, as reg.exe names it.
// Raises when the key cannot be written.
std::string WriteAppsEntry(bool allUsers, const std::string& inst, const std::vector<std::string>& files,
                           const std::string& version);
// The script line that removes the entry: only while it describes this
// install, and not while the program stays (it runs).
std::string RemoveAppsEntryLine(bool allUsers, const std::string& installFolder);
// Whether the entry under the root (HKLM with allUsers) describes the
// install in folder.
bool AppsEntryDescribes(bool allUsers, const std::string& folder);
