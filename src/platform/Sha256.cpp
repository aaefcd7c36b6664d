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

bool FileSha256(const std::string& path, Sha256Digest& digest) {
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!f) return false;
    const HCRYPTPROV prov = Provider();
    HCRYPTHASH h = 0;
    if (!prov || !CryptCreateHash(prov, CALG_SHA_256, 0, 0, &h)) return false;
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
