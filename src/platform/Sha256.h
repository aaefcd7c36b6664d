#pragma once
#include <array>
#include <string>

namespace plat {

using Sha256Digest = std::array<unsigned char, 32>;

// The SHA-256 of a file's bytes, by Windows' own implementation (CryptoAPI,
// in advapi32); false when the file cannot be read or the system has no
// SHA-256 provider (GetLastError tells which).
bool FileSha256(const std::string& path, Sha256Digest& digest);

} // namespace plat
