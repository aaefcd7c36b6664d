#include "RequestedLog.h"

#include "../platform/FileSystem.h"
#include "InstallRun.h"
#include "ProductVersion.h"

void AppendRunToLog(const std::string& file, const plat::StringList& runLines, const std::string& commandLine,
                    int exitCode, const std::string& timeSeparator) {
    plat::StringList lines;
    const std::string opening = "Tempovar setup " + std::string(kProductVersion) + ", command line: " + commandLine;
    // Stamped when the run began, as its first line is: the entry reads in
    // the order things happened.
    const size_t stamp = runLines.empty() ? std::string::npos : runLines.front().find(":  ");
    lines.push_back(stamp == std::string::npos ? LogLine(opening, timeSeparator)
                                               : runLines.front().substr(0, stamp + 3) + opening);
    lines.insert(lines.end(), runLines.begin(), runLines.end());
    lines.push_back(LogLine("Exit code: " + std::to_string(exitCode), timeSeparator));
    plat::AppendLinesToFile(lines, file);
}
