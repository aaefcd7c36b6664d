// Stand-in for the product's program: records that it was started and in
// which working folder, then ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    HANDLE f = CreateFileA("started.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    DWORD n = 0;
    WriteFile(f, cwd, lstrlenA(cwd), &n, nullptr);
    CloseHandle(f);
    return 0;
}
