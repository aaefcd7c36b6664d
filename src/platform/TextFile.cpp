/*
 * Turns text files into lines and back, converting between the ANSI code page, the console code
 * page and Unicode on the way. A save builds the whole text in memory, writes it to a temporary
 * file and only then renames that over the target, while an append writes to the file in place.
 * Loading reads the file to a string, converts it if asked and cuts it with the same splitter
 * callers can use on their own text. Failures to open or save a file are raised as PlatformError,
 * but the best-effort console writers drop theirs.
 */
#include "TextFile.h"

#include "FileSystem.h"
#include "Handles.h"
#include "PlatformError.h"

namespace plat {



std::string AnsiFromUtf8(const std::string& utf8) { return AnsiPath(Widen(utf8, CP_UTF8)); }




void SaveLinesToFile(const StringList& lines, const std::string& path, CodePage codePage,
                     const std::string& temporary) {
    std::string text;
    for (const auto& l : lines) {
        if (codePage == CodePage::Console) {
            // The code page cmd reads batch files in, exactly: a best-fit
            // substitute would name another file.
            std::string converted;
            // Thrown before SaveTextToFile is reached, so one line that cannot be converted leaves
            // the disk untouched.
            if (!ToCodePage(l, GetOEMCP(), converted)) throw PlatformError(Format("Cannot write file %s", path.c_str()));
            text += converted;
        } else {
            text += l;
        }
        text += "\r\n";
    }
    SaveTextToFile(text, path, temporary);
}

void SaveTextToFile(const std::string& text, const std::string& path, const std::string& temporary) {
    // Written whole under a free temporary name (never over a file of that
    // name) and renamed into place.
    const std::string temp = temporary.empty() ? FreeTemporaryName(path) : temporary;
    bool written = false;
    {
        // CREATE_NEW fails on an existing file, so a temporary name passed in by the caller must
        // be free too. The handle shares nothing, so this block has to close it before the rename
        // or delete below can succeed.
        FileHandle f(temp.empty() ? INVALID_HANDLE_VALUE
                                  : CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) throw PlatformError(Format("Cannot create file %s", path.c_str()));
        DWORD n = 0;
        // Empty text counts as written without a call. Otherwise the data is flushed before the
        // rename, so the final name does not come to stand for bytes still in the cache.
        written = text.empty() || (WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) &&
                                   n == text.size() && FlushFileBuffers(f.get()));
    }
    // A read-only file of an earlier run is replaced like any other.
    if (written) ClearReadOnly(path);
    if (!written || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        throw PlatformError(Format(written ? "Cannot create file %s" : "Cannot write file %s", path.c_str()));
    }
}

void AppendLinesToFile(const StringList& lines, const std::string& path) {
    // Append access without general write access makes Windows put the data at the end of the
    // file; read access is there for the look at the last byte.
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw PlatformError(Format("Cannot write file %s", path.c_str()));
    std::string text;
    LARGE_INTEGER size{};
    // Starts as a line feed so that a new or empty file gets no break in front. Appending "b" to a
    // file holding "a" gives "a", CR LF, "b", CR LF.
    char last = '\n';
    DWORD got = 0;
    if (GetFileSizeEx(f.get(), &size) && size.QuadPart > 0) {
        LARGE_INTEGER at{};
        at.QuadPart = size.QuadPart - 1;
        if (!SetFilePointerEx(f.get(), at, nullptr, FILE_BEGIN) || !ReadFile(f.get(), &last, 1, &got, nullptr))
            throw PlatformError(Format("Cannot write file %s", path.c_str()));
    }
    if (last != '\n') text = "\r\n";
    for (const auto& l : lines) text += l + "\r\n";
    DWORD n = 0;
    if (!WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n != text.size() ||
        !FlushFileBuffers(f.get()))
        throw PlatformError(Format("Cannot write file %s", path.c_str()));
}

StringList SplitLines(const std::string& text, bool* lastEnded) {
    StringList lines;
    size_t start = 0;
    if (lastEnded) *lastEnded = true;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            if (lastEnded) *lastEnded = false;
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // At the end of the text compare sees just the one character left, so a final CR steps by
        // 1. "a\r\nb\rc" is cut at 1 and 4, with starts at 0, 3 and 5, and its last line "c" is
        // reported as not ended.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::string TextAsUtf8(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    const bool little = text.rfind("\xFF\xFE", 0) == 0, big = text.rfind("\xFE\xFF", 0) == 0;
    // With an odd number of bytes the text cannot be whole UTF-16 units and is returned
    // unconverted, mark included.
    if ((little || big) && text.size() % 2 == 0) {
        std::wstring wide((text.size() - 2) / 2, L'\0');
        for (size_t k = 0; k < wide.size(); ++k) {
            // The bytes FF FE 41 00 and FE FF 00 41 both give 0x0041. The unsigned casts keep
            // bytes from 0x80 up from spreading their sign into the other half.
            const auto lo = static_cast<unsigned char>(text[2 + 2 * k + (big ? 1 : 0)]);
            const auto hi = static_cast<unsigned char>(text[2 + 2 * k + (big ? 0 : 1)]);
            wide[k] = static_cast<wchar_t>(lo | (hi << 8));
        }
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        text.assign(static_cast<size_t>(std::max(n, 0)), '\0');
        if (n > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    }
    return text;
}

StringList LoadLinesFromFile(const std::string& path, CodePage codePage) {
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) throw PlatformError(Format("Cannot open file %s", path.c_str()));
    std::string text;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
    if (codePage == CodePage::Console && !text.empty()) {
        // Back from the console code page; a character ANSI lacks becomes "?".
        const std::wstring w = Widen(text, GetOEMCP());
        const int n = static_cast<int>(w.size());
        int m = WideCharToMultiByte(CP_ACP, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
        text.assign(static_cast<size_t>(m), '\0');
        WideCharToMultiByte(CP_ACP, 0, w.data(), n, text.data(), m, nullptr, nullptr);
    }
    return SplitLines(text);
}

void WriteStdOutLine(const std::string& line) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string text = line + "\r\n";
    DWORD written = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE ||
        !WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        throw PlatformError("I/O error 103");
}

static void TryWriteLine(DWORD which, const std::string& line) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void TryWriteStdOutLine(const std::string& line) { TryWriteLine(STD_OUTPUT_HANDLE, line); }

void WriteStdErrLine(const std::string& line) { TryWriteLine(STD_ERROR_HANDLE, line); }

} // namespace plat
