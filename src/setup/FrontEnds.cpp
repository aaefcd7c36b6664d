/*
 * Turns parsed options and the installer's folders into a run's choices, and afterwards sends its
 * outcome to standard error and its lines to the requested log. KeepRequestedLog can change the
 * exit code through its reference. The code to return is therefore settled only after that call.
 */
#include "FrontEnds.h"

#include <windows.h>

#include "../engine/Installer.h"
#include "RequestedLog.h"

RunChoices ChoicesFrom(const CommandLineOptions& options, const TInstaller& installer) {
    RunChoices c;
    c.installFolder = installer.InstallPath;
    c.groupFolder = installer.ProgramGroup;
    // The switches are negative and the choices positive: --no-group sets noGroup, which makes
    // doProgramGroup false.
    c.doProgramGroup = !options.noGroup;
    c.doDesktop = !options.noDesktop;
    c.startWithWindows = !options.noStartup;
    c.allUsers = options.allUsers;
    c.registerEntry = options.registerEntry;
    c.logFile = options.logFile;
    c.closePrograms = options.closeApplications;
    c.allowDowngrade = options.allowDowngrade;
    c.requireManifest = options.requireManifest;
    c.notes = options.notes;
    return c;
}

void ReportUnattended(const RunResult& result, const plat::StringList& runLines, bool refusalTold) {
    if (!result.notice.empty()) plat::WriteStdErrLine(result.notice);
    if (refusalTold && !result.refusal.empty()) return;
    if (const std::string why = FailureReason(result, runLines); !why.empty()) plat::WriteStdErrLine(why);
}

bool KeepRequestedLog(const CommandLineOptions& options, const plat::StringList& runLines, int& exitCode,
                      const std::string& timeSeparator) {
    if (options.logFile.empty()) return true;
    if (exitCode == ExitCode::LogFailure || exitCode == ExitCode::BadCommandLine) return true;
    try {
        AppendRunToLog(options.logFile, runLines, GetCommandLineA(), exitCode, timeSeparator);
        return true;
    } catch (const std::exception& e) {
        plat::WriteStdErrLine(e.what());
        // Only a success is overwritten: a run that failed with 1603 still ends with 1603, so the
        // log's trouble does not hide the first failure.
        if (exitCode == ExitCode::Success) exitCode = ExitCode::LogFailure;
        return false;
    }
}
