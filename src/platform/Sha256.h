#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "FileSystem.h"

namespace plat {

using Sha256Digest = std::array<unsigned char, 32>;

// The SHA-256 of a file's bytes, by Windows' own implementation (CryptoAPI,
// in advapi32); false when the file cannot be read or the system has no
// SHA-256 provider (GetLastError tells which).
bool FileSha256(const std::string& path, Sha256Digest& digest);

// What hashing may keep of the files it reads, so that a copy made later
// writes the very bytes that were hashed without reading the file again:
// files up to fileLimit bytes, while the budget (shared by every thread)
// lasts.
struct KeepBytes {
    size_t fileLimit;
    std::atomic<long> budget; // bytes (a few tens of MB: a long holds it on every build)
};
// The same, and where `keep` allows it the file's bytes with its time of
// last change and attributes in `kept` (left empty otherwise).
bool FileSha256(const std::string& path, Sha256Digest& digest, KeepBytes& keep, std::optional<FileContent>& kept);

} // namespace plat
