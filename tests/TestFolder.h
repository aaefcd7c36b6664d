#pragma once
#include <string>

#include "platform/Handles.h"

// A fresh folder under the temporary folder, removed with everything in it
// when the test ends. path() ends in "\".
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path); // "<missing>" when there is no such file
bool PathExists(const std::string& path);
void RemoveTree(const std::string& folder);
// Runs a command line and waits for it; returns the exit code.
unsigned long RunAndWait(const std::string& commandLine, const std::string& workingFolder = "");
// Opens a file the way a running program or an exclusive reader holds it:
// no sharing at all.
plat::FileHandle HoldExclusively(const std::string& path);
