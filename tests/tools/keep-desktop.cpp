// Keeps the display's desktop alive for a whole test session. Wine closes the
// desktop (its explorer.exe) shortly after the last program with a window has
// gone; a program that starts in that moment can be handed a desktop that is
// going away, and its first window cannot be created (error 1400). The tests
// start and close the setup window many times in a row, so one hidden window
// is kept open until the session's wineserver ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "TvKeepDesktop";
    if (!RegisterClassA(&wc)) return 1;
    // Never shown: it holds the desktop without taking focus or space.
    if (!CreateWindowExA(0, wc.lpszClassName, "keep desktop", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, instance,
                         nullptr))
        return 1;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    return 0;
}
