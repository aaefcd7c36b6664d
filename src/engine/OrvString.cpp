#include "OrvString.h"

#include <windows.h>

std::string AddTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

bool HasText(const std::string& text) { return !text.empty(); }

// The length test runs first, so both buffers hold the prefix.size() bytes that are compared.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(), static_cast<int>(prefix.size()),
                          prefix.data(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

bool SamePath(const std::string& a, const std::string& b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

std::string Lower(std::string text) {
    if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}
