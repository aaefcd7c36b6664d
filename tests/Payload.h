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
#include "plan/Product.h"
#include "platform/Sha256.h"

// The folder's name without its "\".
inline std::string FolderName(const PlanFolder& f) {
    const std::string n = f.name;
    return n.substr(0, n.size() - 1);
}

// Writes every file of the plan and one file in each of its folders into
// pac (ending in "\"): "payload NAME" each.
inline void WritePayload(const std::string& pac) {
    CreateDirectoryA(pac.c_str(), nullptr);
    for (const auto& f : kPlanFiles) WriteText(pac + f.name, std::string("payload ") + f.name);
    for (const auto& folder : kPlanFolders) {
        const std::string d = FolderName(folder);
        CreateDirectoryA((pac + d).c_str(), nullptr);
        WriteText(pac + d + "\\" + d + ".dat", "payload " + d);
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
