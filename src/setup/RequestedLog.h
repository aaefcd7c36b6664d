#pragma once
#include <string>

#include "../platform/TextFile.h"

// The log an admin asks for with --log, kept across runs: each run is
// appended, opened by a line naming setup's version and its command line
// and closed by its exit code, so an agent's retry never erases the run
// before it. The run's lines are appended to the file as it is, with no
// temporary beside it: a write that is killed leaves nothing behind, at
// worst the last entry cut short. Raises when it cannot be written.
void AppendRunToLog(const std::string& file, const plat::StringList& runLines, const std::string& commandLine,
                    int exitCode, const std::string& timeSeparator);
