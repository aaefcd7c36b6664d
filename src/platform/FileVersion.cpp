#include "FileVersion.h"

#include <windows.h>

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
    void* value = nullptr;
    UINT length = 0;
    if (!sys::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation))
        return {};
    const Translation first = *static_cast<const Translation*>(value);
    // "\StringFileInfo\<language><code page>\ProductName", both in four hex digits.
    std::wstring key = L"\\StringFileInfo\\";
    for (const WORD part : {first.language, first.codePage})
        for (int shift = 12; shift >= 0; shift -= 4) key += L"0123456789abcdef"[(part >> shift) & 0xF];
    key += L"\\ProductName";
    if (!sys::VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0) return {};
    // The length counts characters, the ending null among them where there is one.
    const wchar_t* text = static_cast<const wchar_t*>(value);
    std::wstring product(text, length);
    product.resize(wcsnlen(product.c_str(), product.size()));
    return product;
}

} // namespace plat
