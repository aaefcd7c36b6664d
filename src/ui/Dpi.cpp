/*
 * Measures windows and frames for a given dpi and picks a scaling and place that suit a monitor.
 * Windows' per-dpi calls are asked first through sys; where they give no answer, older calls stand
 * in. No state is kept here; Form::Show settles the dpi with FittingDpi before PlaceInWorkArea.
 */
#include "Dpi.h"

#include <algorithm>

#include "../platform/Handles.h"
#include "../platform/SystemLibraries.h"

namespace plat {

int WindowDpi(HWND h) {
    // Windows 10's own answer where it has one.
    if (h)
        if (const UINT dpi = sys::GetDpiForWindow(h)) return static_cast<int>(dpi);
    WindowDC dc(nullptr);
    const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSY);
    return dpi > 0 ? dpi : kDesignDpi;
}

SIZE FrameSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
    RECT r{0, 0, clientWidth, clientHeight};
    // The fallback takes no dpi, so its frame does not follow the one asked for.
    if (!sys::AdjustWindowRectExForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return {r.right - r.left, r.bottom - r.top};
}

int SystemMetricForDpi(int index, int dpi) {
    if (const auto metric = sys::GetSystemMetricsForDpi(index, static_cast<UINT>(dpi))) return *metric;
    // The system's metrics are those of its own dpi.
    WindowDC dc(nullptr);
    // 32 pixels at a system dpi of 96 become 48 at 144.
    return MulDiv(GetSystemMetrics(index), dpi, GetDeviceCaps(dc.get(), LOGPIXELSY));
}

RECT PlaceInWorkArea(SIZE window, const RECT& work) {
    const auto place = [](LONG size, LONG from, LONG to) {
        const LONG centred = from + (to - from - size) / 2;
        // The outer max decides for an oversized window: 1200 in 0 to 1000 gives -100, then -200,
        // then 0.
        return std::max(from, std::min(centred, to - size));
    };
    const LONG x = place(window.cx, work.left, work.right), y = place(window.cy, work.top, work.bottom);
    return {x, y, x + window.cx, y + window.cy};
}

int FittingDpi(int dpi, const RECT& work, const std::function<SIZE(int)>& frameAt) {
    const auto fits = [&](int d) {
        const SIZE s = frameAt(d);
        return s.cx <= work.right - work.left && s.cy <= work.bottom - work.top;
    };
    if (dpi <= kDesignDpi || fits(dpi)) return dpi;
    // From 150, 168 is skipped and 144 tried first; 96 is returned untested.
    for (int step : {168, 144, 120})
        if (step < dpi && fits(step)) return step;
    return kDesignDpi;
}

} // namespace plat
