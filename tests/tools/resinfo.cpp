// Prints what a program file's resources say of it: the sizes of the images
// of its main icon, and its version strings. The end-to-end tests read the
// product file with it as Explorer and Settings would.
// usage: resinfo.exe PROGRAM.exe
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: resinfo.exe PROGRAM.exe\n");
        return 2;
    }
    HMODULE m = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) {
        fprintf(stderr, "cannot read %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    // The icon group with the lowest id is the one the shell shows.
    HRSRC group = FindResourceA(m, MAKEINTRESOURCEA(1), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    const BYTE* dir = group ? static_cast<const BYTE*>(LockResource(LoadResource(m, group))) : nullptr;
    if (dir) {
        const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
        const auto* entries = reinterpret_cast<const GroupIconEntry*>(dir + 6);
        for (WORD i = 0; i < count; ++i) printf("icon %d\n", entries[i].width ? entries[i].width : 256);
    }
    FreeLibrary(m);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    std::vector<char> info(size ? size : 1);
    if (!size || !GetFileVersionInfoA(argv[1], 0, size, info.data())) return 1;
    for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion",
                             "LegalCopyright", "OriginalFilename"}) {
        char path[128];
        snprintf(path, sizeof path, "\\StringFileInfo\\040904E4\\%s", name);
        char* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(info.data(), path, reinterpret_cast<void**>(&value), &length) && value)
            printf("%s=%s\n", name, value);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        printf("FixedFileVersion=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
               HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    return 0;
}
