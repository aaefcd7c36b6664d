#include "RunningPrograms.h"

#include "FileVersion.h"
#include "SystemLibraries.h"

#include <restartmanager.h>
#include <tlhelp32.h>
#include <wtsapi32.h>

#include <algorithm>

#include "FileSystem.h"
#include "Handles.h"
#include "TextFile.h"

namespace plat {

namespace {



std::string ProcessFile(DWORD pid) {
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    char path[MAX_PATH * 2] = {};
    DWORD n = sizeof path;
    if (!QueryFullProcessImageNameA(process.get(), 0, path, &n)) return {};
    return std::string(path, n);
}

bool Running(DWORD pid) {
    KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// The process's start-up block as Windows keeps it in the process: where its
// parameters are, and in them its working folder and command line. Offsets
// for a process of this program's width (a 32-bit program reads the 32-bit
// block of a 32-bit process on 64-bit Windows too).
struct StartupLayout {
    size_t parameters; // in the process environment block
    size_t folder;     // in the parameters: a UNICODE_STRING
    size_t commandLine;
};
constexpr StartupLayout kLayout = sizeof(void*) == 8 ? StartupLayout{0x20, 0x38, 0x70} : StartupLayout{0x10, 0x24, 0x40};

struct BasicInformation {
    LONG exitStatus;
    void* peb;
    ULONG_PTR affinity;
    LONG basePriority;
    ULONG_PTR processId;
    ULONG_PTR parentId;
};

bool ReadFrom(HANDLE process, const void* at, void* into, size_t size) {
    SIZE_T n = 0;
    return ReadProcessMemory(process, at, into, size, &n) && n == size;
}

// A UNICODE_STRING of the process: its length in bytes, then (aligned) its buffer.
bool ReadUnicodeString(HANDLE process, const char* at, std::wstring& out) {
    USHORT length = 0;
    const void* buffer = nullptr;
    if (!ReadFrom(process, at, &length, sizeof length) || !ReadFrom(process, at + sizeof(void*), &buffer, sizeof buffer))
        return false;
    if (length % 2 || !buffer) return false;
    out.assign(length / 2, L'\0');
    return length == 0 || ReadFrom(process, buffer, out.data(), length);
}

void ReadStartup(DWORD pid, RunningProgram& program) {
    KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return;
    // A process of the other width keeps another block: not read.
    BOOL ownWow = FALSE, itsWow = FALSE;
    IsWow64Process(GetCurrentProcess(), &ownWow);
    if (!IsWow64Process(process.get(), &itsWow) || ownWow != itsWow) return;
    BasicInformation info{};
    if (sys::NtQueryInformationProcess(process.get(), 0 /* ProcessBasicInformation */, &info, sizeof info, nullptr) < 0 ||
        !info.peb)
        return;
    const char* parameters = nullptr;
    if (!ReadFrom(process.get(), static_cast<const char*>(info.peb) + kLayout.parameters, &parameters,
                  sizeof parameters) ||
        !parameters)
        return;
    std::wstring commandLine, folder;
    if (ReadUnicodeString(process.get(), parameters + kLayout.commandLine, commandLine) &&
        ReadUnicodeString(process.get(), parameters + kLayout.folder, folder) && !commandLine.empty()) {
        program.commandLine = commandLine;
        program.folder = folder;
    }
}

// The Restart Manager's polite shutdown of whatever holds the files: the
// programs get WM_QUERYENDSESSION and WM_CLOSE, in every session. Under an
// implementation that cannot (Wine's), it does nothing and the windows of
// this session are asked below.
void ShutDownHolders(const std::vector<std::string>& files, std::vector<RunningProgram>& programs) {
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (sys::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return;
    std::vector<std::wstring> wide;
    for (const auto& f : files) wide.push_back(Widen(f));
    std::vector<LPCWSTR> names;
    for (const auto& w : wide) names.push_back(w.c_str());
    if (sys::RmRegisterResources(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr) ==
            ERROR_SUCCESS &&
        sys::RmShutdown(session, 0, nullptr) == ERROR_SUCCESS) {
        // Which of them it stopped.
        RM_PROCESS_INFO info[64] = {};
        UINT needed = 0, count = 64;
        DWORD reasons = 0;
        if (sys::RmGetList(session, &needed, &count, info, &reasons) == ERROR_SUCCESS)
            for (UINT k = 0; k < std::min<UINT>(count, 64); ++k)
                for (auto& p : programs)
                    if (p.processId == info[k].Process.dwProcessId && (info[k].AppStatus & RmStatusStopped))
                        p.asked = true;
    }
    sys::RmEndSession(session);
}

BOOL CALLBACK AskToClose(HWND window, LPARAM param) {
    auto* programs = reinterpret_cast<std::vector<RunningProgram>*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    for (auto& p : *programs)
        if (p.processId == pid && !GetWindow(window, GW_OWNER) && PostMessageA(window, WM_CLOSE, 0, 0)) p.asked = true;
    return TRUE;
}

bool Elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    KernelHandle own(token);
    TOKEN_ELEVATION elevation{};
    DWORD n = 0;
    return GetTokenInformation(own.get(), TokenElevation, &elevation, sizeof elevation, &n) && elevation.TokenIsElevated;
}

// An elevated setup starts the user's program as the user's shell runs, not
// with the administrator's rights it got from UAC.
bool StartAsShell(const std::wstring& file, std::wstring command, const std::wstring& folder) {
    DWORD pid = 0;
    HWND shell = GetShellWindow();
    if (!shell || !GetWindowThreadProcessId(shell, &pid) || !pid) return false;
    KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    HANDLE token = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_DUPLICATE, &token)) return false;
    KernelHandle shellToken(token);
    HANDLE primary = nullptr;
    if (!DuplicateTokenEx(shellToken.get(),
                          TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                              TOKEN_ADJUST_SESSIONID,
                          nullptr, SecurityImpersonation, TokenPrimary, &primary))
        return false;
    KernelHandle user(primary);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessWithTokenW(user.get(), 0, file.c_str(), command.data(), 0, nullptr, folder.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace

std::vector<RunningProgram> ProgramsRunningFrom(const std::vector<std::string>& files) {
    std::vector<RunningProgram> found;
    KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        // The name first: most processes are none of ours.
        const std::string exe = entry.szExeFile;
        const auto named = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
            return lstrcmpiA(ExtractFileName(f).c_str(), exe.c_str()) == 0;
        });
        if (named == files.end()) continue;
        const std::string image = ProcessFile(entry.th32ProcessID);
        if (image.empty()) continue;
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const std::string& f) { return SamePlace(f, image); });
        if (file == files.end()) continue;
        RunningProgram p;
        p.processId = entry.th32ProcessID;
        ProcessIdToSessionId(p.processId, &p.sessionId);
        p.file = *file;
        ReadStartup(p.processId, p);
        // Read while it runs from it: the file is then its image.
        p.product = ProductNameOf(p.file);
        found.push_back(p);
    }
    return found;
}

bool ClosePrograms(std::vector<RunningProgram>& programs, const std::vector<std::string>& files, DWORD waitMs,
                   const std::function<void()>& onWait) {
    ShutDownHolders(files, programs);
    EnumWindows(AskToClose, reinterpret_cast<LPARAM>(&programs));
    const DWORD start = GetTickCount();
    for (;;) {
        const bool any = std::any_of(programs.begin(), programs.end(),
                                     [](const RunningProgram& p) { return Running(p.processId); });
        if (!any) return true;
        if (GetTickCount() - start >= waitMs) return false;
        if (onWait) onWait();
        Sleep(50);
    }
}

bool StillRunning(const RunningProgram& program) { return Running(program.processId); }

bool StartProgramAgain(const RunningProgram& program) {
    // The program file is the install's, whatever the command line's first
    // word says; the arguments and the folder are the ones it ran with (a
    // folder gone since is its file's).
    const std::wstring file = Widen(program.file);
    std::wstring command = program.commandLine.empty() ? L"\"" + file + L"\"" : program.commandLine;
    std::wstring folder = program.folder;
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        folder = Widen(ExtractFolder(program.file));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD ours = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &ours);
    BOOL started = FALSE;
    if (program.sessionId == ours) {
        if (Elevated() && StartAsShell(file, command, folder)) return true;
        started = CreateProcessW(file.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                                 &pi);
    } else {
        // Only the system account may start a program for another session's user.
        HANDLE token = nullptr;
        if (!sys::WTSQueryUserToken(program.sessionId, &token)) return false;
        KernelHandle user(token);
        wchar_t desktop[] = L"winsta0\\default";
        si.lpDesktop = desktop;
        started = CreateProcessAsUserW(user.get(), file.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       folder.c_str(), &si, &pi);
    }
    if (!started) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace plat
