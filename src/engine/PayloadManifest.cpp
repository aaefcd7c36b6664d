#include "PayloadManifest.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "../platform/Handles.h"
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
    auto fault = [&](size_t line, const std::string& why) {
        m.entries.clear();
        m.fault = "line " + std::to_string(line) + ": " + why;
        return m;
    };
    if (text.size() > kMaxManifestBytes) {
        m.fault = "larger than " + std::to_string(kMaxManifestBytes >> 20) + " MB";
        return m;
    }
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::vector<std::string> keys; // the paths in lower case, to find one listed twice
    for (size_t number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxManifestLine) return fault(number, "longer than " + std::to_string(kMaxManifestLine));
        if (line.empty()) continue;
        // sha256sum marks a name it escaped with a backslash before the line.
        const bool escaped = line[0] == '\\';
        if (escaped) line.erase(0, 1);
        if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
            return fault(number, "not a hash and a path");
        ManifestEntry e;
        for (size_t k = 0; k < 32; ++k) {
            const int hi = HexValue(line[2 * k]), lo = HexValue(line[2 * k + 1]);
            if (hi < 0 || lo < 0) return fault(number, "not a hash and a path");
            e.digest[k] = static_cast<unsigned char>(hi * 16 + lo);
        }
        std::string name = line.substr(66);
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
        e.path = PlainRelativePath(name);
        if (e.path.empty()) return fault(number, "not a plain path inside the installation files: " + name);
        std::string key = e.path;
        CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
        keys.push_back(key);
        m.entries.push_back(std::move(e));
    }
    std::sort(keys.begin(), keys.end());
    if (const auto twice = std::adjacent_find(keys.begin(), keys.end()); twice != keys.end()) {
        m.entries.clear();
        m.fault = "lists " + *twice + " twice";
    }
    return m;
}

namespace {

// Hashes the listed files on a few threads, each taking the next file.
class Hasher {
public:
    Hasher(const std::string& folder, const std::vector<ManifestEntry>& entries)
        : folder_(folder), entries_(entries), state_(new std::atomic<int>[entries.size()]) {
        for (size_t i = 0; i < entries_.size(); ++i) state_[i] = 0;
    }
    ~Hasher() { Stop(); }
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void Start(unsigned threads) {
        threads = static_cast<unsigned>(std::min<size_t>(std::max(threads, 1u), entries_.size()));
        for (unsigned t = 0; t < threads; ++t)
            if (HANDLE h = CreateThread(nullptr, 0, Worker, this, 0, nullptr)) threads_.emplace_back(h);
    }
    // 1: as listed, 2: missing, 3: different, 4: unreadable; waits for it.
    int Outcome(size_t i, const std::function<void()>& onWait) {
        if (threads_.empty() && state_[i] == 0) Hash(i); // no thread could be made: here
        while (state_[i] == 0) {
            Sleep(5);
            if (onWait) onWait();
        }
        return state_[i];
    }
    void Stop() {
        stop_ = true;
        for (auto& h : threads_) WaitForSingleObject(h.get(), INFINITE);
        threads_.clear();
    }

private:
    static DWORD WINAPI Worker(void* self) {
        auto* h = static_cast<Hasher*>(self);
        for (size_t i; !h->stop_ && (i = h->next_++) < h->entries_.size();) h->Hash(i);
        return 0;
    }
    void Hash(size_t i) {
        plat::Sha256Digest d{};
        const std::string path = folder_ + entries_[i].path;
        const DWORD attr = GetFileAttributesA(path.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY))
            state_[i] = 2;
        else if (!plat::FileSha256(path, d))
            state_[i] = 4;
        else
            state_[i] = d == entries_[i].digest ? 1 : 3;
    }

    std::string folder_;
    const std::vector<ManifestEntry>& entries_;
    std::unique_ptr<std::atomic<int>[]> state_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<plat::KernelHandle> threads_;
};

} // namespace

std::optional<PayloadFault> CheckPayload(const std::string& payloadFolder, const PayloadManifest& manifest,
                                         const std::vector<std::string>& copied, unsigned threads,
                                         const std::function<void()>& onWait) {
    auto lower = [](std::string s) {
        CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
        return s;
    };
    std::vector<std::string> listed;
    listed.reserve(manifest.entries.size());
    for (const auto& e : manifest.entries) listed.push_back(lower(e.path));
    std::sort(listed.begin(), listed.end());
    // A file the run copies that the release did not have: not what was released.
    for (const auto& c : copied)
        if (!std::binary_search(listed.begin(), listed.end(), lower(c)))
            return PayloadFault{PayloadFault::Kind::NotListed, c};
    const std::string folder = AddTrailingSlash(payloadFolder);
    Hasher hasher(folder, manifest.entries);
    hasher.Start(threads);
    for (size_t i = 0; i < manifest.entries.size(); ++i) {
        const int outcome = hasher.Outcome(i, onWait);
        if (outcome == 2) return PayloadFault{PayloadFault::Kind::Missing, manifest.entries[i].path};
        if (outcome == 3) return PayloadFault{PayloadFault::Kind::Differs, manifest.entries[i].path};
        if (outcome == 4) return PayloadFault{PayloadFault::Kind::Unreadable, manifest.entries[i].path};
    }
    return std::nullopt;
}
