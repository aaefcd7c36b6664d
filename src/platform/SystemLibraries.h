#pragma once
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <restartmanager.h>
#include <uxtheme.h>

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

} // namespace plat::sys
