// Stand-in for the product's program: records that it was started and in
// which working folder, then ends; with "--wait" it keeps running (holding
// its own file as a running program does) until it is ended.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    HANDLE f = CreateFileA("started.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    DWORD n = 0;
    WriteFile(f, cwd, lstrlenA(cwd), &n, nullptr);
    CloseHandle(f);
    if (std::strstr(commandLine, "--wait"))
        for (;;) Sleep(1000);
    return 0;
}
