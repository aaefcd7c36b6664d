#pragma once
#include <string>
#include <vector>

#include "Text.h"

namespace plat {

using StringList = std::vector<std::string>;

enum class CodePage { Ansi, Console };

// Saves the lines, each ended by CR LF, replacing any file. The text is
// written to a temporary file beside it and renamed over it, so a failed save
// leaves the previous file whole. With CodePage::Console the ANSI lines are
// converted to the code page cmd reads batch files in (the OEM code page).
// Raises "Cannot create file <path>" when the file cannot be saved.
// temporary: the temporary name to write (a free one when empty).
void SaveLinesToFile(const StringList& lines, const std::string& path, CodePage codePage = CodePage::Ansi,
                     const std::string& temporary = "");
// The same for text as it is.
void SaveTextToFile(const std::string& text, const std::string& path, const std::string& temporary = "");
// Appends the lines, each ended by CR LF, to a file (made when missing),
// after a line break when its last line has none. Raises "Cannot write file
// <path>" when it cannot be written.
void AppendLinesToFile(const StringList& lines, const std::string& path);
// UTF-8 text in the ANSI code page; a path whose characters ANSI lacks in
// its short (8.3) form, as AnsiPath gives it.
std::string AnsiFromUtf8(const std::string& utf8);
// Reads a text file into lines, split as SplitLines splits them. With CodePage::Console the file is read as a
// batch file written by SaveLinesToFile. Raises "Cannot open file <path>".
StringList LoadLinesFromFile(const std::string& path, CodePage codePage = CodePage::Ansi);
// Splits text into lines ended by CR LF, LF or CR alone, as Notepad and a
// text view read them; a final line break does not add an empty line.
// lastEnded, when asked for: whether the last line had its break.
StringList SplitLines(const std::string& text, bool* lastEnded = nullptr);
// A text file's bytes as UTF-8 text: without the byte order mark Notepad
// puts before UTF-8, and converted from "Unicode" (UTF-16 with its mark, in
// either byte order).
std::string TextAsUtf8(std::string bytes);

// Writes one line to standard output; raises "I/O error 103" when the
// process has no usable standard output.
void WriteStdOutLine(const std::string& line);
// Writes one line to standard output or standard error when the process has
// one; failures are ignored.
void TryWriteStdOutLine(const std::string& line);
void WriteStdErrLine(const std::string& line);

} // namespace plat
