#pragma once
#include <string>
#include <vector>

namespace plat {

using StringList = std::vector<std::string>;

// Saves the lines as ANSI text, each ended by CR LF, replacing any file.
// Raises "Cannot create file <path>" when the file cannot be created.
void SaveLinesToFile(const StringList& lines, const std::string& path);
// Reads a text file into lines split at CR LF (or LF); a final line break
// does not add an empty line. For tests and tools.
StringList LoadLinesFromFile(const std::string& path);
// Splits text into lines the way a text view holds them.
StringList SplitLines(const std::string& text);

// Writes one line to standard output; raises "I/O error 103" when the
// process has no usable standard output.
void WriteStdOutLine(const std::string& line);

} // namespace plat
