#pragma once
#include <windows.h>

// Sent when the window's monitor or its scaling changes (Windows 8.1 and later).
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace plat {

// The window is designed in pixels at 96 dpi (100 %); every place, size and
// font follows the dpi of the monitor it is on.
constexpr int kDesignDpi = 96;

inline int ScaleToDpi(int designPixels, int dpi) { return MulDiv(designPixels, dpi, kDesignDpi); }
inline int UnscaleFromDpi(int pixels, int dpi) { return MulDiv(pixels, kDesignDpi, dpi); }

// The dpi the window is drawn at: its monitor's where Windows tells each
// window its own (10 and later), else the screen's (one for all monitors).
int WindowDpi(HWND h);
// The outer size of a window with the given client size at a dpi, its frame
// as Windows draws it there.
SIZE FrameSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);
// A system metric (SM_CXICON, ...) at a dpi.
int SystemMetricForDpi(int index, int dpi);

} // namespace plat
