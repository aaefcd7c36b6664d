// A DLL planted beside a program under the name of a Windows DLL: when it
// is loaded, it leaves a marker named after its own file in the folder
// TV_PLANTED_MARKERS names, so a test sees that it ran.
#include <windows.h>

extern "C" __declspec(dllexport) int PlantedMarker() { return 42; }

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char folder[MAX_PATH], file[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("TV_PLANTED_MARKERS", folder, MAX_PATH);
    const DWORD m = GetModuleFileNameA(self, file, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || m == 0 || m >= MAX_PATH) return TRUE;
    const char* name = file;
    for (const char* p = file; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    char marker[2 * MAX_PATH];
    wsprintfA(marker, "%s\\%s.loaded", folder, name);
    HANDLE h = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return TRUE;
}
