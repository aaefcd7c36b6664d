#include "FolderText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::string WithoutQuotes(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

namespace {

bool IsDeviceName(const std::string& name) {
    // The device names count with any extension too ("NUL.txt").
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == d) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

bool IsUsableName(const std::string& name) {
    if (name.empty() || name.back() == ' ' || name.back() == '.') return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/|?*\\", c)) return false;
    return !IsDeviceName(name);
}

bool HasNameWindowsWouldCut(const std::string& given) {
    // Blanks at the very end are no part of a name: a paste often brings one.
    std::string text = given;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("\\/", at);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(at, end - at);
        if (!name.empty() && name != "." && name != ".." && (name.back() == '.' || name.back() == ' ')) return true;
        at = end + 1;
    }
    return false;
}

bool IsUsableFolderPath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    size_t at; // where the names below the root begin
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        if (p.size() == 2) return true; // the drive's root
        if (p[2] != '\\') return false; // "C:name" is relative to drive C's current folder
        at = 3;
    } else if (p.rfind("\\\\", 0) == 0) {
        // \\server\share, both usable names
        const size_t server = p.find('\\', 2);
        if (server == std::string::npos || !IsUsableName(p.substr(2, server - 2))) return false;
        const size_t share = p.find('\\', server + 1);
        if (!IsUsableName(p.substr(server + 1, share == std::string::npos ? std::string::npos : share - server - 1)))
            return false;
        if (share == std::string::npos) return true;
        at = share + 1;
    } else {
        return false;
    }
    while (at <= p.size()) {
        const size_t end = p.find('\\', at);
        const std::string name = p.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!IsUsableName(name)) return false;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return true;
}

bool IsDriveRoot(const std::string& folder) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    if (dir.size() <= 2) return true;
    if (dir.rfind("\\\\", 0) == 0) return std::count(dir.begin() + 2, dir.end(), '\\') <= 1;
    return false;
}
