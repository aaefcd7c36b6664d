#pragma once
#include <windows.h>

#include <cstddef>

namespace plat {

// A PNG in memory as a 24-bit bitmap (a DIB section the caller deletes),
// decoded by Windows' imaging component; null when the bytes are no PNG it
// can read, or the component is missing.
HBITMAP DecodePng(const void* bytes, size_t size);

// The PNG kept as resource `id` (RCDATA) of `module`, decoded; null when
// there is none or it cannot be read.
HBITMAP LoadPngResource(HINSTANCE module, int id);

} // namespace plat
