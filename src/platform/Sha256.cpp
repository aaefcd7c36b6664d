#include "Sha256.h"

#include <windows.h>
#include <wincrypt.h>

#include <memory>

#include "Handles.h"

namespace plat {

namespace {

struct CryptProvTraits {
    using Handle = HCRYPTPROV;
    static Handle Invalid() { return 0; }
    static void Close(Handle h) { CryptReleaseContext(h, 0); }
};
struct CryptHashTraits {
    using Handle = HCRYPTHASH;
    static Handle Invalid() { return 0; }
    static void Close(Handle h) { CryptDestroyHash(h); }
};

} // namespace

namespace {

// The provider, acquired once: acquiring one costs milliseconds (it loads
// and sets up the provider), as much as hashing a small file many times
// over. Providers are thread-safe; each hash has an object of its own.
HCRYPTPROV Provider() {
    static const UniqueHandle<CryptProvTraits> provider([] {
        HCRYPTPROV p = 0;
        return CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT) ? p : 0;
    }());
    return provider.get();
}

} // namespace

namespace {

// Hashes what is left of the file, in chunks.
bool HashRest(HANDLE file, HCRYPTHASH hash) {
    constexpr DWORD kChunk = 64 * 1024;
    const std::unique_ptr<BYTE[]> buffer(new BYTE[kChunk]);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer.get(), kChunk, &n, nullptr)) return false;
        if (n == 0) return true;
        if (!CryptHashData(hash, buffer.get(), n, 0)) return false;
    }
}

// Whether n bytes may be kept, taking them from the budget when so.
bool Take(KeepBytes& keep, int64_t size) {
    if (size < 0 || static_cast<uint64_t>(size) > keep.fileLimit) return false;
    const long n = static_cast<long>(size);
    if (keep.budget.fetch_sub(n) >= n) return true;
    keep.budget += n;
    return false;
}

bool Hash(HANDLE file, Sha256Digest& digest, KeepBytes* keep, std::optional<FileContent>* kept) {
    const HCRYPTPROV prov = Provider();
    HCRYPTHASH h = 0;
    if (!prov || !CryptCreateHash(prov, CALG_SHA_256, 0, 0, &h)) return false;
    UniqueHandle<CryptHashTraits> hash(h);
    FILE_BASIC_INFO info;
    LARGE_INTEGER size;
    if (keep && GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) && GetFileSizeEx(file, &size) &&
        Take(*keep, size.QuadPart)) {
        // Read whole, and a byte more: a file that changed size meanwhile
        // is hashed as it is read, but not kept.
        const size_t expected = static_cast<size_t>(size.QuadPart);
        FileContent content;
        content.bytes.resize(expected + 1);
        size_t got = 0;
        for (DWORD n = 1; n != 0 && got < content.bytes.size(); got += n)
            if (!::ReadFile(file, content.bytes.data() + got, static_cast<DWORD>(content.bytes.size() - got), &n,
                            nullptr)) {
                keep->budget += static_cast<long>(size.QuadPart);
                return false;
            }
        if (got != 0 &&
            !CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(content.bytes.data()), static_cast<DWORD>(got), 0))
            got = SIZE_MAX;
        if (got == expected) {
            content.bytes.resize(got);
            content.lastWrite = info.LastWriteTime.QuadPart;
            content.attributes = info.FileAttributes;
            *kept = std::move(content);
        } else {
            keep->budget += static_cast<long>(size.QuadPart);
            if (got == SIZE_MAX || (got > expected && !HashRest(file, hash.get()))) return false;
        }
    } else if (!HashRest(file, hash.get())) {
        return false;
    }
    DWORD length = static_cast<DWORD>(digest.size());
    return CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &length, 0) && length == digest.size();
}

} // namespace

bool FileSha256(const std::string& path, Sha256Digest& digest) {
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return f && Hash(f.get(), digest, nullptr, nullptr);
}

bool FileSha256(const std::string& path, Sha256Digest& digest, KeepBytes& keep, std::optional<FileContent>& kept) {
    kept.reset();
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return f && Hash(f.get(), digest, &keep, &kept);
}

} // namespace plat
