#pragma once
// The payload the install plan expects, as the tests and the benchmark build it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "engine/OrvFiles.h"
#include "engine/PayloadManifest.h"
#include "platform/Sha256.h"

inline constexpr const char* kPayloadFiles[] = {"tempovar.exe", "tvsync.exe",    "tvtimer.exe", "tvlib.dll",
                                                "tvshift.exe",  "TVPlaces.exe",  "tvserver.exe", "Readme.txt",
                                                "tempovar.conf", "License.txt",  "UserGuide.pdf"};
inline constexpr const char* kPayloadFolders[] = {"map", "sounds", "loc-data", "user-data", "data"};

// Writes every top-level file and one file in each folder into pac (ending in "\").
inline void WritePayload(const std::string& pac) {
    CreateDirectoryA(pac.c_str(), nullptr);
    for (const char* f : kPayloadFiles) WriteText(pac + f, std::string("payload ") + f);
    for (const char* d : kPayloadFolders) {
        CreateDirectoryA((pac + d).c_str(), nullptr);
        WriteText(pac + d + "\\" + d + ".dat", std::string("payload ") + d);
    }
}

// The list of hashes a release carries, as scripts/make-manifest writes it,
// of every file in pac now.
inline void WriteManifest(const std::string& pac) {
    std::vector<TreeEntry> tree;
    ListTree(pac, tree);
    std::string text;
    static const char digits[] = "0123456789abcdef";
    for (const auto& e : tree) {
        if (e.isFolder) continue;
        plat::Sha256Digest d{};
        if (!plat::FileSha256(pac + e.relativePath, d)) {
            fprintf(stderr, "cannot hash %s\n", e.relativePath.c_str());
            exit(1);
        }
        for (unsigned char b : d) text += {digits[b >> 4], digits[b & 15]};
        text += "  " + e.relativePath + "\n";
    }
    WriteText(pac + kManifestName, text);
}
