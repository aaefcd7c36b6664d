#pragma once
#include <windows.h>

#include <functional>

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

// Where a window of that size goes in a monitor's work area (the screen
// without the taskbar): centred, and moved inside where it would cross an
// edge; one larger than the area keeps its top-left corner in it.
RECT PlaceInWorkArea(SIZE window, const RECT& work);
// The scaling a window is drawn at on a monitor of that dpi: the dpi
// itself where its frame (frameAt(dpi)) fits the work area, else the largest
// of the usual steps below it (120, 144, 168 dpi; 96 at least) that fits.
int FittingDpi(int dpi, const RECT& work, const std::function<SIZE(int)>& frameAt);

} // namespace plat
