#pragma once
#include <string>

#include "../platform/TextFile.h"

// The log an admin asks for with --log, kept across runs: each run is
// appended, opened by a line naming setup's version and its command line
// and closed by its exit code, so an agent's retry never erases the run
// before it. The file is written whole and renamed into place, as every
// file of ours; raises when it cannot be written.
void AppendRunToLog(const std::string& file, const plat::StringList& runLines, const std::string& commandLine,
                    int exitCode, const std::string& timeSeparator);
