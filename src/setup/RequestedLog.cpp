#include "RequestedLog.h"

#include "../platform/FileSystem.h"
#include "InstallRun.h"
#include "ProductVersion.h"

void AppendRunToLog(const std::string& file, const plat::StringList& runLines, const std::string& commandLine,
                    int exitCode, const std::string& timeSeparator) {
    plat::StringList lines;
    lines.push_back(LogLine("Tempovar setup " + std::string(kProductVersion) + ", command line: " + commandLine, timeSeparator));
    lines.insert(lines.end(), runLines.begin(), runLines.end());
    lines.push_back(LogLine("Exit code: " + std::to_string(exitCode), timeSeparator));
    plat::AppendLinesToFile(lines, file);
}
