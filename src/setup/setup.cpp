#include <windows.h>

#include <exception>

#include "../ui/Application.h"
#include "../platform/SystemLibraries.h"
#include "../platform/TextFile.h"
#include "CommandLine.h"
#include "InstallRun.h"
#include "SetupMain.h"

namespace {

// Load DLLs from the system folder only: a setup program is often started
// from a downloads folder, where a planted DLL must not be picked up.
void RestrictDllSearch() {
    plat::sys::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}

} // namespace

// Nothing leaves through std::terminate (WinMain catches everything). The
// library's own handler for it would print the exception's demangled type,
// and brings a whole C++ demangler into the program for that: a quarter of
// its size. This one ends the process with the failure code instead.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    plat::WriteStdErrLine("setup: unexpected error");
    ExitProcess(ExitCode::Failure);
}
} // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    // Double quotes only group: "C:\Temp Dir\" is the folder it reads as.
    // Read as Unicode: Windows' own ANSI copy puts look-alikes for what its
    // code page lacks (a fullwidth quote becomes a quote).
    const WideCommandLine read = SplitWideCommandLine(GetCommandLineW());
    const CommandLineOptions options = ReadOptions(read.args);
    if (!read.unreadable.empty()) {
        const std::string why = UnreadableArgumentMessage(read.unreadable.front());
        if (options.mode != RunMode::Window || !MessageBoxA(nullptr, why.c_str(), "setup", MB_OK | MB_ICONERROR))
            plat::WriteStdErrLine("setup: " + why);
        return ExitCode::BadCommandLine;
    }
    // Nothing may leave through std::terminate: a failure ends with a
    // message and an exit code that says so.
    const bool silent = options.mode == RunMode::Silent;
    try {
        // A silent run makes no window at all, not even COM's hidden one: on a
        // machine without a display it would need a desktop that cannot exist.
        plat::Application app(silent);
        return RunSetup(app, options);
    } catch (const std::exception& e) {
        if (silent || !MessageBoxA(nullptr, e.what(), "setup", MB_OK | MB_ICONERROR)) plat::WriteStdErrLine(e.what());
    } catch (...) {
        plat::WriteStdErrLine("setup: unexpected error");
    }
    return ExitCode::Failure;
}
