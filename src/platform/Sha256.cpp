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

bool FileSha256(const std::string& path, Sha256Digest& digest) {
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!f) return false;
    // A context of its own on each thread that hashes: nothing is shared.
    HCRYPTPROV p = 0;
    if (!CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) return false;
    UniqueHandle<CryptProvTraits> prov(p);
    HCRYPTHASH h = 0;
    if (!CryptCreateHash(prov.get(), CALG_SHA_256, 0, 0, &h)) return false;
    UniqueHandle<CryptHashTraits> hash(h);
    constexpr DWORD kChunk = 64 * 1024;
    const std::unique_ptr<BYTE[]> buffer(new BYTE[kChunk]);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(f.get(), buffer.get(), kChunk, &n, nullptr)) return false;
        if (n == 0) break;
        if (!CryptHashData(hash.get(), buffer.get(), n, 0)) return false;
    }
    DWORD size = static_cast<DWORD>(digest.size());
    return CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &size, 0) && size == digest.size();
}

} // namespace plat
