#pragma once
#include <string>

// Text conversions between the code pages and UTF-16, and formatting: what
// the file and text units both use.

namespace plat {

// Text of the ANSI code page (or of codePage, a Windows code page number)
// in UTF-16, for the functions that take only wide strings.
std::wstring Widen(const std::string& text, unsigned codePage = 0 /* CP_ACP */);

// The ANSI text in another code page; false when a character has no exact
// equivalent there.
bool ToCodePage(const std::string& ansi, unsigned codePage, std::string& out);
// UTF-16 text in the ANSI code page exactly: false when a character has no
// exact equivalent there (no best-fit look-alike is taken: "\uFF02" is no
// quote, "\u03A9" no "O"); out then holds it with "?" for each such one.
bool NarrowExact(const std::wstring& wide, std::string& out);
// True when the ANSI text can be written exactly in the console code page.
bool FitsConsoleCodePage(const std::string& ansi);

// printf-style formatting for error texts.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace plat
