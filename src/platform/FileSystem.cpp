#include "FileSystem.h"

#include "Handles.h"
#include "PlatformError.h"
#include "Text.h"

#include <shlobj.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace plat {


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

std::string ExtractFileName(const std::string& path) { return path.substr(ExtractFolder(path).size()); }

std::string ParentFolder(const std::string& path) {
    const std::string p = ExcludeTrailingSeparator(path);
    const size_t at = p.find_last_of('\\');
    if (at == std::string::npos) return {};
    // "\\server\share" is a root, and "\\server" no folder at all.
    if (p.rfind("\\\\", 0) == 0 && std::count(p.begin() + 2, p.end(), '\\') <= 1) return {};
    return p.substr(0, at + 1);
}

static bool CreateFolderLevels(const std::string& path) {
    std::string dir = ExcludeTrailingSeparator(path);
    if (dir.size() < 3 || FolderExists(dir)) return true;
    // A root has no parent, and a relative name no parent text left: either
    // is created where it stands.
    const std::string parent = ParentFolder(dir);
    if (!parent.empty() && !CreateFolderLevels(parent)) return false;
    return CreateDirectoryA(dir.c_str(), nullptr) != 0;
}

bool CreateFolderChain(const std::string& path) {
    if (path.empty()) throw PlatformError("Unable to create directory");
    return CreateFolderLevels(path);
}

namespace {

// The new file of a copy: nobody else may open it while it is written.
FileHandle CreateCopy(const std::string& target, DWORD sourceAttributes) {
    // A new file is marked for archiving by the file system itself.
    const DWORD kept =
        sourceAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    return FileHandle(CreateFileA(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A written copy takes the source's time of last change; a failed one goes.
FileHandle FinishCopy(FileHandle copy, const std::string& target, DWORD err, int64_t lastWrite) {
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(lastWrite);
    written.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(lastWrite) >> 32);
    if (err == ERROR_SUCCESS && !SetFileTime(copy.get(), nullptr, nullptr, &written)) {
        err = GetLastError();
        if (err == ERROR_SUCCESS) err = ERROR_WRITE_FAULT;
    }
    if (err == ERROR_SUCCESS) return copy;
    copy.reset();
    DeleteFileA(target.c_str());
    SetLastError(err);
    return {};
}

// A copy to a name that must not exist yet. The new file is created here,
// so a failure after that is known to have come from it: what it leaves is
// ours to remove, and an existing file is never touched. The copy keeps the
// source's time of last change and its attributes, but is never read-only:
// the next install must be able to replace it. A source that changes while
// it is read (a payload on a share being updated) fails the copy: the copy
// would hold parts of two versions. The copy is handed back open, with the
// right to rename it: naming it through this handle spares opening it again.
FileHandle CopyToNewFile(const std::string& existing, const std::string& target) {
    FileHandle source(
        CreateFileA(existing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // The basic information only: asking for all of it costs as much as
    // the copy itself on some systems.
    FILE_BASIC_INFO info;
    if (!source || !GetFileInformationByHandleEx(source.get(), FileBasicInfo, &info, sizeof info)) return {};
    FileHandle copy = CreateCopy(target, info.FileAttributes);
    if (!copy) return {};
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
    // Any write to the source moves its time of last change.
    FILE_BASIC_INFO after;
    if (err == ERROR_SUCCESS &&
        (!GetFileInformationByHandleEx(source.get(), FileBasicInfo, &after, sizeof after) ||
         after.LastWriteTime.QuadPart != info.LastWriteTime.QuadPart))
        err = ERROR_INVALID_DATA; // changed while it was read
    return FinishCopy(std::move(copy), target, err, info.LastWriteTime.QuadPart);
}

// The same from bytes already read: the source is not opened again.
FileHandle WriteToNewFile(const FileContent& content, const std::string& target) {
    FileHandle copy = CreateCopy(target, content.attributes);
    if (!copy) return {};
    DWORD err = ERROR_SUCCESS;
    for (size_t done = 0; err == ERROR_SUCCESS && done < content.bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.bytes.size() - done, 1u << 20));
        DWORD put = 0;
        if (!WriteFile(copy.get(), content.bytes.data() + done, chunk, &put, nullptr) || put != chunk) {
            err = GetLastError();
            if (err == ERROR_SUCCESS) err = ERROR_WRITE_FAULT;
        }
        done += put;
    }
    return FinishCopy(std::move(copy), target, err, content.lastWrite);
}

// Gives an open file (opened with the right to delete it) a new name, by
// the handle: one request, where a rename by name opens the file again.
bool RenameOpenFile(HANDLE file, const std::string& target) {
    const std::wstring given = Widen(target);
    const DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (n == 0) return false;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(given.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return false;
    full.resize(got);
    // The request takes the system's own form of the name.
    std::wstring nt;
    if (full.rfind(L"\\\\?\\", 0) == 0) nt = L"\\??\\" + full.substr(4);
    else if (full.rfind(L"\\\\", 0) == 0) nt = L"\\??\\UNC\\" + full.substr(2);
    else nt = L"\\??\\" + full;
    const size_t bytes = nt.size() * sizeof(wchar_t);
    std::vector<BYTE> request(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(request.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, nt.data(), bytes);
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(request.size())) != 0;
}

} // namespace

// Dot-named: no payload file can have this name (the payload's dot-named
// entries are never copied), so a temporary never takes a payload file's place.
static std::string NumberedTemporaryName(const std::string& target, unsigned n) {
    const size_t at = target.find_last_of("\\:") + 1; // 0 when there is no folder part
    const std::string number = n ? Format(".%u", n) : std::string();
    std::string temp = target.substr(0, at) + "." + target.substr(at) + number + ".~tv";
    if (temp.size() <= kMaxFilePath) return temp;
    // A target near the length limit gets a short name of its own (a hash
    // of its name): eleven characters fit below any folder Windows makes,
    // so every file Windows allows can be replaced whole.
    uint32_t h = 2166136261u;
    for (size_t i = at; i < target.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(target[i]);
        h = (h ^ (c >= 'A' && c <= 'Z' ? c + 32u : c)) * 16777619u;
    }
    return target.substr(0, at) + Format(".%06x", static_cast<unsigned>(h & 0xffffff)) + number + ".~tv";
}

std::string TemporaryCopyName(const std::string& target) { return NumberedTemporaryName(target, 0); }

std::string FreeTemporaryName(const std::string& target) {
    for (unsigned n = 0; n < 100; ++n) {
        std::string temp = NumberedTemporaryName(target, n);
        if (GetFileAttributesA(temp.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return temp;
    }
    return {};
}

bool CopyFileTo(const std::string& existing, const std::string& target, bool failIfExists,
                const std::string& staging, const std::string& beside, const FileContent* content) {
    auto newCopy = [&](const std::string& temp) {
        return content ? WriteToNewFile(*content, temp) : CopyToNewFile(existing, temp);
    };
    // Every copy goes to a temporary name and is renamed into place whole:
    // an interrupted run never leaves part of a file under its name. In a
    // staging folder of few files the temporary costs little to create; a
    // name beside the target (where the staging folder cannot be used) costs
    // a search of the target's folder, as the final rename does anyway.
    std::string temp;
    FileHandle copy;
    if (!staging.empty()) {
        temp = staging + "copy-" + std::to_string(GetCurrentThreadId()) + ".~tv";
        copy = newCopy(temp);
        // No staging folder, or its name too long: the copy is made beside the target.
        const DWORD err = copy ? ERROR_SUCCESS : GetLastError();
        if (!copy && err != ERROR_PATH_NOT_FOUND && err != ERROR_FILENAME_EXCED_RANGE) return false;
    }
    const bool staged = static_cast<bool>(copy);
    if (!copy) {
        temp = beside.empty() ? FreeTemporaryName(target) : beside;
        if (temp.empty()) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        copy = newCopy(temp);
        if (!copy) return false;
    }
    // A new file: named while still open, then closed (where a full disk may
    // show at last; what was named then goes again, nothing stood there).
    if (RenameOpenFile(copy.get(), target)) {
        if (CloseHandle(copy.release())) return true;
        const DWORD err = GetLastError();
        DeleteFileA(target.c_str());
        SetLastError(err);
        return false;
    }
    DWORD err = GetLastError();
    if (!CloseHandle(copy.release())) {
        err = GetLastError();
        DeleteFileA(temp.c_str());
        SetLastError(err);
        return false;
    }
    if (err == ERROR_NOT_SAME_DEVICE && staged) {
        // The target's folder is on another volume than the staging folder.
        DeleteFileA(temp.c_str());
        return CopyFileTo(existing, target, failIfExists, "", "", content);
    }
    // Anything but a file of that name (a file system that cannot rename by
    // handle, say): by name, as the copy was always renamed before.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS && err != ERROR_NOT_SAME_DEVICE) {
        if (MoveFileExA(temp.c_str(), target.c_str(), 0)) return true;
        err = GetLastError();
    }
    if (!failIfExists && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)) {
        const DWORD attr = ClearReadOnly(target);
        if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
            if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
            err = GetLastError();
            RestoreReadOnly(target, attr);
        }
    }
    DeleteFileA(temp.c_str());
    SetLastError(err);
    return false;
}

bool RenameReplacing(const std::string& existing, const std::string& target) {
    return MoveFileExA(existing.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

DWORD ClearReadOnly(const std::string& path) {
    const DWORD attr = GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) && !(attr & FILE_ATTRIBUTE_DIRECTORY))
        SetFileAttributesA(path.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
    return attr;
}

void RestoreReadOnly(const std::string& path, DWORD attributes) {
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const DWORD err = GetLastError(); // the failure's, for the caller
        SetFileAttributesA(path.c_str(), attributes);
        SetLastError(err);
    }
}

bool RemoveFileEvenReadOnly(const std::string& path) {
    const DWORD attr = ClearReadOnly(path);
    if (DeleteFileA(path.c_str())) return true;
    RestoreReadOnly(path, attr);
    return false;
}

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

std::string WithoutDevicePrefix(const std::string& path) {
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
    if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) return path.substr(4);
    return path;
}

bool SamePlace(const std::string& a, const std::string& b) {
    auto same = [](const std::string& x, const std::string& y) {
        return x.size() == y.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, x.data(), static_cast<int>(x.size()),
                                                      y.data(), static_cast<int>(y.size())) == CSTR_EQUAL;
    };
    if (same(a, b)) return true;
    if (a.empty() || b.empty()) return false;
    // A folder with or without its final "\" is the same folder.
    auto bare = [](std::string p) {
        while (p.size() > 3 && p.back() == '\\') p.pop_back();
        return p;
    };
    return same(bare(FinalPath(a)), bare(FinalPath(b)));
}

std::string FinalPath(const std::string& path) {
    const std::string full = FullPath(WithoutDevicePrefix(path));
    const bool folder = !full.empty() && full.back() == '\\';
    // The deepest part that exists is asked where it leads; the rest is
    // appended as it stands.
    std::string existing = ExcludeTrailingSeparator(full), rest;
    // "C:" alone is the current folder of drive C: the root is "C:\".
    auto openable = [](const std::string& p) { return !p.empty() && p.back() == ':' ? p + "\\" : p; };
    while (!existing.empty() && GetFileAttributesA(openable(existing).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const std::string parent = ParentFolder(existing);
        if (parent.empty()) return full;
        rest = existing.substr(parent.size()) + (rest.empty() ? "" : "\\" + rest);
        existing = ExcludeTrailingSeparator(parent);
    }
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    FileHandle h(CreateFileA(openable(existing).c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    char buf[MAX_PATH * 2];
    const DWORD n = h ? GetFinalPathNameByHandleA(h.get(), buf, sizeof buf, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) : 0;
    if (n == 0 || n >= sizeof buf) return full;
    std::string resolved = ExcludeTrailingSeparator(WithoutDevicePrefix(std::string(buf, n)));
    if (!rest.empty()) resolved += "\\" + rest;
    return folder ? resolved + "\\" : resolved;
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
        // Every entry, "." and ".." and hidden ones too: the callers pick.
        entries.push_back({fd.cFileName, fd.dwFileAttributes,
                           (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow});
    } while (FindNextFileA(h.get(), &fd));
    return entries;
}

bool CanWriteFile(const std::string& path) {
    if (FolderExists(path)) return false;
    const std::string probe = FreeTemporaryName(path);
    if (probe.empty()) return false;
    FileHandle f(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!f) return false;
    const char block[4096] = {};
    DWORD n = 0;
    return WriteFile(f.get(), block, sizeof block, &n, nullptr) && n == sizeof block && FlushFileBuffers(f.get());
}

std::string ShortPath(const std::string& path) {
    char buf[MAX_PATH * 2];
    const DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) return {};
    return std::string(buf, n);
}

namespace {

// UTF-16 to ANSI with no best-fit substitutes; false when a character is lost.
bool ToAnsi(const std::wstring& w, std::string& out) {
    out.clear();
    if (w.empty()) return true;
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, &lost);
    if (n <= 0 || lost) return false;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        &lost);
    return !lost;
}

} // namespace

std::string AnsiPath(const std::wstring& path) {
    std::string ansi;
    if (ToAnsi(path, ansi)) return ansi;
    wchar_t buf[MAX_PATH * 2];
    const DWORD n = GetShortPathNameW(path.c_str(), buf, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2 || !ToAnsi(std::wstring(buf, n), ansi)) return {};
    return ansi;
}

std::string SpecialFolderPath(int csidl) {
    // Asked through the wide API, which holds a user name such as Дмитрий
    // on any code page; the ANSI program then uses the short form.
    LPITEMIDLIST raw = nullptr;
    HRESULT hr = SHGetSpecialFolderLocation(nullptr, csidl, &raw);
    TaskMem pidl(raw);
    wchar_t buf[MAX_PATH + 1] = {};
    if (FAILED(hr) || !pidl || !SHGetPathFromIDListW(static_cast<LPCITEMIDLIST>(pidl.get()), buf) || !buf[0])
        throw PlatformError(Format("Unable to find the special folder %d", csidl));
    const std::string path = AnsiPath(buf);
    if (path.empty()) throw PlatformError(Format("The special folder %d has no name this program can use", csidl));
    return path;
}

std::string KnownFolderPath(const GUID& id) {
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    TaskMem path(raw);
    return SUCCEEDED(hr) && raw ? AnsiPath(raw) : std::string();
}

bool CanCreateIn(const std::string& folder) {
    const std::string probe =
        ExcludeTrailingSeparator(folder) + Format("\\.tempovar-probe-%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    if (!CreateDirectoryA(probe.c_str(), nullptr)) return GetLastError() == ERROR_ALREADY_EXISTS;
    RemoveDirectoryA(probe.c_str());
    return true;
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

std::string FileErrorText(unsigned long code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return "There is not enough space on the disk";
    return ComErrorText(static_cast<HRESULT>(code));
}

std::optional<uint64_t> FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) || (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, bool othersMayWrite) {
    bytes.clear();
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | (othersMayWrite ? FILE_SHARE_WRITE : 0),
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!f || !GetFileSizeEx(f.get(), &size)) return false;
    if (static_cast<uint64_t>(size.QuadPart) > maxBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        if (!::ReadFile(f.get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr)) return false;
        if (n == 0) break; // cut meanwhile: what is there
        got += n;
    }
    bytes.resize(got);
    return true;
}

bool ReadFileStart(const std::string& path, size_t count, std::string& bytes) {
    bytes.assign(count, '\0');
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    size_t got = 0;
    for (DWORD n = 1; f && n != 0 && got < count; got += n)
        if (!::ReadFile(f.get(), bytes.data() + got, static_cast<DWORD>(count - got), &n, nullptr)) return false;
    bytes.resize(got);
    return static_cast<bool>(f);
}

bool SameFileBytes(const std::string& a, const std::string& b) {
    const auto size = FileSize(a);
    if (!size || size != FileSize(b)) return false;
    FileHandle fa(CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    FileHandle fb(CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!fa || !fb) return false;
    constexpr DWORD kChunk = 64 * 1024;
    const std::unique_ptr<char[]> ba(new char[kChunk]), bb(new char[kChunk]);
    for (;;) {
        DWORD na = 0, nb = 0;
        if (!::ReadFile(fa.get(), ba.get(), kChunk, &na, nullptr) || !::ReadFile(fb.get(), bb.get(), kChunk, &nb, nullptr))
            return false;
        if (na != nb || memcmp(ba.get(), bb.get(), na) != 0) return false;
        if (na == 0) return true;
    }
}

std::optional<VolumeSpace> SpaceOfVolume(const std::string& path) {
    std::string existing = FullPath(path);
    if (existing.empty()) return std::nullopt;
    if (existing.back() != '\\') existing += '\\';
    while (!FolderExists(existing)) {
        const std::string parent = ParentFolder(existing);
        if (parent.empty() || parent == existing) return std::nullopt;
        existing = parent;
    }
    VolumeSpace v;
    char root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameA(existing.c_str(), root, MAX_PATH)) return std::nullopt;
    v.root = root;
    ULARGE_INTEGER forCaller{};
    if (!GetDiskFreeSpaceExA(existing.c_str(), &forCaller, nullptr, nullptr)) return std::nullopt;
    v.freeBytes = forCaller.QuadPart;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (GetDiskFreeSpaceA(v.root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
        sectorsPerCluster && bytesPerSector)
        v.cluster = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
    return v;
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
    file->Save(Widen(a.linkFile).c_str(), FALSE);
}

std::string ReadShellLinkTarget(const std::string& linkFile) {
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IShellLinkA,
                                link.put_void())))
        return {};
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void()))) return {};
    if (FAILED(file->Load(Widen(linkFile).c_str(), STGM_READ))) return {};
    char target[MAX_PATH + 1] = {};
    if (link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK) return {};
    return target;
}

bool RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

void OpenProgram(HWND owner, const std::string& file, const std::string& workingFolder) {
    ShellExecuteA(owner, "open", file.c_str(), "", workingFolder.c_str(), SW_SHOWNORMAL);
}

} // namespace plat
