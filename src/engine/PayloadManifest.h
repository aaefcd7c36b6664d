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

// Checks the files the run copies (relative paths) against the manifest:
// each is listed, and each listed file exists with its hash. The files are
// hashed on `threads` threads (at least one), the caller's thread waiting
// and calling onWait meanwhile. The first fault in the manifest's order, or
// none.
std::optional<PayloadFault> CheckPayload(const std::string& payloadFolder, const PayloadManifest& manifest,
                                         const std::vector<std::string>& copied, unsigned threads,
                                         const std::function<void()>& onWait);
