/*
 * File and process helpers for the tests, made of plain Win32 calls. A TestFolder gives each test
 * its own folder and clears it with RemoveTree both before use and at the end. Setup steps that
 * fail throw, while reading and removing don't.
 */
#include "TestFolder.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

TestFolder::TestFolder() {
    static std::atomic<int> counter{0};
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // The process id keeps parallel test programs apart, the counter the folders within one:
    // process 4120 gets tvtest-4120-0, then tvtest-4120-1.
    path_ = std::string(tmp) + "tvtest-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(counter++) + "\\";
    // Windows reuses process ids, so a folder left by an earlier process may bear this name.
    RemoveTree(path_);
    if (!CreateDirectoryA(path_.c_str(), nullptr)) throw std::runtime_error("cannot create " + path_);
}

TestFolder::~TestFolder() { RemoveTree(path_); }

void RemoveTree(const std::string& folder) {
    std::string base = folder;
    if (!base.empty() && base.back() != '\\') base += '\\';
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((base + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(base + name);
            else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA((base + name).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA((base + name).c_str());
            }
        } while (FindNextFileA(h, &fd));
        // An open search handle would keep the folder from being removed below.
        FindClose(h);
    }
    RemoveDirectoryA(base.c_str());
}

void WriteText(const std::string& path, const std::string& text) {
    // An existing file is emptied first, so a shorter text leaves no old tail; the folder must
    // already exist.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
    DWORD n = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(f);
}

std::string ReadText(const std::string& path) {
    // Sharing for writing lets a file be read while its writer still has it open.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    // Any failure to open gives this text, also for a file held without sharing.
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) text.append(buf, n);
    CloseHandle(f);
    return text;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

unsigned long RunAndWait(const std::string& commandLine, const std::string& workingFolder) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA takes a writable buffer, hence the copy.
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi))
        throw std::runtime_error("cannot start " + commandLine);
    // Waits 60 seconds at most; a process still running then isn't ended, and the code returned is
    // 259 (STILL_ACTIVE).
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

plat::FileHandle HoldExclusively(const std::string& path) {
    // Share mode 0 makes other opens for reading, writing or deleting fail while this handle stays
    // open, so the caller must keep it.
    return plat::FileHandle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}
