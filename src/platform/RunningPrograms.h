#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace plat {

// A program that runs from a file an install would replace.
struct RunningProgram {
    DWORD processId = 0;
    DWORD sessionId = 0; // the Windows session (the user's logon) it runs in
    std::string file;    // its program file, as the caller named it
    // How it was started, read from the process while it ran; empty when it
    // could not be read (it is then started with no arguments in its file's
    // folder).
    std::wstring commandLine;
    std::wstring folder;
    // The product its file named while it ran (its version resource), empty
    // for none.
    std::wstring product;
    // Whether ClosePrograms reached it: a window of it was asked to close,
    // or the Restart Manager stopped it. One that ended without being asked
    // (it was ending anyway, or it is no program of ours that a request
    // could reach) was not closed by the install and is not started again.
    bool asked = false;
};

// The programs running from any of files (full paths; compared as Windows
// compares names), in every session this process may look into.
std::vector<RunningProgram> ProgramsRunningFrom(const std::vector<std::string>& files);

// Asks the programs to close as a user or a log-off would, and waits up to
// waitMs for them to end: the Restart Manager first (it reaches the users'
// sessions from a deployment tool's), then WM_CLOSE to their windows in this
// session. True when every one has ended; nothing is ever killed.
// onWait is called meanwhile, every 50 ms.
bool ClosePrograms(std::vector<RunningProgram>& programs, const std::vector<std::string>& files, DWORD waitMs,
                   const std::function<void()>& onWait);

// Whether the program's process still runs.
bool StillRunning(const RunningProgram& program);

// Starts a closed program again in its own session, with the command line
// and working folder it ran with: as this user in this session, else (a
// deployment tool running as the system) as the user logged on to that
// session. False when it could not start.
bool StartProgramAgain(const RunningProgram& program);

} // namespace plat
