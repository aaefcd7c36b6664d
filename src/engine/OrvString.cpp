#include "OrvString.h"

std::string AddTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

bool HasText(const std::string& text) { return !text.empty(); }
