#include "InstallRecord.h"

#include "../platform/FileSystem.h"
#include "../platform/Handles.h"
#include "../platform/PlatformError.h"
#include "../platform/TextFile.h"
#include "FolderText.h"
#include "OrvString.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

const char InstallRecord::kFileName[] = "install.rec";

namespace {

// Version 1 named every path in full and had no checks; it is still read,
// and rewritten in this form by the next change.
const char kHeader1[] = "Tempovar setup record 1";
const char kHeader[] = "Tempovar setup record 2";
// Items between two seals when a record is written whole.
constexpr size_t kItemsPerSeal = 256;
// A path inside the install folder starts with this: it belongs to the
// folder that holds the record, wherever that is.
const char kHere[] = ".\\";

char KindLetter(RecordItem::Kind k) {
    switch (k) {
    case RecordItem::Kind::File: return 'F';
    case RecordItem::Kind::Folder: return 'D';
    case RecordItem::Kind::Link: return 'L';
    case RecordItem::Kind::Entry: return 'E';
    case RecordItem::Kind::Choice: return 'C';
    }
    return '?';
}

std::string ToUtf8(const std::string& ansi) {
    std::string out;
    plat::ToCodePage(ansi, CP_UTF8, out);
    return out;
}

// The record's text; held: another program holds the file. A writer may
// have it open (a record is read as it stands); larger than any install's
// record, it is not read at all.
bool ReadRecordText(const std::string& path, std::string& text, bool& held) {
    constexpr size_t kMaxRecordBytes = 256u << 20;
    held = false;
    if (!plat::ReadFileBytes(path, kMaxRecordBytes, text, true)) {
        const DWORD err = GetLastError();
        held = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
        return false;
    }
    text = plat::TextAsUtf8(std::move(text));
    return true;
}

// "Tempovar setup record N", N above this setup's, and whatever a later
// format adds after a blank.
bool IsNewerHeader(const std::string& line) {
    static const char kWords[] = "Tempovar setup record ";
    if (line.rfind(kWords, 0) != 0) return false;
    const std::string rest = line.substr(sizeof kWords - 1);
    const size_t digits = rest.find_first_not_of("0123456789");
    const std::string number = rest.substr(0, digits);
    if (number.empty() || number.size() > 6 || number[0] == '0') return false;
    if (digits != std::string::npos && rest[digits] != ' ') return false;
    return std::stoul(number) > 2;
}

std::string Hex(unsigned long crc) { return plat::Format("%08lx", crc & 0xFFFFFFFFul); }

// Whether a folder holds a record of ours (a Tempovar install), whole or
// not; one that cannot be read counts.
bool HoldsRecord(const std::string& folder) {
    std::string text;
    bool held = false;
    if (!ReadRecordText(AddTrailingSlash(folder) + InstallRecord::kFileName, text, held)) return held;
    return text.rfind(kHeader, 0) == 0 || text.rfind(kHeader1, 0) == 0 ||
           IsNewerHeader(text.substr(0, text.find_first_of("\r\n")));
}

void WriteWhole(const std::string& file, const std::string& text) {
    plat::ClearReadOnly(file);
    plat::FileHandle f(
        CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD n = 0;
    if (!f || !WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n != text.size() ||
        !FlushFileBuffers(f.get())) {
        // A cut record would read as another program's file and block every
        // retry: none is left (there was no whole one to keep).
        if (f) {
            f.reset();
            DeleteFileA(file.c_str());
        }
        throw plat::PlatformError(plat::Format("Cannot write file %s", file.c_str()));
    }
}

void Append(const std::string& file, const std::string& text) {
    plat::FileHandle f(CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD n = 0;
    if (!f || !WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n != text.size())
        throw plat::PlatformError(plat::Format("Cannot write file %s", file.c_str()));
}

bool Same(const RecordItem& a, RecordItem::Kind kind, const std::string& path) {
    return a.kind == kind && SamePath(a.path, path);
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && SamePath(text.substr(text.size() - end.size()), end);
}


} // namespace

unsigned long Crc32(const std::string& text, unsigned long crc) {
    unsigned long c = ~crc & 0xFFFFFFFFul;
    for (unsigned char b : text) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320ul & (0ul - (c & 1ul)));
    }
    return ~c & 0xFFFFFFFFul;
}

// Adds lines to a record's text and its checksum, with a seal after every
// kItemsPerSeal of them but the last: damage then costs only its block.
static void AddSealedLines(const std::vector<std::string>& lines, std::string& text, unsigned long& crc) {
    auto line = [&](const std::string& l) {
        text += l + "\r\n";
        crc = Crc32(l + "\n", crc);
    };
    size_t count = 0;
    for (const auto& l : lines) {
        line(l);
        if (++count % kItemsPerSeal == 0 && count < lines.size()) line("S\t" + Hex(crc));
    }
}

InstallRecord::InstallRecord(const std::string& installFolder, RecordBounds bounds)
    : folder_(AddTrailingSlash(installFolder)), file_(folder_ + kFileName), bounds_(std::move(bounds)) {
    if (installFolder.empty()) return;
    Read();
    if (found_) Bound();
}

void InstallRecord::Read() {
    std::string text;
    if (!ReadRecordText(file_, text, held_)) return;
    bool lastEnded = true;
    const std::vector<std::string> lines = plat::SplitLines(text, &lastEnded);
    if (!lines.empty() && IsNewerHeader(lines[0])) {
        newerFormat_ = true; // nothing of it is read: its lines may mean what this setup cannot know
        return;
    }
    if (lines.empty() || (lines[0] != kHeader && lines[0] != kHeader1)) return; // another program's file of that name
    found_ = true;
    const bool v1 = lines[0] == kHeader1;
    std::string writtenFor = v1 ? Version1Origin(lines) : std::string(); // as read
    std::vector<std::string> formerFolders; // folders the install was moved from
    // A path as written: relative to the folder written for, or absolute.
    // A link's target is where the shortcut on disk leads: never moved.
    auto resolve = [&](const std::string& utf8, std::string& path, bool rebase = true) {
        const std::string p = plat::AnsiFromUtf8(utf8);
        if (p.rfind(kHere, 0) == 0) {
            if (!AreUsableNames(p.substr(2), DeviceNames::Allowed)) return false;
            path = folder_ + p.substr(2);
            return true;
        }
        const size_t root = RootLength(p);
        if (!root || !AreUsableNames(p.substr(root), DeviceNames::Allowed)) return false;
        // An absolute path inside the folder written for is this folder's.
        path = rebase && !writtenFor.empty() && StartsWithNoCase(p, writtenFor) ? folder_ + p.substr(writtenFor.size())
                                                                                : p;
        return true;
    };
    auto parse = [&](const std::string& line, RecordItem& item) {
        if (line.size() < 3 || line[1] != '\t') return false;
        const size_t tab = line.find('\t', 2);
        std::string first = line.substr(2, tab == std::string::npos ? std::string::npos : tab - 2);
        // Earlier runs recorded the folders inside a payload folder with
        // their "\" twice: the same folder, read as one.
        if (line[0] == 'D')
            while (first.size() > 3 && first.compare(first.size() - 2, 2, "\\\\") == 0) first.pop_back();
        const std::string second = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        item.target.clear();
        switch (line[0]) {
        case 'F': item.kind = RecordItem::Kind::File; break;
        case 'D': item.kind = RecordItem::Kind::Folder; break;
        case 'L': item.kind = RecordItem::Kind::Link; break;
        case 'E':
        case 'C':
            item.kind = line[0] == 'E' ? RecordItem::Kind::Entry : RecordItem::Kind::Choice;
            item.path = first;
            return tab == std::string::npos && !first.empty();
        default: return false;
        }
        if (!resolve(first, item.path)) return false;
        if (item.kind != RecordItem::Kind::Link) return tab == std::string::npos;
        // A link without a target reads, and is no shortcut of ours.
        return second.empty() || resolve(second, item.target, false);
    };

    // Items count once a seal after them matches the checksum of every line
    // before it. A block whose seal fails (or that holds a line that cannot
    // be read) is damage: its items are kept apart, and the next block is
    // checked from the value its seal holds, as the writer went on from it,
    // so damage costs only the block it touches.
    unsigned long crc = Crc32(lines[0] + "\n");
    std::vector<RecordItem> pending;
    std::string pendingVersion;
    bool blockDamaged = false;
    size_t sealedUpTo = 0; // lines read and covered by a seal
    for (size_t i = 1; i < lines.size() && !(v1 && !damage_.empty()); ++i) {
        const std::string& line = lines[i];
        const std::string lineNo = "line " + std::to_string(i + 1);
        if (!v1 && line.rfind("S\t", 0) == 0) {
            const std::string stored = line.substr(2);
            const bool holds = !blockDamaged && stored == Hex(crc);
            if (holds) {
                items_.insert(items_.end(), pending.begin(), pending.end());
                if (!pendingVersion.empty()) version_ = pendingVersion;
            } else {
                if (damage_.empty()) damage_ = lineNo + " does not match its check";
                damaged_.insert(damaged_.end(), pending.begin(), pending.end());
            }
            pending.clear();
            pendingVersion.clear();
            blockDamaged = false;
            sealedUpTo = i + 1;
            unsigned long value = crc;
            if (!holds && stored.size() == 8 && stored.find_first_not_of("0123456789abcdef") == std::string::npos)
                value = strtoul(stored.c_str(), nullptr, 16);
            crc = Crc32(line + "\n", value);
            continue;
        }
        crc = Crc32(line + "\n", crc);
        if (!v1 && line.rfind("M\t", 0) == 0) {
            const std::string f = AddTrailingSlash(plat::AnsiFromUtf8(line.substr(2)));
            if (RootLength(f) && AreUsableNames(f.substr(RootLength(f)), DeviceNames::Allowed)) {
                formerFolders.push_back(f);
                continue;
            }
        }
        // The version of the last run that changed the install.
        if (!v1 && line.rfind("V\t", 0) == 0 && line.size() > 2 && line.size() < 40 &&
            line.find_first_not_of("0123456789.", 2) == std::string::npos) {
            pendingVersion = line.substr(2);
            continue;
        }
        if (!v1 && line.rfind("W\t", 0) == 0 && writtenFor.empty()) {
            writtenFor = AddTrailingSlash(plat::AnsiFromUtf8(line.substr(2)));
            if (RootLength(writtenFor) && AreUsableNames(writtenFor.substr(RootLength(writtenFor)), DeviceNames::Allowed))
                continue;
            writtenFor.clear();
        }
        RecordItem item;
        if (!parse(line, item)) {
            if (damage_.empty()) damage_ = lineNo + " cannot be read";
            blockDamaged = true;
            continue;
        }
        (v1 ? items_ : pending).push_back(std::move(item));
    }
    // What no seal covers (a cut, lines added) is damage too.
    damaged_.insert(damaged_.end(), pending.begin(), pending.end());
    auto copiedFrom = [&] {
        if (writtenFor.empty() || plat::SamePlace(writtenFor, folder_)) return;
        copiedFrom_ = writtenFor;
        originalStands_ = InstallStands(writtenFor);
        adopted_ = false;
        if (!originalStands_) formerFolders.push_back(writtenFor);
    };
    if (v1) {
        if (damage_.empty() && items_.empty()) damage_ = "it names nothing";
        copiedFrom();
        return;
    }
    if (damage_.empty() && !sealedUpTo)
        damage_ = "no check covers it";
    else if (damage_.empty() && sealedUpTo < lines.size())
        damage_ = "it was cut or added to: from line " + std::to_string(sealedUpTo + 1) + " on no check covers it";
    else if (damage_.empty() && !lastEnded)
        damage_ = "its last line was cut";
    whole_ = damage_.empty();
    crc_ = crc;
    copiedFrom();
    // The shortcuts of a moved install lead into the folder it was moved
    // from until a run makes them again: they are this install's while no
    // install stands there.
    for (const auto& f : formerFolders)
        if (!SamePath(f, folder_) && !InstallStands(f)) movedFrom_.push_back(f);
}

bool InstallRecord::InstallStands(const std::string& folder) const {
    // A record there, or a file setup's shortcuts lead to (an install whose
    // record is gone, or one of 5.5, which kept none): its shortcuts stay its own.
    return HoldsRecord(folder) || std::any_of(bounds_.shortcuts.begin(), bounds_.shortcuts.end(),
                                              [&](const RecordBounds::Shortcut& s) {
                                                  return plat::FileExists(AddTrailingSlash(folder) + s.target);
                                              });
}

std::string InstallRecord::Version1Origin(const std::vector<std::string>& lines) const {
    std::string common; // the folder every file lies in
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].rfind("F\t", 0) != 0) continue;
        const std::string p = plat::AnsiFromUtf8(lines[i].substr(2));
        if (!RootLength(p) || !AreUsableNames(p.substr(RootLength(p)), DeviceNames::Allowed)) return {};
        const std::string f = plat::ParentFolder(p);
        if (common.empty()) common = f;
        while (!common.empty() && !StartsWithNoCase(f, common)) common = plat::ParentFolder(common);
        if (common.empty()) return {};
    }
    // This folder's own files; else the install they lie in, if one stands.
    if (common.empty() || StartsWithNoCase(common, folder_) || plat::SamePlace(common, folder_)) return {};
    for (std::string f = common; !f.empty() && !StartsWithNoCase(folder_, f); f = plat::ParentFolder(f))
        if (InstallStands(f)) return f;
    return {};
}

bool InstallRecord::LeadsInto(const RecordItem& link, const std::string& folder) const {
    const std::string name = plat::ExtractFileName(link.path);
    return EndsWithNoCase(name, ".lnk") &&
           std::any_of(bounds_.shortcuts.begin(), bounds_.shortcuts.end(), [&](const RecordBounds::Shortcut& s) {
               return SamePath(s.name, name) && plat::SamePlace(link.target, folder + s.target);
           });
}

bool InstallRecord::InBounds(const RecordItem& item, const std::vector<std::string>& groups) const {
    const bool inside = StartsWithNoCase(item.path, folder_);
    switch (item.kind) {
    case RecordItem::Kind::File:
        return inside && item.path.size() > folder_.size() && item.path.back() != '\\' && MadeInside(item.path);
    case RecordItem::Kind::Folder: {
        if (inside) return MadeInside(AddTrailingSlash(item.path));
        const std::string f = AddTrailingSlash(item.path);
        // The Desktop and Startup are the shell's, whatever holds shortcuts.
        if (std::any_of(bounds_.shortcutFolders.begin(), bounds_.shortcutFolders.end(),
                        [&](const std::string& s) { return SamePath(AddTrailingSlash(s), f); }))
            return false;
        // A parent of the install folder an install made, never a drive's root.
        if (StartsWithNoCase(folder_, f)) return !IsDriveRoot(f);
        // A program group, or a parent of one.
        return std::any_of(groups.begin(), groups.end(),
                           [&](const std::string& g) { return StartsWithNoCase(AddTrailingSlash(g), f); }) ||
               std::any_of(bounds_.groupRoots.begin(), bounds_.groupRoots.end(), [&](const std::string& r) {
                   return StartsWithNoCase(f, AddTrailingSlash(r)) && !SamePath(f, AddTrailingSlash(r));
               });
    }
    case RecordItem::Kind::Link: {
        const std::string where = plat::ParentFolder(item.path);
        const bool shortcutFolder =
            std::any_of(bounds_.shortcutFolders.begin(), bounds_.shortcutFolders.end(),
                        [&](const std::string& f) { return SamePath(AddTrailingSlash(f), where); }) ||
            std::any_of(groups.begin(), groups.end(),
                        [&](const std::string& g) { return SamePath(AddTrailingSlash(g), where); });
        if (!shortcutFolder || item.target.empty()) return false;
        // A copy's shortcuts lead to the install it was copied from: they
        // are this install's only when that one is gone (a move).
        return LeadsInto(item, folder_) || std::any_of(movedFrom_.begin(), movedFrom_.end(), [&](const std::string& f) {
                   return LeadsInto(item, f);
               });
    }
    case RecordItem::Kind::Entry:
        // The entry belongs to the install it describes: a copy's is the original's while it stands.
        return (item.path == "HKCU" || item.path == "HKLM") && (copiedFrom_.empty() || !originalStands_);
    case RecordItem::Kind::Choice:
        return item.path == "all-users";
    }
    return false;
}

bool InstallRecord::MadeInside(const std::string& path) const {
    return !bounds_.madeInside || path.size() <= folder_.size() || bounds_.madeInside(path.substr(folder_.size()));
}

void InstallRecord::Bound() {
    // Program groups: recorded folders outside the install and above it.
    std::vector<std::string> groups;
    for (const auto& i : items_)
        if (i.kind == RecordItem::Kind::Folder && !StartsWithNoCase(i.path, folder_) &&
            !StartsWithNoCase(folder_, AddTrailingSlash(i.path)))
            groups.push_back(AddTrailingSlash(i.path));
    // ...that hold a shortcut of ours.
    std::vector<std::string> held;
    for (const auto& i : items_)
        if (i.kind == RecordItem::Kind::Link && InBounds(i, groups)) held.push_back(plat::ParentFolder(i.path));
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [&](const std::string& g) {
                                    return std::none_of(held.begin(), held.end(),
                                                        [&](const std::string& h) { return SamePath(h, g); });
                                }),
                 groups.end());
    // A folder inside the install that leads out of it (a junction) takes
    // nothing of the install's with it: each such folder is looked at once.
    const std::string finalRoot = AddTrailingSlash(plat::FinalPath(folder_));
    std::vector<std::pair<std::string, bool>> looked;
    auto leadsOut = [&](const std::string& path) {
        const std::string f = path.back() == '\\' ? path : plat::ParentFolder(path);
        for (const auto& [folder, out] : looked)
            if (SamePath(folder, f)) return out;
        const bool out = plat::FolderExists(f) && !StartsWithNoCase(AddTrailingSlash(plat::FinalPath(f)), finalRoot);
        looked.emplace_back(f, out);
        return out;
    };
    // The same bounds for what a damaged part names: it may still be removed.
    for (std::vector<RecordItem>* list : {&items_, &damaged_}) {
        std::vector<RecordItem> kept;
        kept.reserve(list->size());
        for (auto& i : *list) {
            const bool inside = (i.kind == RecordItem::Kind::File || i.kind == RecordItem::Kind::Folder) &&
                                StartsWithNoCase(i.path, folder_);
            if (InBounds(i, groups) && !(inside && leadsOut(i.path)))
                kept.push_back(std::move(i));
            else
                ignored_.push_back(std::string(1, KindLetter(i.kind)) + " " + i.path +
                                   (i.target.empty() ? "" : " -> " + i.target));
        }
        *list = std::move(kept);
    }
}

const RecordItem* InstallRecord::Find(RecordItem::Kind kind, const std::string& path) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (Same(*it, kind, path)) return &*it;
    return nullptr;
}

std::string InstallRecord::Line(const RecordItem& i) const {
    auto named = [&](const std::string& p) {
        return ToUtf8(StartsWithNoCase(p, folder_) ? kHere + p.substr(folder_.size()) : p);
    };
    std::string line = std::string(1, KindLetter(i.kind)) + "\t";
    if (i.kind == RecordItem::Kind::Entry || i.kind == RecordItem::Kind::Choice) return line + i.path;
    line += named(i.path);
    if (i.kind == RecordItem::Kind::Link) line += "\t" + ToUtf8(i.target);
    return line;
}

void InstallRecord::Add(const std::vector<RecordItem>& items) {
    if (items.empty()) return;
    const size_t before = items_.size();
    items_.insert(items_.end(), items.begin(), items.end());
    if (broken_) return;
    try {
        if (!whole_ || !adopted_) {
            // The first items start the file whole, as this folder's: over a
            // file of that name that was no record (the user agreed to its
            // replacement), a damaged record, an older form or a copy's.
            Save();
            return;
        }
        std::vector<std::string> lines;
        for (const auto& i : items) lines.push_back(Line(i));
        AppendSealed(lines);
    } catch (...) {
        // What could not be recorded is not made: in memory it would pass
        // for this run's, and an earlier run's item of the same name would
        // be left out of the uninstaller.
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(before), items_.end());
        throw;
    }
}

void InstallRecord::AppendSealed(const std::vector<std::string>& lines) {
    std::string text;
    unsigned long crc = crc_;
    AddSealedLines(lines, text, crc);
    const std::string seal = "S\t" + Hex(crc);
    try {
        Append(file_, text + seal + "\r\n");
    } catch (const std::exception&) {
        broken_ = true;
        throw;
    }
    crc_ = Crc32(seal + "\n", crc);
}

void InstallRecord::SetVersion(const std::string& version) {
    if (version == version_) return;
    version_ = version;
    // Otherwise the next save writes it, with the first items.
    if (!broken_ && whole_ && adopted_) AppendSealed({"V\t" + version});
}

void InstallRecord::Remove(RecordItem::Kind kind, const std::string& path) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const RecordItem& i) { return Same(i, kind, path); }),
                 items_.end());
    Save();
}

std::string RecordKey(const RecordItem& item) {
    std::string key = KindLetter(item.kind) + item.path;
    CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

std::vector<bool> LastOfEach(const std::vector<RecordItem>& items) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(RecordKey(items[i]), i);
    std::sort(keys.begin(), keys.end());
    std::vector<bool> last(items.size(), false);
    for (size_t k = 0; k < keys.size(); ++k)
        if (k + 1 == keys.size() || keys[k + 1].first != keys[k].first) last[keys[k].second] = true;
    return last;
}

namespace {

// What is in the folders a record names, each folder listed once: a look
// for a name a large folder does not hold costs a search of the whole
// folder (what a cancelled run leaves: thousands of recorded files that
// were never copied), a listing costs one pass.
class FolderListings {
public:
    // The attributes of what the path names, or INVALID_FILE_ATTRIBUTES.
    DWORD Attributes(const std::string& path) {
        const std::string parent = plat::ParentFolder(path);
        if (parent.empty()) return GetFileAttributesA(path.c_str()); // a root
        const std::string name = Lower(plat::ExcludeTrailingSeparator(path).substr(parent.size()));
        const std::vector<Entry>& entries = Listing(parent);
        const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                         [](const Entry& e, const std::string& n) { return e.name < n; });
        return at != entries.end() && at->name == name ? at->attributes : INVALID_FILE_ATTRIBUTES;
    }

private:
    struct Entry {
        std::string name; // lower case
        DWORD attributes;
    };
    const std::vector<Entry>& Listing(const std::string& folder) {
        const std::string key = Lower(folder);
        auto at = std::lower_bound(listed_.begin(), listed_.end(), key,
                                   [](const Listed& l, const std::string& k) { return l.folder < k; });
        if (at == listed_.end() || at->folder != key) {
            Listed l{key, {}};
            for (const auto& e : plat::EnumerateFolder(folder + "*"))
                if (e.name != "." && e.name != "..") l.entries.push_back({Lower(e.name), e.attributes});
            std::sort(l.entries.begin(), l.entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
            at = listed_.insert(at, std::move(l));
        }
        return at->entries;
    }
    struct Listed {
        std::string folder; // lower case
        std::vector<Entry> entries;
    };
    std::vector<Listed> listed_; // by folder
};

} // namespace

void InstallRecord::Compact(const std::function<void()>& onWait) {
    const std::vector<bool> last = LastOfEach(items_);
    std::vector<RecordItem> kept;
    FolderListings listings;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (onWait && i % 256 == 0) onWait();
        const RecordItem& item = items_[i];
        if (!last[i]) continue; // recorded again later
        const bool always = item.kind == RecordItem::Kind::Entry || item.kind == RecordItem::Kind::Choice;
        const DWORD attr = always ? 0 : listings.Attributes(item.path);
        const bool folder = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
        if (always || (attr != INVALID_FILE_ATTRIBUTES && folder == (item.kind == RecordItem::Kind::Folder)))
            kept.push_back(item);
    }
    items_ = std::move(kept);
    Save();
}

void InstallRecord::Rebuild(const std::vector<RecordItem>& proven) {
    std::vector<std::string> groups;
    for (const auto& i : items_)
        if (i.kind == RecordItem::Kind::Link) groups.push_back(plat::ParentFolder(i.path));
    for (const auto& i : proven)
        if (i.kind == RecordItem::Kind::Link) groups.push_back(plat::ParentFolder(i.path));
    std::vector<std::string> keys;
    for (const auto& i : items_) keys.push_back(RecordKey(i));
    std::sort(keys.begin(), keys.end());
    for (const auto& i : proven)
        if (InBounds(i, groups) && !std::binary_search(keys.begin(), keys.end(), RecordKey(i))) items_.push_back(i);
    Save();
}

void InstallRecord::Save() {
    if (broken_) return;
    struct Breaks {
        bool& broken;
        bool done = false;
        ~Breaks() { broken = !done; }
    } breaks{broken_};
    std::string text;
    unsigned long crc = 0;
    auto line = [&](const std::string& l) {
        text += l + "\r\n";
        crc = Crc32(l + "\n", crc);
    };
    line(kHeader);
    line("W\t" + ToUtf8(folder_));
    if (!version_.empty()) line("V\t" + version_);
    for (const auto& f : movedFrom_)
        if (std::any_of(items_.begin(), items_.end(),
                        [&](const RecordItem& i) { return i.kind == RecordItem::Kind::Link && LeadsInto(i, f); }))
            line("M\t" + ToUtf8(f));
    std::vector<std::string> itemLines;
    itemLines.reserve(items_.size());
    for (const auto& i : items_) itemLines.push_back(Line(i));
    AddSealedLines(itemLines, text, crc);
    const std::string seal = "S\t" + Hex(crc);
    text += seal + "\r\n";
    if (whole_ && plat::FileExists(file_)) {
        // Written whole under a temporary name and renamed into place, the
        // temporary recorded first, so a killed save leaves the record as it
        // was and names what is left behind.
        const std::string temp = plat::FreeTemporaryName(file_);
        if (!temp.empty()) {
            const std::string l = Line({RecordItem::Kind::File, temp, ""});
            const unsigned long c = Crc32(l + "\n", crc_);
            Append(file_, l + "\r\n" + "S\t" + Hex(c) + "\r\n");
            plat::SaveTextToFile(text, file_, temp);
        } else {
            WriteWhole(file_, text);
        }
    } else {
        // No record whole to keep: written in place, a cut one is found cut.
        WriteWhole(file_, text);
    }
    found_ = true;
    whole_ = true;
    crc_ = Crc32(seal + "\n", crc);
    adopted_ = true;
    breaks.done = true;
}

void InstallRecord::SaveOwnFile(const std::vector<std::string>& lines, const std::string& path, bool consoleCodePage) {
    const std::string temp = plat::FreeTemporaryName(path);
    if (!broken_ && !temp.empty() && StartsWithNoCase(temp, folder_)) Add({RecordItem::Kind::File, temp, ""});
    plat::SaveLinesToFile(lines, path, consoleCodePage ? plat::CodePage::Console : plat::CodePage::Ansi, temp);
}
