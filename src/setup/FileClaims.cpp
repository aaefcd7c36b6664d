/*
 * Decides whether a file already in the install folder counts as this install's. The constructor
 * gathers and sorts the record's file keys once; IsOurs then tries that list, then setup's own
 * files by name and opening bytes, and last, for copied files, a byte comparison with the payload.
 * The record is held by reference, so it must outlive the object.
 */
#include "FileClaims.h"

#include <windows.h>

#include <algorithm>

#include "../engine/OrvString.h"
#include "../plan/Product.h"
#include "../platform/FileSystem.h"

FileClaims::FileClaims(const FileClaimArgs& args) : args_(args) {
    // After either return the list stays empty, and only the other two proofs can claim a file.
    if (!args_.record.Found() || args_.record.OriginalStands()) return;
    for (const auto& i : args_.record.Items())
        if (i.kind == RecordItem::Kind::File) recorded_.push_back(RecordKey(i));
    std::sort(recorded_.begin(), recorded_.end());
}

bool FileClaims::IsOurs(const std::string& name, bool copied) const {
    const std::string path = args_.installFolder + name;
    if (std::binary_search(recorded_.begin(), recorded_.end(), RecordKey({RecordItem::Kind::File, path, ""})))
        return true;
    if (IsSetupsOwn(name)) return true;
    return copied && plat::SameFileBytes(path, args_.sourceFolder + name);
}

bool FileClaims::IsSetupsOwn(const std::string& name) const {
    const std::string path = args_.installFolder + name;
    auto is = [&](const char* own) { return lstrcmpiA(name.c_str(), own) == 0; };
    // The record: read as one (its header), or emptied (damage, not
    // someone else's file: nothing but setup writes that name there).
    if (is(InstallRecord::kFileName)) return args_.record.Found() || plat::FileSize(path) == std::optional<uint64_t>(0);
    std::string start;
    if (!plat::ReadFileStart(path, 128, start)) return false;
    // Without a line break find_first_of gives npos, and substr then keeps all that was read.
    const std::string first = start.substr(0, start.find_first_of("\r\n"));
    if (is(kScriptName)) return first == kScriptFirstLine;
    // The log's lines begin with their time: "20270102-10:00:00:  Starting Install".
    if (is(kLogName))
        return first.size() > sizeof kLogFirstMessage && isdigit(static_cast<unsigned char>(first[0])) &&
               first.compare(first.size() - (sizeof kLogFirstMessage - 1), std::string::npos, kLogFirstMessage) == 0;
    return false;
}
