#pragma once
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <restartmanager.h>
#include <uxtheme.h>

#include <optional>

// The functions the program uses from Windows DLLs that are not among the
// KnownDLLs, the ones Windows always loads from its own folder. A DLL the
// program imported would be looked for in the program's folder first,
// before the program runs: a setup program is started from a downloads
// folder, where any file of that name would run with its rights. So these
// are loaded when first called, from the system folder only, and each has
// the fallback of a system without it: no theme (drawn unthemed), no
// Restart Manager, no accessibility server (the system's default proxies),
// no subclassing (the control as it is).
namespace plat::sys {

// comctl32: Common Controls 6, through the manifest's activation context.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
LRESULT DefSubclassProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

// uxtheme
HTHEME OpenThemeData(HWND window, LPCWSTR classes);
HRESULT CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);
HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* color);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);

// oleacc
HRESULT CreateStdAccessibleObject(HWND window, LONG object, REFIID iid, void** out);
LRESULT LresultFromObject(REFIID iid, WPARAM wp, LPUNKNOWN object);

// rstrtmgr
DWORD RmStartSession(DWORD* session, DWORD flags, WCHAR* key);
DWORD RmRegisterResources(DWORD session, UINT files, LPCWSTR* names, UINT processes, RM_UNIQUE_PROCESS* list,
                          UINT services, LPCWSTR* serviceNames);
DWORD RmShutdown(DWORD session, ULONG flags, RM_WRITE_STATUS_CALLBACK status);
DWORD RmGetList(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* info, DWORD* reasons);
DWORD RmEndSession(DWORD session);

// wtsapi32
BOOL WTSQueryUserToken(ULONG session, PHANDLE token);

// version: 0 / FALSE where missing.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, void* data);
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** value, UINT* length);

// And the functions of DLLs every process has loaded (kernel32, user32,
// ntdll) that older Windows lack, looked up in the same table so that the
// program still starts there:
// kernel32, Windows 8 (7 with KB2533623); FALSE where missing.
BOOL SetDefaultDllDirectories(DWORD flags);
// user32, Windows 10 1607: 0 / FALSE / none where missing.
UINT GetDpiForWindow(HWND window);
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
std::optional<int> GetSystemMetricsForDpi(int index, UINT dpi);
// ntdll: a status below 0 where missing.
LONG NtQueryInformationProcess(HANDLE process, int what, void* info, ULONG length, ULONG* returned);

} // namespace plat::sys
