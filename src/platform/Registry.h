#pragma once
#include <windows.h>

#include <string>

#include "Handles.h"

namespace plat {

// A registry key opened for writing, in the 32-bit view on 64-bit Windows
// (where the 32-bit product's own writes land), so every build of the
// program writes and removes the same key.
class RegistryKey {
public:
    // Creates the key when missing. Raises with the system's text on failure.
    RegistryKey(HKEY root, const std::string& subKey);
    void SetString(const char* name, const std::string& value);
    void SetDword(const char* name, DWORD value);
    // Removes a value; none of that name is no failure.
    void RemoveValue(const char* name);

private:
    RegKey key_;
    std::string path_;
};

// A string value of a key in the 32-bit view; empty when there is none.
std::string ReadRegistryString(HKEY root, const std::string& subKey, const char* name);

// "HKCU\..." or "HKLM\..." for a key, as reg.exe names it.
std::string RegistryPath(HKEY root, const std::string& subKey);

} // namespace plat
