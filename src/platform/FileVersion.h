#pragma once
#include <string>

namespace plat {

// The product a program or library file names in its version resource (the
// "ProductName" of its first language), or empty where it names none or
// cannot be read. A file's own word: it tells an install's program from
// another one put under its name, not from a forgery.
std::wstring ProductNameOf(const std::string& file);

} // namespace plat
