#include "FileSystem.h"

#include "Handles.h"
#include "PlatformError.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

namespace plat {

std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buf[1024];
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return fmt;
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, n);
    std::string big(n + 1, '\0');
    va_start(ap, fmt);
    vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(n);
    return big;
}

bool FileExists(const std::string& path) {
    // A wildcard would make the search match some other file.
    if (path.find_first_of("*?") != std::string::npos) return false;
    WIN32_FIND_DATAA fd;
    FindHandle h(FindFirstFileA(path.c_str(), &fd));
    return h && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& path) {
    DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string ExcludeTrailingSeparator(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

std::string ExtractFolder(const std::string& path) {
    size_t pos = path.find_last_of("\\:");
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

static bool CreateFolderLevels(const std::string& path) {
    std::string dir = ExcludeTrailingSeparator(path);
    if (dir.size() < 3 || FolderExists(dir)) return true;
    std::string parent = ExtractFolder(dir);
    if (parent == dir) return true; // a root is its own parent
    // A relative name has no parent text left: it is created where it stands.
    if (!parent.empty() && !CreateFolderLevels(parent)) return false;
    return CreateDirectoryA(dir.c_str(), nullptr) != 0;
}

bool CreateFolderChain(const std::string& path) {
    if (path.empty()) throw PlatformError("Unable to create directory");
    return CreateFolderLevels(path);
}

namespace {

void ClearReadOnly(const std::string& path) {
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
}

// A copy to a name that must not exist yet. The new file is created here,
// so a failure after that is known to have come from it: what it leaves is
// ours to remove, and an existing file is never touched. The copy keeps the
// source's time of last change and its attributes, but is never read-only:
// the next install must be able to replace it.
bool CopyToNewFile(const std::string& existing, const std::string& target) {
    FileHandle source(
        CreateFileA(existing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // The basic information only: asking for all of it costs as much as
    // the copy itself on some systems.
    FILE_BASIC_INFO info;
    if (!source || !GetFileInformationByHandleEx(source.get(), FileBasicInfo, &info, sizeof info)) return false;
    // A new file is marked for archiving by the file system itself.
    const DWORD kept = info.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    FileHandle copy(CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy) return false;
    constexpr DWORD kChunk = 64 * 1024;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    DWORD err = buffer ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
    auto failed = [&err] {
        err = GetLastError();
        if (err == ERROR_SUCCESS) err = ERROR_WRITE_FAULT;
    };
    while (err == ERROR_SUCCESS) {
        DWORD got = 0, put = 0;
        if (!ReadFile(source.get(), buffer.get(), kChunk, &got, nullptr)) failed();
        else if (got == 0) break;
        else if (!WriteFile(copy.get(), buffer.get(), got, &put, nullptr) || put != got) failed();
    }
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart);
    written.dwHighDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart >> 32);
    if (err == ERROR_SUCCESS && !SetFileTime(copy.get(), nullptr, nullptr, &written)) failed();
    // Closing is where a full disk may show at last.
    if (!CloseHandle(copy.release()) && err == ERROR_SUCCESS) failed();
    if (err == ERROR_SUCCESS) return true;
    DeleteFileA(target.c_str());
    SetLastError(err);
    return false;
}

} // namespace

std::string TemporaryCopyName(const std::string& target) { return target + ".~tv"; }

bool CopyFileTo(const std::string& existing, const std::string& target, bool failIfExists) {
    // A new file is tried first: asking whether a name exists costs as much
    // as creating it in a large folder.
    if (CopyToNewFile(existing, target)) return true;
    const DWORD err = GetLastError();
    if (failIfExists || (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)) return false;
    const DWORD attr = GetFileAttributesA(target.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return false;
    const std::string temp = TemporaryCopyName(target);
    ClearReadOnly(temp); // a leftover of an interrupted run
    DeleteFileA(temp.c_str());
    if (!CopyToNewFile(existing, temp)) return false;
    if (attr & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD renameError = GetLastError();
    if (attr & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), attr);
    DeleteFileA(temp.c_str());
    SetLastError(renameError);
    return false;
}

bool RenameReplacing(const std::string& existing, const std::string& target) {
    return MoveFileExA(existing.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool FileInUse(const std::string& path) {
    // Every sharing mode is offered: only a holder that denies writing or
    // deleting makes this fail, with a sharing or lock violation.
    FileHandle h(CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr));
    if (h) return false;
    DWORD err = GetLastError();
    return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    char buf[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    if (n == 0 || n >= sizeof buf) return path;
    return std::string(buf, n);
}

std::string WindowsFolder() {
    char buf[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
    return ExcludeTrailingSeparator(std::string(buf, n < MAX_PATH ? n : 0));
}

std::unique_ptr<MachineLock> MachineLock::TryAcquire(const std::string& name) {
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    if (!h) return nullptr;
    DWORD w = WaitForSingleObject(h, 0);
    if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) {
        CloseHandle(h);
        return nullptr;
    }
    return std::unique_ptr<MachineLock>(new MachineLock(h));
}

MachineLock::~MachineLock() {
    ReleaseMutex(h_);
    CloseHandle(h_);
}

std::vector<FolderEntry> EnumerateFolder(const std::string& pattern) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA fd;
    FindHandle h(FindFirstFileA(pattern.c_str(), &fd));
    if (!h) return entries;
    do {
        // Attribute filter 63 (read-only, hidden, system, volume, folder, archive)
        // lets every ordinary entry through.
        entries.push_back({fd.cFileName, fd.dwFileAttributes});
    } while (FindNextFileA(h.get(), &fd));
    return entries;
}

std::string SpecialFolderPath(int csidl) {
    LPITEMIDLIST raw = nullptr;
    HRESULT hr = SHGetSpecialFolderLocation(nullptr, csidl, &raw);
    TaskMem pidl(raw);
    char buf[MAX_PATH + 1] = {};
    if (FAILED(hr) || !pidl || !SHGetPathFromIDListA(static_cast<LPCITEMIDLIST>(pidl.get()), buf) || !buf[0])
        throw PlatformError(Format("Unable to find the special folder %d", csidl));
    return std::string(buf);
}

static std::wstring ToWide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string ComErrorText(HRESULT hr) {
    char* buf = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPSTR>(&buf), 0, nullptr);
    std::string text = n && buf ? std::string(buf, n) : std::string();
    if (buf) LocalFree(buf);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = Format("OLE error %.8x", static_cast<unsigned>(hr));
    return text;
}

void CreateShellLink(const ShellLinkArgs& a) {
    ComPtr<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                  IID_IShellLinkA, link.put_void());
    if (FAILED(hr)) throw PlatformError(ComErrorText(hr));
    ComPtr<IPersistFile> file;
    hr = link->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(hr)) throw PlatformError(ComErrorText(hr));

    link->SetPath(a.target.c_str());
    link->SetArguments(a.arguments.c_str());
    link->SetWorkingDirectory(a.workingFolder.c_str());
    link->SetShowCmd(a.showCmd);
    link->SetDescription(a.description.c_str());
    link->SetIconLocation(a.iconFile.c_str(), a.iconIndex);
    file->Save(ToWide(a.linkFile).c_str(), FALSE);
}

std::string ReadShellLinkTarget(const std::string& linkFile) {
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IShellLinkA,
                                link.put_void())))
        return {};
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void()))) return {};
    if (FAILED(file->Load(ToWide(linkFile).c_str(), STGM_READ))) return {};
    char target[MAX_PATH + 1] = {};
    if (link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK) return {};
    return target;
}

bool RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

void OpenProgram(HWND owner, const std::string& file, const std::string& workingFolder) {
    ShellExecuteA(owner, "open", file.c_str(), "", workingFolder.c_str(), SW_SHOWNORMAL);
}

} // namespace plat
