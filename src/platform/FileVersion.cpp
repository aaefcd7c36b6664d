#include "FileVersion.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SystemLibraries.h"
#include "Text.h"

namespace plat {

std::wstring ProductNameOf(const std::string& file) {
    const std::wstring name = Widen(file);
    DWORD unused = 0;
    const DWORD size = sys::GetFileVersionInfoSizeW(name.c_str(), &unused);
    // A version resource is a few KiB; more is no program of ours.
    if (size == 0 || size > (1u << 20)) return {};
    std::vector<unsigned char> data(size);
    if (!sys::GetFileVersionInfoW(name.c_str(), 0, size, data.data())) return {};
    struct Translation {
        WORD language;
        WORD codePage;
    };
    // The file's own lengths place a value: it must lie in what was read,
    // or another program's file could have this one read past it.
    auto bytesFrom = [&](const void* at) -> size_t {
        const auto* p = static_cast<const unsigned char*>(at);
        const unsigned char* end = data.data() + data.size();
        return p >= data.data() && p < end ? static_cast<size_t>(end - p) : 0;
    };
    void* value = nullptr;
    UINT length = 0;
    if (!sys::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation) || bytesFrom(value) < sizeof(Translation))
        return {};
    Translation first{};
    memcpy(&first, value, sizeof first);
    // "\StringFileInfo\<language><code page>\ProductName", both in four hex digits.
    std::wstring key = L"\\StringFileInfo\\";
    for (const WORD part : {first.language, first.codePage})
        for (int shift = 12; shift >= 0; shift -= 4) key += L"0123456789abcdef"[(part >> shift) & 0xF];
    key += L"\\ProductName";
    if (!sys::VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0) return {};
    // The length counts characters, the ending null among them where there is one.
    const size_t chars = std::min<size_t>(length, bytesFrom(value) / sizeof(wchar_t));
    std::wstring product(chars, L'\0');
    memcpy(product.data(), value, chars * sizeof(wchar_t));
    product.resize(wcsnlen(product.c_str(), product.size()));
    return product;
}

} // namespace plat
