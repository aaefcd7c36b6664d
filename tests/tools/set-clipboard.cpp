// Puts text on the clipboard as Unicode, as a program a user copies from
// does: the end-to-end tests paste it into the window's fields.
// usage: set-clipboard.exe TEXT
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) return 2;
    const size_t bytes = (wcslen(argv[1]) + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!data) return 1;
    memcpy(GlobalLock(data), argv[1], bytes);
    GlobalUnlock(data);
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
    CloseClipboard();
    return set ? 0 : 1;
}
