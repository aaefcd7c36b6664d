#include "ScriptLines.h"

#include "../platform/FileSystem.h"
#include "../platform/TextFile.h"
#include "OrvString.h"

std::optional<std::string> ScriptPath(const std::string& given) {
    // A wildcard would make del remove other files; a name that cmd would
    // read in another code page would name another file, or none: such a
    // path is written in its short (8.3) form, which any code page holds.
    if (given.find_first_of("*?") != std::string::npos) return std::nullopt;
    std::string path = given;
    if (!plat::FitsConsoleCodePage(path)) {
        path = plat::ShortPath(given);
        if (path.empty()) {
            // Not there yet (the script and the log are written last): its
            // folder's short form and its own name.
            const std::string folder = plat::ExtractFolder(plat::ExcludeTrailingSeparator(given));
            const std::string shortFolder = plat::ShortPath(folder);
            if (!shortFolder.empty()) path = AddTrailingSlash(shortFolder) + given.substr(folder.size());
        }
        if (path.empty() || !plat::FitsConsoleCodePage(path)) return std::nullopt;
    }
    std::string quoted;
    for (char c : path) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted;
}

std::string CommandLinePath(const std::string& path) {
    std::string text;
    for (char c : path) {
        text += c;
        if (c == '%') text += "%cd:~,%";
    }
    return text;
}

static std::optional<std::string> ScriptLine(const char* verb, const std::string& path) {
    const auto named = ScriptPath(path);
    if (!named) return std::nullopt;
    return std::string(verb) + " \"" + *named + "\"";
}

std::optional<std::string> UninstallPlainDelLine(const std::string& path) { return ScriptLine("del", path); }
std::optional<std::string> UninstallDelLine(const std::string& path) {
    const auto del = ScriptLine("del", path);
    if (!del) return std::nullopt;
    return "if exist " + del->substr(4) + " " + *del;
}
std::optional<std::string> UninstallRmdirLine(const std::string& path) { return ScriptLine("rmdir", path); }

std::vector<ScriptEntry> ReadUninstallLine(const std::string& line) {
    std::vector<ScriptEntry> entries;
    size_t at = 0;
    for (;;) {
        // Each command starts the line or follows an "&".
        while (at < line.size() && (line[at] == ' ' || line[at] == '&')) ++at;
        bool folder = false;
        // "if exist "P" del "P"": the del that follows names the path.
        if (line.compare(at, 10, "if exist \"") == 0) {
            const size_t end = line.find('"', at + 10);
            if (end == std::string::npos) break;
            at = end + 1;
            continue;
        }
        if (line.compare(at, 5, "del \"") == 0) {
            at += 5;
        } else if (line.compare(at, 7, "rmdir \"") == 0) {
            at += 7;
            folder = true;
        } else {
            // Another command: skip to the next one, outside quotes.
            bool quoted = false;
            while (at < line.size() && (quoted || line[at] != '&')) quoted ^= line[at++] == '"';
            if (at >= line.size()) break;
            continue;
        }
        const size_t end = line.find('"', at);
        if (end == std::string::npos) break;
        std::string path;
        for (size_t i = at; i < end; ++i) {
            path += line[i];
            if (line[i] == '%' && i + 1 < end && line[i + 1] == '%') ++i;
        }
        entries.push_back({folder, path});
        at = end + 1;
    }
    return entries;
}
