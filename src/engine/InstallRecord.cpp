#include "InstallRecord.h"

#include "../platform/FileSystem.h"
#include "../platform/Handles.h"
#include "../platform/PlatformError.h"
#include "../platform/TextFile.h"
#include "OrvString.h"

#include <algorithm>

const char InstallRecord::kFileName[] = "install.rec";

namespace {

const char kHeader[] = "Tempovar setup record 1";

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

std::string Line(const RecordItem& i) {
    std::string line = std::string(1, KindLetter(i.kind)) + "\t" + ToUtf8(i.path);
    if (i.kind == RecordItem::Kind::Link) line += "\t" + ToUtf8(i.target);
    return line + "\r\n";
}

bool Parse(const std::string& line, RecordItem& item) {
    if (line.size() < 3 || line[1] != '\t') return false;
    switch (line[0]) {
    case 'F': item.kind = RecordItem::Kind::File; break;
    case 'D': item.kind = RecordItem::Kind::Folder; break;
    case 'L': item.kind = RecordItem::Kind::Link; break;
    case 'E': item.kind = RecordItem::Kind::Entry; break;
    case 'C': item.kind = RecordItem::Kind::Choice; break;
    default: return false;
    }
    const size_t tab = line.find('\t', 2);
    item.path = plat::AnsiFromUtf8(line.substr(2, tab == std::string::npos ? std::string::npos : tab - 2));
    item.target = tab == std::string::npos ? std::string() : plat::AnsiFromUtf8(line.substr(tab + 1));
    return !item.path.empty();
}

bool Same(const RecordItem& a, RecordItem::Kind kind, const std::string& path) {
    return a.kind == kind && SamePath(a.path, path);
}

void Append(const std::string& file, const std::string& text) {
    plat::FileHandle f(CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD n = 0;
    if (!f || !WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n != text.size())
        throw plat::PlatformError(plat::Format("Cannot write file %s", file.c_str()));
}

} // namespace

InstallRecord::InstallRecord(const std::string& installFolder)
    : file_(AddTrailingSlash(installFolder) + kFileName) {
    if (installFolder.empty() || !plat::FileExists(file_)) return;
    plat::StringList lines;
    try {
        lines = plat::LoadLinesFromFile(file_);
    } catch (const std::exception&) {
        return;
    }
    if (lines.empty() || lines[0] != kHeader) return; // another program's file of that name
    found_ = true;
    for (size_t i = 1; i < lines.size(); ++i) {
        RecordItem item;
        if (Parse(lines[i], item)) items_.push_back(std::move(item));
    }
}

const RecordItem* InstallRecord::Find(RecordItem::Kind kind, const std::string& path) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (Same(*it, kind, path)) return &*it;
    return nullptr;
}

void InstallRecord::Add(const std::vector<RecordItem>& items) {
    if (items.empty()) return;
    items_.insert(items_.end(), items.begin(), items.end());
    if (!found_) {
        // The first items start the file whole, over a file of that name
        // that was no record (the user agreed to its replacement).
        Save();
        found_ = true;
        return;
    }
    std::string text;
    for (const auto& i : items) text += Line(i);
    Append(file_, text);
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

void InstallRecord::Compact(const std::function<void()>& onWait) {
    const std::vector<bool> last = LastOfEach(items_);
    std::vector<RecordItem> kept;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (onWait && i % 256 == 0) onWait();
        const RecordItem& item = items_[i];
        if (!last[i]) continue; // recorded again later
        // One look at the file's attributes: a search for its name costs far
        // more in a large folder.
        const bool always = item.kind == RecordItem::Kind::Entry || item.kind == RecordItem::Kind::Choice;
        const DWORD attr = always ? 0 : GetFileAttributesA(item.path.c_str());
        const bool folder = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
        if (always || (attr != INVALID_FILE_ATTRIBUTES && folder == (item.kind == RecordItem::Kind::Folder)))
            kept.push_back(item);
    }
    items_ = std::move(kept);
    Save();
}

void InstallRecord::Save() {
    plat::StringList lines{kHeader};
    for (const auto& i : items_) {
        std::string l = Line(i);
        l.resize(l.size() - 2);
        lines.push_back(std::move(l));
    }
    // Written whole under a temporary name and renamed into place.
    plat::SaveLinesToFile(lines, file_);
}
