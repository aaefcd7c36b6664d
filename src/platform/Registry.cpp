#include "Registry.h"

#include "FileSystem.h"
#include "PlatformError.h"

namespace plat {

namespace {

[[noreturn]] void Fail(const std::string& path, LONG error) {
    throw PlatformError("Cannot write registry key " + path + ": " + ComErrorText(HRESULT_FROM_WIN32(error)));
}

} // namespace

std::string RegistryPath(HKEY root, const std::string& subKey) {
    return std::string(root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\") + subKey;
}

std::string ReadRegistryString(HKEY root, const std::string& subKey, const char* name) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &h) != ERROR_SUCCESS) return {};
    RegKey key(h);
    char value[2048] = {};
    // One byte is held back so that the zeroed buffer ends the text even when the stored value has
    // no terminator. Data of 2048 bytes or more fails and gives an empty string.
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return value;
}

RegistryKey::RegistryKey(HKEY root, const std::string& subKey) : path_(RegistryPath(root, subKey)) {
    HKEY h = nullptr;
    const LONG r = RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &h, nullptr);
    if (r != ERROR_SUCCESS) Fail(path_, r);
    key_.reset(h);
}

void RegistryKey::SetString(const char* name, const std::string& value) {
    // The size of a REG_SZ counts its terminating zero: "abc" is written as 4 bytes.
    const LONG r = RegSetValueExA(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
    if (r != ERROR_SUCCESS) Fail(path_, r);
}

void RegistryKey::RemoveValue(const char* name) {
    const LONG r = RegDeleteValueA(key_.get(), name);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) Fail(path_, r);
}

void RegistryKey::SetDword(const char* name, DWORD value) {
    const LONG r = RegSetValueExA(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    if (r != ERROR_SUCCESS) Fail(path_, r);
}

} // namespace plat
