#include "TextFile.h"

#include "Handles.h"
#include "PlatformError.h"

namespace plat {

void SaveLinesToFile(const StringList& lines, const std::string& path) {
    FileHandle f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw PlatformError(Format("Cannot create file %s", path.c_str()));
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    DWORD written = 0;
    if (!text.empty() &&
        (!WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()))
        throw PlatformError(Format("Cannot write file %s", path.c_str()));
}

StringList SplitLines(const std::string& text) {
    StringList lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

StringList LoadLinesFromFile(const std::string& path) {
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) throw PlatformError(Format("Cannot open file %s", path.c_str()));
    std::string text;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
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

} // namespace plat
