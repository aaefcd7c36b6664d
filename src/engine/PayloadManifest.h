#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../platform/Sha256.h"

// The list of the installation files as they were released, kept beside
// them: one line a file, its SHA-256 in hex and its path relative to the
// payload folder, as sha256sum writes it ("HASH  path", or "HASH *path" in
// its binary mode; "/" or "\" between names). It is read as untrusted input,
// like any file of the payload: bounded in size and line length, and every
// path relative, plain and unique.
struct ManifestEntry {
    std::string path; // relative, "\" between names
    plat::Sha256Digest digest;
};

struct PayloadManifest {
    std::vector<ManifestEntry> entries;
    // Why the manifest cannot be used ("line 3: ..."); empty when it can.
    std::string fault;
};

constexpr size_t kMaxManifestBytes = 16u << 20;
constexpr size_t kMaxManifestLine = 1024;
extern const char kManifestName[]; // "payload.sha256"

// The manifest's text as read from its file (a UTF-8 byte order mark, CR LF
// or LF line ends, upper or lower case hex all taken).
PayloadManifest ParseManifest(const std::string& text);

// What is wrong with a payload measured against its manifest.
struct PayloadFault {
    enum class Kind { Missing, Differs, NotListed, Unreadable };
    Kind kind;
    std::string path; // relative to the payload folder
};

// The bytes of the checked files that were small enough to keep, by their
// full path in the payload: the run copies these, the very bytes it checked,
// without reading the files again (for a payload of many small files,
// opening each file a second time is most of what the check would cost).
class CheckedFiles {
public:
    // Kept files are at most this large, and all of them together take at
    // most kBudget bytes.
    static constexpr size_t kFileLimit = 256 * 1024;
    static constexpr long kBudget = 48l << 20;

    // The bytes kept for a file, or null (not kept, or not checked).
    const plat::FileContent* Find(const std::string& path) const;
    // Adds a file's bytes; the files are then put in order, before the
    // first Find.
    void Add(const std::string& path, plat::FileContent content);
    void Sort();

private:
    std::vector<std::pair<std::string, plat::FileContent>> files_; // by lower-case full path
};

// Checks the files the run copies (relative paths) against the manifest:
// each is listed, and each listed file exists with its hash. The files are
// hashed on `threads` threads (at least one), the caller's thread waiting
// and calling onWait meanwhile. The first fault in the manifest's order, or
// none; with `checked`, what it may keep of the files' bytes goes there.
std::optional<PayloadFault> CheckPayload(const std::string& payloadFolder, const PayloadManifest& manifest,
                                         const std::vector<std::string>& copied, unsigned threads,
                                         const std::function<void()>& onWait, CheckedFiles* checked = nullptr);
