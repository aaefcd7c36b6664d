#include "Text.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace plat {

// The C run-time's own formatter (msvcrt.dll): the texts use %s, %d, %u, %lu
// and %x only, and the C99 one of the static library weighs 27 KB.
std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = _vscprintf(fmt, ap);
    va_end(ap);
    if (n < 0) return fmt;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    _vsnprintf(text.data(), text.size(), fmt, ap);
    va_end(ap);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::wstring Widen(const std::string& text, unsigned codePage) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
    return w;
}

bool NarrowExact(const std::wstring& wide, std::string& out) {
    out.clear();
    if (wide.empty()) return true;
    BOOL usedDefault = FALSE;
    const int len = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), len, nullptr, 0, "?", &usedDefault);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), len, out.data(), n, "?", &usedDefault);
    return !usedDefault;
}

bool ToCodePage(const std::string& ansi, UINT codePage, std::string& out) {
    out.clear();
    if (ansi.empty()) return true;
    std::wstring w = Widen(ansi);
    // UTF-8 holds every character, and its conversion takes neither the
    // no-best-fit flag nor the lost-character flag (both make it fail).
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* lost = utf8 ? nullptr : &usedDefault;
    int n = WideCharToMultiByte(codePage, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, lost);
    if (n <= 0 || usedDefault) return false;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(codePage, flags, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, lost);
    return !usedDefault;
}

// In the code page cmd reads batch files in, with no best-fit substitutes
// (they would name another file).
bool FitsConsoleCodePage(const std::string& ansi) {
    std::string ignored;
    return ToCodePage(ansi, GetOEMCP(), ignored);
}

} // namespace plat
