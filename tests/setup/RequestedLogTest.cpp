// The log an admin asks for: entries appended run after run, each in the
// order its lines happened.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "platform/TextFile.h"
#include "setup/ProductVersion.h"
#include "setup/RequestedLog.h"

TEST(RequestedLog, EachRunIsAppendedAndOpensWithTheTimeItBegan) {
    TestFolder t;
    const std::string log = t / "logs\\setup.log";
    CreateDirectoryA((t / "logs").c_str(), nullptr);
    AppendRunToLog(log, {"20261216-09:00:01:  Starting Install", "20261216-09:00:09:  Finished Install"},
                   "setup.exe --silent", 0, ":");
    AppendRunToLog(log, {}, "setup.exe --bogus", 1639, ":");
    const plat::StringList lines = plat::LoadLinesFromFile(log);
    const std::string opening = std::string("Tempovar setup ") + kProductVersion + ", command line: setup.exe";
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("20261216-09:00:01:  " + opening + " --silent", lines[0]);
    EXPECT_EQ("20261216-09:00:09:  Finished Install", lines[2]);
    EXPECT_NE(std::string::npos, lines[3].find(":  Exit code: 0")) << lines[3];
    // A run with no lines of its own is stamped when it is written.
    EXPECT_NE(std::string::npos, lines[4].find(":  " + opening + " --bogus")) << lines[4];
    EXPECT_NE(std::string::npos, lines[5].find(":  Exit code: 1639")) << lines[5];
}
