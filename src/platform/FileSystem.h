#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// File-system and shell services the installer takes from Windows.
namespace plat {

// A file's bytes as read once, with what a copy of it keeps: its time of
// last change and its hidden, system and not-indexed attributes.
struct FileContent {
    std::string bytes;
    int64_t lastWrite = 0;
    unsigned long attributes = 0;
};

// True only for an existing file; false for a folder or nothing.
bool FileExists(const std::string& path);
// True when the path names an existing folder.
bool FolderExists(const std::string& path);
// Creates a folder and its missing parents, highest missing level first.
// Raises "Unable to create directory" for an empty path.
bool CreateFolderChain(const std::string& path);
// Copies a file. With failIfExists an existing target makes it fail and stays
// untouched. The copy is made under a temporary name, in the staging folder
// when one is given (on the target's volume), else beside the target, and
// renamed into place: a target appears only whole, and an existing one stays
// whole when the copy fails. The copy is never read-only, and a read-only
// target is replaced like any other. A caller that knows the target exists
// in keep mode saves the copy by not asking.
// beside: the temporary name to use beside the target (a free one when empty).
// A temporary is only ever a new file: a file already under its name is
// someone's, and stays.
// content: the source's bytes as already read (then it is not read again).
bool CopyFileTo(const std::string& existing, const std::string& target, bool failIfExists,
                const std::string& staging = "", const std::string& beside = "",
                const FileContent* content = nullptr);
// The temporary name a replacing copy or a save uses beside its target.
std::string TemporaryCopyName(const std::string& target);
// That name, or where a file or folder has it (the user's own, say) the
// first free one of its numbered forms; empty when none is free.
std::string FreeTemporaryName(const std::string& target);
// Renames a file over target within one volume: nothing is copied, so it
// needs no space and leaves nothing half-written. False when it cannot (on
// another volume, among other reasons); the source is then untouched.
bool RenameReplacing(const std::string& existing, const std::string& target);
bool RemoveFile(const std::string& path);
// Removes a file, read-only or not; a file that stays keeps its attributes.
bool RemoveFileEvenReadOnly(const std::string& path);
// Clears a file's read-only attribute, so that it can be replaced or
// removed; a folder is left as it is. Returns the attributes it had (to put
// back with RestoreReadOnly when the change then fails), or
// INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD ClearReadOnly(const std::string& path);
void RestoreReadOnly(const std::string& path, DWORD attributes);
// Whether a file can be saved at path: it is no folder, and its folder takes
// a new file with some content (a full disk does not). Leaves nothing behind.
bool CanWriteFile(const std::string& path);
// True when another process holds the file so that it cannot be replaced or
// deleted: a running program, or a file opened without sharing.
bool FileInUse(const std::string& path);
// The absolute form of a path (relative to the current folder); the text
// unchanged when it cannot be resolved.
std::string FullPath(const std::string& path);
// The short (8.3) form of an existing path; empty when it has none.
std::string ShortPath(const std::string& path);
// A path Windows gives in UTF-16, in the ANSI code page: as it is when the
// code page holds it, else in its short (8.3) form; empty when neither fits.
std::string AnsiPath(const std::wstring& path);
// A path without a "\\?\" or "\\.\" prefix ("\\?\UNC\" becomes "\\").
std::string WithoutDevicePrefix(const std::string& path);
// Where a path really leads: absolute, without device prefix, with "." and
// ".." resolved and the links and junctions of its existing part followed;
// a trailing "\" stays. The text unchanged when it cannot be resolved.
std::string FinalPath(const std::string& path);
// Whether two paths name the same place: as written (case aside), or where
// both really lead (a symbolic link or junction, a subst or mapped drive
// letter, an 8.3 name on the way).
bool SamePlace(const std::string& a, const std::string& b);
// The Windows folder, without a trailing "\".
std::string WindowsFolder();

// Longest file path and folder path (no trailing "\") that Windows accepts
// without the long-path prefix.
constexpr size_t kMaxFilePath = MAX_PATH - 1;
constexpr size_t kMaxFolderPath = MAX_PATH - 13;

// Holds a machine-wide named mutex while it lives.
class MachineLock {
public:
    // Empty when another process holds it.
    static std::unique_ptr<MachineLock> TryAcquire(const std::string& name);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

private:
    explicit MachineLock(HANDLE h) : h_(h) {}
    HANDLE h_;
};

struct FolderEntry {
    std::string name;
    DWORD attributes;
    uint64_t size = 0; // a file's, in bytes
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
// Entries matching pattern (folder + mask), in the order the file system gives them.
std::vector<FolderEntry> EnumerateFolder(const std::string& pattern);

// Path of a shell special folder (CSIDL_*), without a trailing "\".
std::string SpecialFolderPath(int csidl);
// Path of a known folder (FOLDERID_*), without a trailing "\"; empty when
// the system has none.
std::string KnownFolderPath(const GUID& id);
// Whether this process may make a folder in folder (it makes one and removes
// it): a standard user may not in Program Files or the machine's Start menu.
bool CanCreateIn(const std::string& folder);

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

// The target path a .lnk file names; empty when it cannot be read.
std::string ReadShellLinkTarget(const std::string& linkFile);
// Removes a folder only when it is empty.
bool RemoveEmptyFolder(const std::string& path);

// Starts a file with the "open" verb in the given working folder.
void OpenProgram(HWND owner, const std::string& file, const std::string& workingFolder);

// Text of a COM/Win32 error code, or "OLE error %.8x" when the system has none.
std::string ComErrorText(HRESULT hr);

// Why a file operation failed, in words, without a final full stop: the
// system's text, and a full disk in Windows' words on every system (Wine
// says only "Disk full"), as a log reader searches for them.
std::string FileErrorText(unsigned long code);

// A file's size in bytes; none when there is no file of that name.
std::optional<uint64_t> FileSize(const std::string& path);

// The bytes of a file of at most maxBytes; false when it cannot be opened or
// read, or is larger (GetLastError then says ERROR_FILE_TOO_LARGE). With
// othersMayWrite, also while another program has it open to write.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, bool othersMayWrite = false);
// The first `count` bytes of a file, or all of a shorter one; false when it
// cannot be read.
bool ReadFileStart(const std::string& path, size_t count, std::string& bytes);
// Whether two files can be read and hold the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b);

// The volume that holds path, or would hold it (the nearest folder of it
// that exists is asked): its root, what this user may still write to it
// (quotas counted), and the size of its clusters, the unit files take.
struct VolumeSpace {
    std::string root;
    uint64_t freeBytes = 0;
    uint64_t cluster = 4096;
};
std::optional<VolumeSpace> SpaceOfVolume(const std::string& path);

// "C:\a\b\" -> "C:\a\b"; only one trailing separator is removed.
std::string ExcludeTrailingSeparator(const std::string& path);
// Folder part of a path including its final "\" or ":" ("" when there is none).
std::string ExtractFolder(const std::string& path);
// The name after the folder part: ExtractFolder(p) + ExtractFileName(p) is p.
std::string ExtractFileName(const std::string& path);
// The folder above a file or folder path, with its "\"; empty at a root
// ("C:\", "\\server\share\") and for a text without a folder part. Always
// shorter than the path: every walk up a path's parents uses it, and ends.
std::string ParentFolder(const std::string& path);

} // namespace plat
