#pragma once
#include <string>

// Path text rules shared by the whole installer.

// Path with a final "\"; an empty path stays empty, so an empty folder field
// never turns into the root of the current drive.
std::string AddTrailingSlash(const std::string& path);
bool HasText(const std::string& text);
// Whether text begins with prefix, and whether two paths are the same,
// ignoring case as Windows file names do.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool SamePath(const std::string& a, const std::string& b);
// Text in lower case as Windows folds file names (the ANSI code page's
// letters too): a key for sorting and finding names.
std::string Lower(std::string text);
