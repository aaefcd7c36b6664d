#pragma once
#include <string>

// Path text rules shared by the whole installer.

// Path with a final "\"; an empty path stays empty, so an empty folder field
// never turns into the root of the current drive.
std::string AddTrailingSlash(const std::string& path);
bool HasText(const std::string& text);
