/*
 * Judges folder texts by their characters alone, without looking at the disk. IsUsableFolderPath
 * finds the root with RootLength and hands the names to AreUsableNames, which cuts them at each
 * "\" and puts each piece to IsUsableName. No state is shared, so calls may come in any order.
 */
#include "FolderText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::string WithoutQuotes(const std::string& text) {
    // The size check keeps a lone quote from counting as both ends of a pair.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

namespace {

bool IsDeviceName(const std::string& name) {
    // The device names count with any extension too ("NUL.txt").
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Without the cast a char above 0x7F could be negative, which toupper does not accept.
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == d) return true;
    // Exactly four characters, so COM1 is refused while COM0 and COM10 pass as ordinary names.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

bool IsUsableName(const std::string& name, DeviceNames devices) {
    if (name.empty() || name.back() == ' ' || name.back() == '.') return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/|?*\\", c)) return false;
    return devices == DeviceNames::Allowed || !IsDeviceName(name);
}

bool AreUsableNames(const std::string& relative, DeviceNames devices) {
    // A folder's "\" ends its last name; an empty path has none to be wrong.
    std::string r = relative;
    if (!r.empty() && r.back() == '\\') {
        r.pop_back();
        if (r.empty()) return false;
    }
    size_t at = 0;
    while (at < r.size()) {
        const size_t end = r.find('\\', at);
        if (!IsUsableName(r.substr(at, end == std::string::npos ? std::string::npos : end - at), devices)) return false;
        if (end == std::string::npos) break;
        at = end + 1;
        if (at == r.size()) return false; // "a\\" left an empty name
    }
    return true;
}

size_t RootLength(const std::string& path) {
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\')
        return 3;
    // "\\srv\pub\x" gives 10, just past the "\" at 9. Without that closing "\" the result is 0, so
    // callers holding a bare share must add one.
    if (path.rfind("\\\\", 0) == 0) {
        const size_t server = path.find('\\', 2);
        if (server == std::string::npos || server == 2) return 0;
        const size_t share = path.find('\\', server + 1);
        if (share == std::string::npos || share == server + 1) return 0;
        return share + 1;
    }
    return 0;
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
        // Empty pieces are skipped, so a share's leading "\\" or a doubled separator does not
        // count; "a.\b" does.
        if (!name.empty() && name != "." && name != ".." && (name.back() == '.' || name.back() == ' ')) return true;
        at = end + 1;
    }
    return false;
}

bool IsUsableFolderPath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    // "C:name" is relative to drive C's current folder: no root.
    const size_t root = RootLength(p + "\\");
    if (root == 0) return false;
    // A share's server and share are usable names too.
    const size_t names = p.rfind("\\\\", 0) == 0 ? 2 : root;
    // For "C:" names is 3 but p has 2 characters: substr would throw, and a bare drive has no
    // names to check.
    return names >= p.size() || AreUsableNames(p.substr(names));
}

bool IsDriveRoot(const std::string& folder) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    // An empty text counts as a root too.
    if (dir.size() <= 2) return true;
    // Past the leading pair, "\\srv\pub" has one "\" and is a root; "\\srv\pub\x" has two and is
    // not.
    if (dir.rfind("\\\\", 0) == 0) return std::count(dir.begin() + 2, dir.end(), '\\') <= 1;
    return false;
}
