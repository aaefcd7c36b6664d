/*
 * Turns the text of a hash list into entries and measures a payload folder against them.
 * ParseManifest gives either the complete list or a fault with no entries, so a caller has to look
 * at the fault before passing the list on. CheckPayload compares names first, then has a pool of
 * threads hash the files, and can hand the bytes they read to a CheckedFiles. Names are compared
 * in lower case, while the entries keep their written case and order.
 */
#include "PayloadManifest.h"

#include <windows.h>

#include <algorithm>

#include "../platform/FileSystem.h"
#include "../platform/TextFile.h"
#include "CopyPool.h"
#include "FolderText.h"
#include "OrvString.h"

const char kManifestName[] = "payload.sha256";

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A path of the manifest as the install names it, or empty when it is not
// a plain relative path: no root, no drive, no "." or "..", no device name.
std::string PlainRelativePath(const std::string& written) {
    std::string path = written;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.rfind(".\\", 0) == 0) path.erase(0, 2); // find's "./name"
    if (path.empty()) return {};
    size_t at = 0;
    // Runs once more when at equals the size, so that the empty name after a trailing separator is
    // tested too: "a\" is tested as "a" and "".
    while (at <= path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos) end = path.size();
        if (!IsUsableName(path.substr(at, end - at))) return {};
        at = end + 1;
    }
    return path;
}

} // namespace

PayloadManifest ParseManifest(const std::string& text) {
    PayloadManifest m;
    // Drops the entries read so far, so that a list broken half-way cannot pass for a shorter,
    // valid one.
    auto fault = [&](size_t line, const std::string& why) {
        m.entries.clear();
        m.fault = "line " + std::to_string(line) + ": " + why;
        return m;
    };
    if (text.size() > kMaxManifestBytes) {
        m.fault = "larger than " + std::to_string(kMaxManifestBytes >> 20) + " MB";
        return m;
    }
    // The mark's three bytes would otherwise count as the start of the first hash.
    const plat::StringList lines = plat::SplitLines(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    std::vector<std::string> keys; // the paths in lower case, to find one listed twice
    for (size_t number = 1; number <= lines.size(); ++number) {
        std::string line = lines[number - 1];
        if (line.size() > kMaxManifestLine) return fault(number, "longer than " + std::to_string(kMaxManifestLine));
        if (line.empty()) continue;
        // sha256sum marks a name it escaped with a backslash before the line.
        const bool escaped = line[0] == '\\';
        if (escaped) line.erase(0, 1);
        // 64 hex digits, two separators and at least one character of name make 67, which also
        // keeps the fixed indexes below inside the line.
        if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
            return fault(number, "not a hash and a path");
        ManifestEntry e;
        for (size_t k = 0; k < 32; ++k) {
            const int hi = HexValue(line[2 * k]), lo = HexValue(line[2 * k + 1]);
            if (hi < 0 || lo < 0) return fault(number, "not a hash and a path");
            e.digest[k] = static_cast<unsigned char>(hi * 16 + lo);
        }
        std::string name = line.substr(66);
        // In a marked line a backslash counts only as a pair: "a\\b" becomes "a\b", then read as
        // two names. Another escape, such as "\n" for a line feed, is refused. In an unmarked line
        // backslashes are left as separators.
        if (escaped) {
            std::string plain;
            for (size_t k = 0; k < name.size(); ++k) {
                if (name[k] != '\\') {
                    plain += name[k];
                } else if (k + 1 < name.size() && name[k + 1] == '\\') {
                    plain += '\\';
                    ++k;
                } else {
                    return fault(number, "a name no file can have");
                }
            }
            name = plain;
        }
        // Written as UTF-8 (sha256sum's names, PowerShell's utf8); the
        // program's names are of the ANSI code page.
        e.path = PlainRelativePath(plat::AnsiFromUtf8(name));
        if (e.path.empty()) return fault(number, "not a plain path inside the installation files: " + name);
        // Made from the plain path, so "Map/a.txt" and "map\A.TXT" give the same key and count as
        // listed twice.
        std::string key = e.path;
        CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
        keys.push_back(key);
        m.entries.push_back(std::move(e));
    }
    // Sorting puts equal keys side by side for adjacent_find. The entries themselves are not
    // sorted, since CheckPayload reports faults in their order.
    std::sort(keys.begin(), keys.end());
    if (const auto twice = std::adjacent_find(keys.begin(), keys.end()); twice != keys.end()) {
        m.entries.clear();
        m.fault = "lists " + *twice + " twice";
    }
    return m;
}


// Needs a Sort after the last Add, as the search relies on the order. lower_bound gives the first
// key not less than the one sought, so that key still has to be compared. The pointer leads into
// files_, and a later Add or Sort may make it stale.
const plat::FileContent* CheckedFiles::Find(const std::string& path) const {
    const std::string key = Lower(path);
    const auto it = std::lower_bound(files_.begin(), files_.end(), key,
                                     [](const auto& f, const std::string& k) { return f.first < k; });
    return it == files_.end() || it->first != key ? nullptr : &it->second;
}

void CheckedFiles::Add(const std::string& path, plat::FileContent content) {
    files_.emplace_back(Lower(path), std::move(content));
}

void CheckedFiles::Sort() {
    std::sort(files_.begin(), files_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Name faults come first, in the order of copied and before anything is hashed; hash faults follow
// in the manifest's order. A listed file is hashed even when copied does not name it.
std::optional<PayloadFault> CheckPayload(const std::string& payloadFolder, const PayloadManifest& manifest,
                                         const std::vector<std::string>& copied, unsigned threads,
                                         const std::function<void()>& onWait, CheckedFiles* checked) {
    std::vector<std::string> listed;
    listed.reserve(manifest.entries.size());
    for (const auto& e : manifest.entries) listed.push_back(Lower(e.path));
    std::sort(listed.begin(), listed.end());
    // A file the run copies that the release did not have: not what was
    // released; one the plan names and the payload lacks: missing.
    const std::string folder = AddTrailingSlash(payloadFolder);
    for (const auto& c : copied)
        if (!std::binary_search(listed.begin(), listed.end(), Lower(c)))
            return PayloadFault{plat::FileExists(folder + c) ? PayloadFault::Kind::NotListed : PayloadFault::Kind::Missing,
                                c};
    // Hashed by the copy threads, each taking the next file.
    std::vector<CopyPool::Job> jobs;
    jobs.reserve(manifest.entries.size());
    plat::KeepBytes keep{CheckedFiles::kFileLimit, CheckedFiles::kBudget};
    // Sized once and not grown afterwards, because the jobs hold pointers to its elements. Like
    // keep, it is declared before the pool and so destroyed after it.
    std::vector<std::optional<plat::FileContent>> kept(checked ? manifest.entries.size() : 0);
    for (size_t i = 0; i < manifest.entries.size(); ++i) {
        jobs.push_back({folder + manifest.entries[i].path, "", false});
        jobs.back().digest = &manifest.entries[i].digest;
        if (checked) jobs.back().keep = &keep, jobs.back().kept = &kept[i];
    }
    CopyPool pool(std::move(jobs), std::max(threads, 1u));
    for (size_t i = 0; i < manifest.entries.size(); ++i) {
        // Results are taken by index, not as they finish, so the fault returned is the first in
        // the list whichever thread ends first.
        if (pool.Result(i, onWait)) {
            if (checked && kept[i]) checked->Add(folder + manifest.entries[i].path, std::move(*kept[i]));
            continue;
        }
        const unsigned long err = pool.Error(i);
        // ERROR_CRC is taken as a digest that does not match; a code not named here, such as a
        // sharing violation, becomes Unreadable.
        const auto kind = err == ERROR_CRC ? PayloadFault::Kind::Differs
                          : err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? PayloadFault::Kind::Missing
                                                                                         : PayloadFault::Kind::Unreadable;
        return PayloadFault{kind, manifest.entries[i].path};
    }
    // Reached only without a fault. After an earlier return, checked may hold some files in no
    // order, and Find must not be used on it.
    if (checked) checked->Sort();
    return std::nullopt;
}
