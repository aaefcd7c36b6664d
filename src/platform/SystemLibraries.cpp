#include "SystemLibraries.h"

#include <winver.h>
#include <wtsapi32.h>

#include <atomic>
#include <string>

namespace plat::sys {

namespace {

// The one table: each DLL by name, loaded once, when first needed; the
// ones from Kernel32 on every process has loaded already.
enum Dll { ComCtl32, UxTheme, OleAcc, RstrtMgr, WtsApi32, Version, Kernel32, User32, Ntdll, DllCount };
const wchar_t* const kDllNames[DllCount] = {L"comctl32.dll", L"uxtheme.dll",  L"oleacc.dll",
                                            L"rstrtmgr.dll", L"wtsapi32.dll", L"version.dll",
                                            L"kernel32.dll", L"user32.dll",   L"ntdll.dll"};

HMODULE LoadFromSystemFolder(const wchar_t* name) {
    // The system folder alone. Windows 7 without its update KB2533623 has no
    // such flag: the DLL is then named by its full path there, and its own
    // imports are looked for beside it.
    if (HMODULE m = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return m;
    if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, n) + L"\\" + name;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE Library(Dll dll) {
    // Loaded once and kept until the process ends, as an import would be
    // (two threads at once load it twice: the same module, counted twice).
    static std::atomic<HMODULE> loaded[DllCount];
    static std::atomic<bool> tried[DllCount];
    if (!tried[dll]) {
        // Common Controls 6 imports uxtheme, which the loader would look for
        // in the program's folder first (Wine's does): loaded from the system
        // folder before it, it is the module found already loaded.
        if (dll == ComCtl32) Library(UxTheme);
        loaded[dll] = dll >= Kernel32 ? GetModuleHandleW(kDllNames[dll]) : LoadFromSystemFolder(kDllNames[dll]);
        tried[dll] = true;
    }
    return loaded[dll];
}

template <typename F> F Find(Dll dll, const char* name) {
    const HMODULE m = Library(dll);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// Calls the function of that name with the arguments, or gives the fallback.
// Looked up at each call: a look-up in a loaded DLL costs next to nothing,
// and no guarded static is kept per function.
#define SYS_CALL(dll, name, fallback, ...) SYS_CALL_AS(dll, decltype(&::name), name, fallback, __VA_ARGS__)
// The same for a function the headers of Windows 7 do not declare.
#define SYS_CALL_AS(dll, type, name, fallback, ...)                          \
    const auto fn = Find<type>(dll, #name);                                  \
    return fn ? fn(__VA_ARGS__) : (fallback)

} // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) { SYS_CALL(ComCtl32, InitCommonControlsEx, FALSE, icc); }
BOOL SetWindowSubclass(HWND w, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
    SYS_CALL(ComCtl32, SetWindowSubclass, FALSE, w, proc, id, data);
}
BOOL RemoveWindowSubclass(HWND w, SUBCLASSPROC proc, UINT_PTR id) {
    SYS_CALL(ComCtl32, RemoveWindowSubclass, FALSE, w, proc, id);
}
LRESULT DefSubclassProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Only ever called from a subclass, which exists only where comctl32 does.
    SYS_CALL(ComCtl32, DefSubclassProc, DefWindowProcW(w, msg, wp, lp), w, msg, wp, lp);
}

HTHEME OpenThemeData(HWND w, LPCWSTR classes) { SYS_CALL(UxTheme, OpenThemeData, nullptr, w, classes); }
HRESULT CloseThemeData(HTHEME theme) { SYS_CALL(UxTheme, CloseThemeData, E_NOTIMPL, theme); }
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
    SYS_CALL(UxTheme, DrawThemeBackground, E_NOTIMPL, theme, dc, part, state, rect, clip);
}
HRESULT DrawThemeParentBackground(HWND w, HDC dc, const RECT* rect) {
    // Declared with a RECT* it only reads.
    SYS_CALL(UxTheme, DrawThemeParentBackground, E_NOTIMPL, w, dc, const_cast<RECT*>(rect));
}
HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* color) {
    SYS_CALL(UxTheme, GetThemeColor, E_NOTIMPL, theme, part, state, property, color);
}
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state) {
    SYS_CALL(UxTheme, IsThemeBackgroundPartiallyTransparent, FALSE, theme, part, state);
}

HRESULT CreateStdAccessibleObject(HWND w, LONG object, REFIID iid, void** out) {
    SYS_CALL(OleAcc, CreateStdAccessibleObject, E_NOTIMPL, w, object, iid, out);
}
LRESULT LresultFromObject(REFIID iid, WPARAM wp, LPUNKNOWN object) {
    SYS_CALL(OleAcc, LresultFromObject, E_NOTIMPL, iid, wp, object);
}

DWORD RmStartSession(DWORD* session, DWORD flags, WCHAR* key) {
    SYS_CALL(RstrtMgr, RmStartSession, ERROR_PROC_NOT_FOUND, session, flags, key);
}
DWORD RmRegisterResources(DWORD session, UINT files, LPCWSTR* names, UINT processes, RM_UNIQUE_PROCESS* list,
                          UINT services, LPCWSTR* serviceNames) {
    SYS_CALL(RstrtMgr, RmRegisterResources, ERROR_PROC_NOT_FOUND, session, files, names, processes, list, services,
             serviceNames);
}
DWORD RmShutdown(DWORD session, ULONG flags, RM_WRITE_STATUS_CALLBACK status) {
    SYS_CALL(RstrtMgr, RmShutdown, ERROR_PROC_NOT_FOUND, session, flags, status);
}
DWORD RmGetList(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* info, DWORD* reasons) {
    SYS_CALL(RstrtMgr, RmGetList, ERROR_PROC_NOT_FOUND, session, needed, count, info, reasons);
}
DWORD RmEndSession(DWORD session) { SYS_CALL(RstrtMgr, RmEndSession, ERROR_PROC_NOT_FOUND, session); }

BOOL WTSQueryUserToken(ULONG session, PHANDLE token) {
    SYS_CALL(WtsApi32, WTSQueryUserToken, FALSE, session, token);
}

DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle) {
    SYS_CALL(Version, GetFileVersionInfoSizeW, 0, file, handle);
}
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, void* data) {
    SYS_CALL(Version, GetFileVersionInfoW, FALSE, file, handle, size, data);
}
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** value, UINT* length) {
    SYS_CALL(Version, VerQueryValueW, FALSE, block, subBlock, value, length);
}

BOOL SetDefaultDllDirectories(DWORD flags) {
    SYS_CALL_AS(Kernel32, BOOL(WINAPI*)(DWORD), SetDefaultDllDirectories, FALSE, flags);
}

UINT GetDpiForWindow(HWND w) { SYS_CALL_AS(User32, UINT(WINAPI*)(HWND), GetDpiForWindow, 0, w); }
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
    SYS_CALL_AS(User32, BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT), AdjustWindowRectExForDpi, FALSE, rect, style,
                menu, exStyle, dpi);
}
std::optional<int> GetSystemMetricsForDpi(int index, UINT dpi) {
    const auto fn = Find<int(WINAPI*)(int, UINT)>(User32, "GetSystemMetricsForDpi");
    if (!fn) return std::nullopt;
    return fn(index, dpi);
}

LONG NtQueryInformationProcess(HANDLE process, int what, void* info, ULONG length, ULONG* returned) {
    SYS_CALL_AS(Ntdll, LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*), NtQueryInformationProcess,
                static_cast<LONG>(0xC0000002L) /* STATUS_NOT_IMPLEMENTED */, process, what, info, length, returned);
}

} // namespace plat::sys
