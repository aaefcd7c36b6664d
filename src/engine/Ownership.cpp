#include "Ownership.h"

#include "../platform/FileSystem.h"
#include "../platform/TextFile.h"
#include "ScriptLines.h"
#include "OrvString.h"

#include <algorithm>

namespace {

// The list must be sorted in plain string order and hold keys made the same way as key (Lower or
// RecordKey), or the search misses entries.
bool Contains(const std::vector<std::string>& sorted, const std::string& key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

} // namespace

bool IsRecordedShortcut(const std::string& link, const std::string& recordedTarget) {
    if (recordedTarget.empty() || !plat::FileExists(link)) return false;
    const std::string current = plat::ReadShellLinkTarget(link);
    return !current.empty() && plat::SamePlace(current, recordedTarget);
}

bool MayReplaceShortcut(const InstallRecord& record, const std::string& link, const std::string& current,
                        std::string& takenFrom) {
    takenFrom.clear();
    if (current.empty()) return false; // no shortcut, or none whose target can be read
    // Listed, and still leading where it was made to lead.
    if (const RecordItem* mine = record.Find(RecordItem::Kind::Link, link)) return plat::SamePlace(current, mine->target);
    // Made for another install, the one its target lies in: moving, this
    // install takes it over. Never from the install this folder is a copy
    // of: that one keeps all it has.
    const std::string other = plat::ParentFolder(current);
    if (other.empty() || plat::SamePlace(other, record.Folder())) return false;
    if (record.OriginalStands() && plat::SamePlace(other, record.CopiedFrom())) return false;
    const InstallRecord theirs(other, record.Bounds());
    const RecordItem* item = theirs.Find(RecordItem::Kind::Link, link);
    // A damaged record is left for its own install to rebuild: rewritten
    // by a take-over, it would lose what it holds past the damage.
    if (!theirs.Found() || !theirs.Damage().empty() || !item || !plat::SamePlace(item->target, current)) return false;
    takenFrom = other;
    return true;
}

void TakeOverShortcut(const InstallRecord& record, const std::string& link, const std::string& from,
                      const std::string& scriptName) {
    InstallRecord theirs(from, record.Bounds());
    theirs.Remove(RecordItem::Kind::Link, link);
    const std::string script = AddTrailingSlash(from) + scriptName;
    const auto line = UninstallDelLine(link), plain = UninstallPlainDelLine(link); // a script of an earlier version
    if (line && plain && plat::FileExists(script)) {
        plat::StringList lines = plat::LoadLinesFromFile(script, plat::CodePage::Console);
        lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const std::string& l) { return l == *line || l == *plain; }),
                    lines.end());
        plat::SaveLinesToFile(lines, script, plat::CodePage::Console);
    }
}

bool RecordsFolder(const std::vector<RecordItem>& items, const std::string& folder) {
    const std::string f = AddTrailingSlash(folder);
    return std::any_of(items.begin(), items.end(), [&](const RecordItem& e) {
        return e.kind == RecordItem::Kind::Folder && SamePath(AddTrailingSlash(e.path), f);
    });
}

std::vector<std::string> ParentsInstallsMade(const std::string& folder, const std::vector<RecordItem>& earlier,
                                             const std::function<bool(const std::string&)>& known) {
    std::vector<std::string> parents;
    // Climbs from the folder's parent, the folder itself not included. For C:\A\B\C, with C:\A\B
    // missing and C:\A present but unrecorded, the first turn adds C:\A\B and the second stops at
    // C:\A.
    for (std::string parent = plat::ParentFolder(folder);
         !parent.empty() && !plat::ParentFolder(parent).empty(); // not a drive's root
         parent = plat::ParentFolder(parent)) {
        if (plat::FolderExists(parent) && !RecordsFolder(earlier, parent)) break;
        if (known(parent)) break;
        parents.push_back(parent);
    }
    return parents;
}

std::vector<std::string> ShortcutsToRemove(const std::vector<RecordItem>& earlier,
                                           const std::vector<std::string>& madeNow) {
    std::vector<std::string> remove;
    auto among = [](const std::vector<std::string>& list, const std::string& link) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& p) { return SamePath(p, link); });
    };
    for (const auto& e : earlier) {
        // The check against remove keeps a link recorded by several runs from being listed twice.
        if (e.kind != RecordItem::Kind::Link || among(madeNow, e.path) || among(remove, e.path)) continue;
        // Only while it still is the shortcut made: one put in its place
        // since, or a plain file of its name, is someone else's.
        if (IsRecordedShortcut(e.path, e.target)) remove.push_back(e.path);
    }
    return remove;
}

EarlierItems ItemsLeftByEarlierRuns(const std::vector<RecordItem>& earlier,
                                    const std::function<bool(const RecordItem&)>& namedNow,
                                    const std::function<bool(const std::string&)>& mayRemoveFolder,
                                    const std::function<void()>& onWait) {
    EarlierItems left;
    const std::vector<bool> last = LastOfEach(earlier);
    for (size_t n = 0; n < earlier.size(); ++n) {
        if (onWait && n % 256 == 255) onWait();
        const RecordItem& i = earlier[n];
        if (!last[n] || i.kind == RecordItem::Kind::Choice || namedNow(i)) continue;
        switch (i.kind) {
        case RecordItem::Kind::Entry:
            left.entryRoots.push_back(i.path);
            break;
        case RecordItem::Kind::Folder:
            if (plat::FolderExists(i.path) && mayRemoveFolder(i.path)) left.folders.push_back(AddTrailingSlash(i.path));
            break;
        case RecordItem::Kind::Link:
            if (IsRecordedShortcut(i.path, i.target)) left.files.push_back(i.path);
            break;
        case RecordItem::Kind::File: {
            const DWORD attr = GetFileAttributesA(i.path.c_str());
            if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) left.files.push_back(i.path);
            break;
        }
        case RecordItem::Kind::Choice:
            break;
        }
    }
    SortDeepestFirst(left.folders);
    return left;
}

void SortDeepestFirst(std::vector<std::string>& folders) {
    // A folder's path is longer than its parent's: the longest go first.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::vector<std::string> Leftovers(const InstallRecord& record, const std::string& stagingFolder,
                                   const std::vector<std::string>& plannedFolders,
                                   const std::vector<std::string>& plannedFiles, const std::function<void()>& onWait) {
    const std::string& inst = record.Folder();
    std::vector<std::string> files, planned;
    for (const auto& i : record.Items())
        if (i.kind == RecordItem::Kind::File) files.push_back(Lower(i.path));
    // Without a record of the staging folder its content is not looked at, whatever the names in
    // it.
    const bool stagingOurs = RecordsFolder(record.Items(), inst + stagingFolder);
    for (const auto& f : plannedFiles) planned.push_back(Lower(f));
    std::sort(files.begin(), files.end());
    std::sort(planned.begin(), planned.end());
    auto recorded = [&](const std::string& path) { return Contains(files, Lower(path)); };
    auto isPlanned = [&](const std::string& name) { return Contains(planned, Lower(name)); };

    std::vector<std::string> left;
    if (stagingOurs)
        for (const auto& e : plat::EnumerateFolder(inst + stagingFolder + "*.~tv"))
            if (!e.IsFolder()) left.push_back(stagingFolder + e.name);
    // One look per folder of the plan.
    for (const auto& folder : plannedFolders) {
        for (const auto& e : plat::EnumerateFolder(inst + folder + "*.~tv")) {
            if (e.IsFolder()) continue;
            const std::string name = folder + e.name;
            // The suffix is 4 characters long, so data\a.tvd.~tv gives data\a.tvd.
            const std::string base = name.substr(0, name.size() - 4); // NAME of NAME.~tv
            // Either the copy itself is recorded, or its base file is both recorded and planned;
            // the base being recorded alone is not enough.
            const bool ours = recorded(inst + name) || (recorded(inst + base) && isPlanned(base));
            // A name that the plan itself contains is a file of this run, not a leftover.
            if (ours && !isPlanned(name)) left.push_back(name);
        }
        if (onWait) onWait();
    }
    return left;
}

// A Choice item carries the choice's name in its path field; a single Entry item is enough to
// count the install as registered. With no items both stay false.
KeptChoices ChoicesOf(const std::vector<RecordItem>& items) {
    KeptChoices kept;
    for (const auto& i : items) {
        if (i.kind == RecordItem::Kind::Choice && i.path == "all-users") kept.allUsers = true;
        if (i.kind == RecordItem::Kind::Entry) kept.registered = true;
    }
    return kept;
}

std::vector<RecordItem> ProvenItems(const InstallRecord& record, const std::vector<std::string>& groups,
                                    const std::vector<std::string>& plannedFiles) {
    const std::string& inst = record.Folder();
    std::vector<RecordItem> proven;
    // Adds the links proven in one folder, then the folder itself if it is a group that held at
    // least one, so a group follows its links in the result.
    auto look = [&](const std::string& folder, bool group) {
        bool any = false;
        for (const auto& s : record.Bounds().shortcuts) {
            const std::string link = AddTrailingSlash(folder) + s.name;
            // The target must be the one paired with this name: a link named like one shortcut but
            // leading to another's file is not taken.
            if (IsRecordedShortcut(link, inst + s.target)) {
                proven.push_back({RecordItem::Kind::Link, link, inst + s.target});
                any = true;
            }
        }
        if (any && group) proven.push_back({RecordItem::Kind::Folder, AddTrailingSlash(folder), ""});
    };
    for (const auto& f : record.Bounds().shortcutFolders) look(f, false);
    // Seeded with the bounds' folders, so a group that is one of them is neither searched twice
    // nor recorded as a folder setup made.
    std::vector<std::string> seen;
    for (const auto& f : record.Bounds().shortcutFolders) seen.push_back(AddTrailingSlash(f));
    for (const auto& g : groups) {
        if (g.empty() || std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SamePath(s, g); }))
            continue;
        seen.push_back(g);
        look(g, true);
    }
    for (const auto& f : plannedFiles) {
        // Presence is the whole proof for a planned file; its content is not compared.
        const DWORD attr = GetFileAttributesA((inst + f).c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY))
            proven.push_back({RecordItem::Kind::File, inst + f, ""});
    }
    return proven;
}
