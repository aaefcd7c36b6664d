#include "OrvFiles.h"

#include "../platform/FileSystem.h"
#include "OrvString.h"

#include <shlobj.h>

void ListFiles(const std::string& folder, const std::string& mask, plat::StringList& list, bool recurse) {
    const std::string effectiveMask = mask.empty() ? "*.*" : mask;
    const std::string base = AddTrailingSlash(folder);
    for (const auto& e : plat::EnumerateFolder(base + effectiveMask)) {
        if (e.name.empty() || e.name[0] == '.') continue;
        if (!e.IsFolder())
            list.push_back(e.name);
        else if (recurse)
            ListFiles(base + e.name + "\\", effectiveMask, list, recurse);
    }
}

static void ListTreeAt(const std::string& root, const std::string& rel, std::vector<TreeEntry>& entries) {
    for (const auto& e : plat::EnumerateFolder(root + rel + "*.*")) {
        if (e.name.empty() || e.name[0] == '.') continue;
        if (!e.IsFolder()) {
            entries.push_back({rel + e.name, false});
        } else {
            entries.push_back({rel + e.name + "\\", true});
            ListTreeAt(root, rel + e.name + "\\", entries);
        }
    }
}

void ListTree(const std::string& folder, std::vector<TreeEntry>& entries) {
    ListTreeAt(AddTrailingSlash(folder), "", entries);
}

std::string GetDesktopFolder(bool allUsers) {
    return plat::SpecialFolderPath(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
}

std::string GetStartMenuFolder(bool allUsers) {
    return plat::SpecialFolderPath(allUsers ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU);
}

std::string GetProgramsFolder(bool allUsers) {
    return plat::SpecialFolderPath(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
}

std::string GetStartupFolder(bool allUsers) {
    return plat::SpecialFolderPath(allUsers ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP);
}

void CreateLink(const std::string& linkFile, const std::string& target, const std::string& description,
                const std::string& arguments, const std::string& workingFolder, int32_t showCmd,
                const std::string& iconFile, uint8_t iconIndex) {
    plat::ShellLinkArgs a;
    a.linkFile = linkFile;
    a.target = target;
    a.description = description;
    a.arguments = arguments;
    a.workingFolder = workingFolder;
    a.showCmd = showCmd;
    a.iconFile = iconFile;
    a.iconIndex = iconIndex;
    plat::CreateShellLink(a);
}
