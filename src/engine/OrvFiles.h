#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../platform/TextFile.h"

// Appends the bare names (no folder part) of the files in Folder matching
// Mask ("*.*" when empty) to List; with Recurse, then those of each folder
// in it whose name matches Mask too, depth first. Dot-named entries are
// skipped.
void ListFiles(const std::string& folder, const std::string& mask, plat::StringList& list, bool recurse);

// One entry of a folder tree, its path relative to the listed folder.
struct TreeEntry {
    std::string relativePath; // folders end in "\"
    bool isFolder;
    uint64_t size = 0; // a file's, in bytes
};
// The tree under Folder in the same order ListFiles visits it, a folder
// listed before its content. Dot-named entries are skipped.
void ListTree(const std::string& folder, std::vector<TreeEntry>& entries,
              const std::function<void()>& afterEachFolder = nullptr);
// Trees as ListTree gave them, by the folder listed (its text as given).
struct ListedTrees {
    std::vector<std::pair<std::string, std::vector<TreeEntry>>> trees;
    const std::vector<TreeEntry>* Find(const std::string& folder) const;
};

std::string GetDesktopFolder(bool allUsers);
std::string GetStartMenuFolder(bool allUsers);
std::string GetStartupFolder(bool allUsers);
// The start menu's Programs folder, the one Windows 10 and 11 list apps from.
std::string GetProgramsFolder(bool allUsers);
// The folders of the shell and of Windows, the user's, the Public profile's
// and the machine's (Desktop, Documents, Downloads, Music, Pictures, Videos,
// SendTo, Startup, Start Menu, Programs, the profile and the profiles' root,
// ProgramData, AppData, Program Files, Windows...), those that exist, each
// with its "\" as the shell names it and where it really leads.
std::vector<std::string> KnownFolders();

void CreateLink(const std::string& linkFile, const std::string& target, const std::string& description,
                const std::string& arguments, const std::string& workingFolder, int32_t showCmd,
                const std::string& iconFile, uint8_t iconIndex);
