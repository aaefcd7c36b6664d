// Stand-in for the product's program: records that it was started, in which
// working folder ("started.txt") and with which arguments ("arguments.txt"),
// then ends; with "--wait", or a file "keep-running" in its working folder,
// it keeps running (holding its own file as a running program does) with a
// window, as the product has, until it is closed or ended. Asked to close
// (WM_CLOSE), it writes "closed.txt" and ends; with "--ignore-close" it
// writes the file and goes on running, as a program that hangs would.
#include <windows.h>

#include <cstring>

namespace {

bool ignoreClose = false;

bool WriteFileText(const char* name, const char* text) {
    HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    WriteFile(f, text, lstrlenA(text), &n, nullptr);
    CloseHandle(f);
    return true;
}

LRESULT CALLBACK StandInProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        WriteFileText("closed.txt", "closed");
        if (!ignoreClose) DestroyWindow(w);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    if (!WriteFileText("started.txt", cwd) || !WriteFileText("arguments.txt", commandLine)) return 1;
    ignoreClose = std::strstr(commandLine, "--ignore-close") != nullptr;
    if (!std::strstr(commandLine, "--wait") && GetFileAttributesA("keep-running") == INVALID_FILE_ATTRIBUTES) return 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = instance;
    wc.lpszClassName = "TempovarStandIn";
    RegisterClassA(&wc);
    // Never shown: a window the system and installers can ask to close.
    CreateWindowA(wc.lpszClassName, "Tempovar", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, instance,
                  nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    return 0;
}
