#pragma once
#include <optional>
#include <string>

// The version this setup installs, Version.h's: the log, the record and the
// entry take it from here. Its own unit, so that a build of the tests can
// give another version to the same program.
extern const char* const kProductVersion;

// Compares two versions as "6.1.0" numbers, part by part (a missing part is
// 0): below 0 when a is older. None when either does not read as a version.
std::optional<int> CompareVersions(const std::string& a, const std::string& b);
