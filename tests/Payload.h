#pragma once
// The payload the install plan expects, as the tests and the benchmark build it.
#include <windows.h>

#include <string>

#include "TestFolder.h"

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
