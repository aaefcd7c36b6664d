#pragma once
#include <string>

#include "../platform/TextFile.h"
#include "CommandLine.h"
#include "InstallRun.h"
#include "RunChoices.h"

// What the window and the silent run do alike: the choices the command line
// makes, and what a run's end says and keeps.

class TInstaller;

// The run's choices as the command line and the start-up left them: the
// installer's folders, the boxes as the switches set them. The window then
// takes its fields and boxes as the user left them.
RunChoices ChoicesFrom(const CommandLineOptions& options, const TInstaller& installer);

// Unattended, a run's end on standard error: what went wrong without
// failing it, then the reason of any code but 0 (a refusal's only where it
// was not told already).
void ReportUnattended(const RunResult& result, const plat::StringList& runLines, bool refusalTold);

// The --log file at a run's end: not written where it cannot go or would
// replace a file of the install (the run was refused for that); one that
// cannot be written is said on standard error and turns a success into
// 1622. False only where it could not be written.
bool KeepRequestedLog(const CommandLineOptions& options, const plat::StringList& runLines, int& exitCode,
                      const std::string& timeSeparator);
