// Times a whole install run through Go against a bare CopyFileA loop over the
// same payload, in one process, and prints the ratio.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Payload.h"
#include "TestFolder.h"
#include "engine/OrvFiles.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "setup/InstallerF.h"

namespace {

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MakePayload(const std::string& pac, int dataFiles, int mapFiles) {
    WritePayload(pac);
    char name[64];
    for (int i = 0; i < dataFiles; ++i) {
        snprintf(name, sizeof name, "data\\record%05d.tvd", i);
        WriteText(pac + name, name);
    }
    for (int i = 0; i < mapFiles; ++i) {
        snprintf(name, sizeof name, "map\\tile%04d.map", i);
        WriteText(pac + name, name);
    }
}

double BareCopy(const std::string& pac, const std::string& dst) {
    const double start = Seconds();
    std::vector<TreeEntry> tree;
    ListTree(pac, tree);
    plat::CreateFolderChain(dst);
    for (const auto& e : tree) {
        if (e.isFolder)
            plat::CreateFolderChain(dst + e.relativePath);
        else
            // The same fail-if-exists flag the plan uses: "data\" is copied keeping existing files.
            CopyFileA((pac + e.relativePath).c_str(), (dst + e.relativePath).c_str(),
                      e.relativePath.rfind("data\\", 0) == 0 ? TRUE : FALSE);
    }
    return Seconds() - start;
}

double Run(const std::string& pac, const std::string& dst, const std::string& group) {
    TFSetup form({"setup.exe", "--sourcepath", pac, "--destination", dst});
    form.eProgramGroup.SetFieldText(group);
    form.cbDoDesktop.SetChecked(false);
    form.cbStartWithWindows.SetChecked(false);
    form.Show();
    const double start = Seconds();
    form.sbGoClick();
    const double took = Seconds() - start;
    if (form.CurrentState() != TFSetup::State::Completed) {
        fprintf(stderr, "the run did not complete\n");
        exit(1);
    }
    return took;
}

} // namespace

int main(int argc, char** argv) {
    const int dataFiles = argc > 1 ? atoi(argv[1]) : 10000;
    const int mapFiles = argc > 2 ? atoi(argv[2]) : 1000;
    plat::Application app;
    TestFolder t;
    const std::string pac = t / "pac\\";
    MakePayload(pac, dataFiles, mapFiles);
    printf("payload: %d more files in data\\, %d more in map\\\n", dataFiles, mapFiles);
    double bare = 1e9, run = 1e9;
    // Swap the order each round so that neither alone profits from a warm cache.
    for (int round = 0; round < 2; ++round) {
        const std::string n = std::to_string(round);
        double b = 0, r = 0;
        if (round % 2 == 0) {
            b = BareCopy(pac, t / ("bare" + n + "\\"));
            r = Run(pac, t / ("run" + n + "\\"), t / ("group" + n + "\\"));
        } else {
            r = Run(pac, t / ("run" + n + "\\"), t / ("group" + n + "\\"));
            b = BareCopy(pac, t / ("bare" + n + "\\"));
        }
        printf("round %d: bare copy %.2f s, run through Go %.2f s\n", round + 1, b, r);
        fflush(stdout);
        bare = std::min(bare, b);
        run = std::min(run, r);
    }
    printf("best: bare copy %.2f s, run %.2f s, ratio %.3f (target <= 1.15)\n", bare, run, run / bare);
    return 0;
}
