#include "OrvFiles.h"

#include "../platform/FileSystem.h"
#include "OrvString.h"

#include <shlobj.h>

// Adds bare names even from sub-folders, so a caller cannot tell which folder a file came from;
// ListTree keeps the relative path.
void ListFiles(const std::string& folder, const std::string& mask, plat::StringList& list, bool recurse) {
    const std::string effectiveMask = mask.empty() ? "*.*" : mask;
    const std::string base = AddTrailingSlash(folder);
    for (const auto& e : plat::EnumerateFolder(base + effectiveMask)) {
        // Drops "." and "..", which would make the recursion endless, and with them any name that
        // starts with a dot, such as ".git".
        if (e.name.empty() || e.name[0] == '.') continue;
        if (!e.IsFolder())
            list.push_back(e.name);
        else if (recurse)
            ListFiles(base + e.name + "\\", effectiveMask, list, recurse);
    }
}

static void ListTreeAt(const std::string& root, const std::string& rel, std::vector<TreeEntry>& entries,
                       const std::function<void()>& afterEachFolder) {
    for (const auto& e : plat::EnumerateFolder(root + rel + "*.*")) {
        if (e.name.empty() || e.name[0] == '.') continue;
        if (!e.IsFolder()) {
            entries.push_back({rel + e.name, false, e.size});
        } else {
            entries.push_back({rel + e.name + "\\", true});
            ListTreeAt(root, rel + e.name + "\\", entries, afterEachFolder);
        }
    }
    if (afterEachFolder) afterEachFolder();
}

void ListTree(const std::string& folder, std::vector<TreeEntry>& entries, const std::function<void()>& afterEachFolder) {
    ListTreeAt(AddTrailingSlash(folder), "", entries, afterEachFolder);
}

const std::vector<TreeEntry>* ListedTrees::Find(const std::string& folder) const {
    for (const auto& [listed, tree] : trees)
        if (listed == folder) return &tree;
    return nullptr;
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

std::vector<std::string> KnownFolders() {
    static const int kCsidls[] = {
        CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,  CSIDL_COMMON_DOCUMENTS,
        CSIDL_MYMUSIC,          CSIDL_COMMON_MUSIC,            CSIDL_MYPICTURES, CSIDL_COMMON_PICTURES,
        CSIDL_MYVIDEO,          CSIDL_COMMON_VIDEO,            CSIDL_SENDTO,    CSIDL_STARTUP,
        CSIDL_COMMON_STARTUP,   CSIDL_STARTMENU,               CSIDL_COMMON_STARTMENU, CSIDL_PROGRAMS,
        CSIDL_COMMON_PROGRAMS,  CSIDL_PROFILE,                 CSIDL_COMMON_APPDATA, CSIDL_APPDATA,
        CSIDL_LOCAL_APPDATA,    CSIDL_PROGRAM_FILES,           CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
        CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_WINDOWS,          CSIDL_SYSTEM,    CSIDL_FAVORITES,
        CSIDL_TEMPLATES,        CSIDL_COMMON_TEMPLATES,        CSIDL_FONTS,     CSIDL_RECENT,
    };
    std::vector<std::string> paths;
    for (int csidl : kCsidls) {
        // Caught per folder, so one that is missing does not cost the others.
        try {
            paths.push_back(plat::SpecialFolderPath(csidl));
        } catch (const std::exception&) {
            // a folder this system does not have
        }
    }
    const std::string downloads = plat::KnownFolderPath(FOLDERID_Downloads);
    if (!downloads.empty()) paths.push_back(downloads);
    // The roots of the profiles: C:\Users, and the Public profile.
    for (int csidl : {CSIDL_PROFILE, CSIDL_COMMON_DOCUMENTS}) {
        try {
            paths.push_back(plat::ExcludeTrailingSeparator(plat::ParentFolder(plat::SpecialFolderPath(csidl))));
        } catch (const std::exception&) {
        }
    }
    std::vector<std::string> folders;
    for (const auto& p : paths) {
        if (p.empty()) continue;
        folders.push_back(AddTrailingSlash(p));
        // Each path goes in twice, as found and as FinalPath gives it, so the result can hold
        // duplicates.
        folders.push_back(AddTrailingSlash(plat::FinalPath(p)));
    }
    return folders;
}

std::string GetStartupFolder(bool allUsers) {
    return plat::SpecialFolderPath(allUsers ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP);
}

// Returns no outcome: CreateShortcut checks afterwards that the link file exists. The icon index
// is unsigned, 0 to 255, so a negative resource ID cannot be passed.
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
