#include "Product.h"

#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsPlannedName(const std::string& name) {
    auto is = [&](const char* n) { return SamePath(name, n); };
    return std::any_of(std::begin(kApplicationFiles), std::end(kApplicationFiles), is) ||
           std::any_of(std::begin(kToolFiles), std::end(kToolFiles), is) ||
           std::any_of(std::begin(kDocumentFiles), std::end(kDocumentFiles), is) ||
           std::any_of(std::begin(kRunFiles), std::end(kRunFiles), is) || is(kSettingsFile);
}

// The name a copy or a save is made under before it is renamed into place:
// ".NAME.~tv" or, near the length limit, ".XXXXXX.~tv" (a hash), either
// with ".N" before ".~tv" where that name was taken.
bool IsTemporaryOfPlannedName(const std::string& name) {
    const std::string ext = ".~tv";
    if (name.size() <= ext.size() + 1 || name[0] != '.' || !SamePath(name.substr(name.size() - ext.size()), ext)) return false;
    std::string base = name.substr(1, name.size() - 1 - ext.size());
    if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot + 1 < base.size() &&
                                                   base.find_first_not_of("0123456789", dot + 1) == std::string::npos)
        if (!IsPlannedName(base)) base.erase(dot);
    const bool hashed = base.size() == 6 && base.find_first_not_of("0123456789abcdef") == std::string::npos;
    return hashed || IsPlannedName(base);
}

} // namespace

bool IsProductPath(const std::string& relative) {
    if (relative.find('\\') == std::string::npos) return IsPlannedName(relative) || IsTemporaryOfPlannedName(relative);
    auto under = [&](const char* folder) { return StartsWithNoCase(relative, folder); };
    return std::any_of(std::begin(kReplacedFolders), std::end(kReplacedFolders), under) || under(kKeptFolder) ||
           under(kStagingFolder);
}

RecordBounds ProductRecordBounds() {
    RecordBounds b;
    b.madeInside = IsProductPath;
    b.shortcuts.assign(std::begin(kShortcuts), std::end(kShortcuts));
    // A folder this system does not have holds no shortcut of ours.
    auto add = [](std::vector<std::string>& to, std::string (*folder)(bool), bool allUsers) {
        try {
            if (const std::string f = folder(allUsers); !f.empty()) to.push_back(AddTrailingSlash(f));
        } catch (const std::exception&) {
        }
    };
    for (bool allUsers : {false, true}) {
        add(b.shortcutFolders, GetDesktopFolder, allUsers);
        add(b.shortcutFolders, GetStartupFolder, allUsers);
        add(b.groupRoots, GetStartMenuFolder, allUsers);
    }
    return b;
}
