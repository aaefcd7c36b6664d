#include <windows.h>

#include "../platform/Application.h"
#include "InstallerF.h"

namespace {

// Load DLLs from the system folder only: a setup program is often started
// from a downloads folder, where a planted DLL must not be picked up.
void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    plat::Application app;
    std::vector<std::string> args(__argv, __argv + __argc);
    TFSetup form(args);
    app.Run(form);
    return 0;
}
