// Imports the same KnownDLLs as setup (kernel32, msvcrt, advapi32, user32,
// gdi32, shell32, ole32, oleaut32) and does nothing: what Wine's own
// built-in DLLs load beside a program for these imports alone (Windows takes
// a KnownDLL's imports from its own folder), apart from what setup does.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

int main(int argc, char**) {
    if (argc < 99) return 0; // never called: imported only
    GetUserNameA(nullptr, nullptr);
    ShellExecuteA(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    CoInitialize(nullptr);
    SysAllocString(nullptr);
    CreateSolidBrush(0);
    MessageBeep(0);
    return 1;
}
