/*
 * Supplies the product's version text and compares two such texts by splitting them into numbers
 * and finding the first part that differs.
 */
#include "ProductVersion.h"

#include <vector>

#include "Version.h"

const char* const kProductVersion = TEMPOVAR_VERSION;

namespace {

// "6.1.0" as its numbers; none for anything else (a planted "6.1 beta" is no
// version to compare with).
std::optional<std::vector<unsigned long>> VersionParts(const std::string& text) {
    std::vector<unsigned long> parts;
    size_t at = 0;
    while (parts.size() < 4) {
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // An empty part, as in "6..1", is refused; nine digits at most keep stoul within a 32-bit
        // unsigned long.
        if (end == at || end - at > 9) return std::nullopt;
        parts.push_back(std::stoul(text.substr(at, end - at)));
        if (end == text.size()) return parts;
        if (text[end] != '.') return std::nullopt;
        at = end + 1;
    }
    // Reached when a dot follows the fourth part, as in "6.1.0.0.1".
    return std::nullopt;
}

} // namespace

std::optional<int> CompareVersions(const std::string& a, const std::string& b) {
    auto pa = VersionParts(a), pb = VersionParts(b);
    if (!pa || !pb) return std::nullopt;
    // "6.1" becomes 6, 1, 0, 0 and so equals "6.1.0".
    pa->resize(4);
    pb->resize(4);
    for (size_t i = 0; i < 4; ++i)
        if ((*pa)[i] != (*pb)[i]) return (*pa)[i] < (*pb)[i] ? -1 : 1;
    return 0;
}
