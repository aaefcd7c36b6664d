#pragma once
#include <windows.h>
#include <string>
#include <vector>

// File-system and shell services the installer takes from Windows.
namespace plat {

// True only for an existing file; false for a folder or nothing.
bool FileExists(const std::string& path);
// True when the path names an existing folder.
bool FolderExists(const std::string& path);
// Creates a folder and its missing parents, highest missing level first.
// Raises "Unable to create directory" for an empty path.
bool CreateFolderChain(const std::string& path);
bool CopyFileTo(const std::string& existing, const std::string& target, bool failIfExists);
bool RemoveFile(const std::string& path);

struct FolderEntry {
    std::string name;
    DWORD attributes;
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
// Entries matching pattern (folder + mask), in the order the file system gives them.
std::vector<FolderEntry> EnumerateFolder(const std::string& pattern);

// Path of a shell special folder (CSIDL_*), without a trailing "\".
std::string SpecialFolderPath(int csidl);

struct ShellLinkArgs {
    std::string linkFile;
    std::string target;
    std::string description;
    std::string arguments;
    std::string workingFolder;
    int showCmd = 0;
    std::string iconFile;
    int iconIndex = 0;
};
// Writes a .lnk file. Raises when the shell-link object cannot be created;
// later failures leave no file and are not reported.
void CreateShellLink(const ShellLinkArgs& args);

// Starts a file with the "open" verb in the given working folder.
void OpenProgram(HWND owner, const std::string& file, const std::string& workingFolder);

// Text of a COM/Win32 error code, or "OLE error %.8x" when the system has none.
std::string ComErrorText(HRESULT hr);

// "C:\a\b\" -> "C:\a\b"; only one trailing separator is removed.
std::string ExcludeTrailingSeparator(const std::string& path);
// Folder part of a path including its final "\" or ":" ("" when there is none).
std::string ExtractFolder(const std::string& path);

} // namespace plat
