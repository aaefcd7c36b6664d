/*
 * Finds the dpi a window is drawn at and derives frame sizes, system metrics and a place on the
 * monitor from a dpi. The functions that need a newer user32 call look it up once, keep the
 * pointer in a static, and use older calls where it is null. FittingDpi and PlaceInWorkArea only
 * calculate, with sizes given by the caller.
 */
#include "Dpi.h"

#include <algorithm>

#include "Handles.h"

namespace plat {

namespace {

// Functions of Windows 10, looked up so that the program still starts on 7.
template <typename F> F User32Function(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

} // namespace

int WindowDpi(HWND h) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow && h) {
        // Zero means the handle was not valid; the screen's dpi answers then.
        if (const UINT dpi = getDpiForWindow(h)) return static_cast<int>(dpi);
    }
    WindowDC dc(nullptr);
    const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSY);
    return dpi > 0 ? dpi : kDesignDpi;
}

SIZE FrameSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
    using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustFn>("AdjustWindowRectExForDpi");
    RECT r{0, 0, clientWidth, clientHeight};
    // The fallback takes no dpi, so its frame has the system's own thickness.
    if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return {r.right - r.left, r.bottom - r.top};
}

int SystemMetricForDpi(int index, int dpi) {
    using MetricFn = int(WINAPI*)(int, UINT);
    static const auto metricForDpi = User32Function<MetricFn>("GetSystemMetricsForDpi");
    if (metricForDpi) return metricForDpi(index, static_cast<UINT>(dpi));
    // The system's metrics are those of its own dpi.
    WindowDC dc(nullptr);
    // A metric of 32 on a 96 dpi system becomes 48 at 144.
    return MulDiv(GetSystemMetrics(index), dpi, GetDeviceCaps(dc.get(), LOGPIXELSY));
}

RECT PlaceInWorkArea(SIZE window, const RECT& work) {
    const auto place = [](LONG size, LONG from, LONG to) {
        const LONG centred = from + (to - from - size) / 2;
        // The outer max wins: size 1200 in 0 to 1000 centres at -100, min gives -200, max gives 0.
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
    // Largest first, so the first fit is the answer; from 144 only 120 is tried.
    for (int step : {168, 144, 120})
        if (step < dpi && fits(step)) return step;
    return kDesignDpi;
}

} // namespace plat
