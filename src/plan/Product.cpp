/*
 * Answers from the product's tables which paths, shortcuts and folders belong to it. IsProductPath
 * judges a path by name alone, without looking at the disk, and ProductRecordBounds passes it on
 * as the test for paths inside the install. PlannedLinks reads the same shortcut rows for the
 * places a run has chosen.
 */
#include "Product.h"

#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsPlannedName(const std::string& name) {
    auto is = [&](const char* n) { return SamePath(name, n); };
    return std::any_of(std::begin(kPlanFiles), std::end(kPlanFiles), [&](const PlanFile& f) { return is(f.name); }) ||
           std::any_of(std::begin(kRunFiles), std::end(kRunFiles), is);
}

// The name a copy or a save is made under before it is renamed into place:
// ".NAME.~tv" or, near the length limit, ".XXXXXX.~tv" (a hash), either
// with ".N" before ".~tv" where that name was taken.
bool IsTemporaryOfPlannedName(const std::string& name) {
    const std::string ext = ".~tv";
    if (name.size() <= ext.size() + 1 || name[0] != '.' || !SamePath(name.substr(name.size() - ext.size()), ext)) return false;
    std::string base = name.substr(1, name.size() - 1 - ext.size());
    // Takes off a numeric ending, so ".tvlib.dll.2.~tv" leads to "tvlib.dll". It stays when the
    // whole is itself a planned name. A base ending in a dot has no digits to take off and is left
    // alone.
    if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot + 1 < base.size() &&
                                                   base.find_first_not_of("0123456789", dot + 1) == std::string::npos)
        if (!IsPlannedName(base)) base.erase(dot);
    // Any six lower-case hex digits pass, as a hash cannot be traced back to its name here.
    const bool hashed = base.size() == 6 && base.find_first_not_of("0123456789abcdef") == std::string::npos;
    return hashed || IsPlannedName(base);
}

} // namespace

// A path without a separator has to match a name; a deeper one only has to begin with a product
// folder. The folder names end in "\", so "maps\a" does not pass for "map\".
bool IsProductPath(const std::string& relative) {
    if (relative.find('\\') == std::string::npos) return IsPlannedName(relative) || IsTemporaryOfPlannedName(relative);
    auto under = [&](const char* folder) { return StartsWithNoCase(relative, folder); };
    return std::any_of(std::begin(kPlanFolders), std::end(kPlanFolders), [&](const PlanFolder& f) { return under(f.name); }) ||
           under(kStagingFolder);
}

RecordBounds ProductRecordBounds() {
    RecordBounds b;
    b.madeInside = IsProductPath;
    // Each link name once, with the file it leads to.
    auto add = [&b](const PlanShortcut& s) {
        // "Tempovar.lnk" has three rows, one for each place, but gives one entry; the first row's
        // target counts.
        if (std::none_of(b.shortcuts.begin(), b.shortcuts.end(),
                         [&](const RecordBounds::Shortcut& k) { return SamePath(k.name, s.link); }))
            b.shortcuts.push_back({s.link, s.target});
    };
    for (const auto& s : kPlanShortcuts) add(s);
    add(kUninstallShortcut);
    // A folder this system does not have holds no shortcut of ours.
    auto folder = [](std::vector<std::string>& to, std::string (*shellFolder)(bool), bool allUsers) {
        try {
            if (const std::string f = shellFolder(allUsers); !f.empty()) to.push_back(AddTrailingSlash(f));
        } catch (const std::exception&) {
        }
    };
    // Both the user's own and the shared folders are taken, so the bounds do not depend on which
    // kind of install wrote the record.
    for (bool allUsers : {false, true}) {
        folder(b.shortcutFolders, GetDesktopFolder, allUsers);
        folder(b.shortcutFolders, GetStartupFolder, allUsers);
        folder(b.groupRoots, GetStartMenuFolder, allUsers);
    }
    return b;
}

TInstaller::OwnFiles ProductOwnFiles() {
    return {kScriptName, kLogName, kUninstallShortcut.link, kUninstallShortcut.description};
}

std::vector<std::string> PlannedLinks(const std::function<std::optional<std::string>(Place)>& folderOf) {
    std::vector<std::string> links;
    for (const Place place : {Place::Group, Place::Desktop, Place::Startup}) {
        const auto folder = folderOf(place);
        if (!folder) continue;
        auto add = [&](const PlanShortcut& s) {
            const std::string link = *folder + s.link;
            // Compares full paths, so "Tempovar.lnk" is listed for each place, but once only if
            // two places share a folder.
            if (s.place == place &&
                std::none_of(links.begin(), links.end(), [&](const std::string& l) { return SamePath(l, link); }))
                links.push_back(link);
        };
        for (const auto& s : kPlanShortcuts) add(s);
        add(kUninstallShortcut);
    }
    return links;
}
