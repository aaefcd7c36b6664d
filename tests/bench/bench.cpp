// Times a whole install run through Go against a bare sequential CopyFileA
// loop over the same payload, in one process, over interleaved rounds; and,
// in the shape of a real product's tree (folders of 50 files, where the
// per-file cost shows), against a careful sequential loop that copies each
// file to a temporary name beside it and renames it into place, as an
// installer that never leaves part of a file does on one thread. The payload
// carries its payload.sha256, so every run checks it first. While
// each run goes, a probe thread sends the window a message again and again
// and keeps the longest wait; the log view's own figures come from the
// window. After the run, the window's loop completes the view of the long
// log; the probe goes on, and the view must then hold exactly install.log.
// Then the same for a large product of 40,000 files, through Go alone.
// Prints the figures with their median and spread, and fails when a median
// misses its target.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Payload.h"
#include "TestFolder.h"
#include "engine/CopyPool.h"
#include "engine/OrvFiles.h"
#include "engine/PayloadManifest.h"
#include "ui/Application.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"
#include "platform/TextFile.h"
#include "setup/InstallerF.h"

namespace {

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// flat: dataFiles in data\, mapFiles in map\. tree: as many files in
// folders of 50 below data\ and map\.
void MakePayload(const std::string& pac, int dataFiles, int mapFiles, bool tree) {
    WritePayload(pac);
    char name[64];
    for (const auto& [folder, count, base] : {std::tuple{"data", dataFiles, "record"}, {"map", mapFiles, "tile"}}) {
        for (int i = 0; i < count; ++i) {
            if (tree && i % 50 == 0) {
                snprintf(name, sizeof name, "%s\\%s%03d", folder, base, i / 50);
                CreateDirectoryA((pac + name).c_str(), nullptr);
            }
            if (tree)
                snprintf(name, sizeof name, "%s\\%s%03d\\%s%05d.%s", folder, base, i / 50, base, i, folder);
            else
                snprintf(name, sizeof name, "%s\\%s%05d.%s", folder, base, i, folder);
            WriteText(pac + name, name);
        }
    }
    WriteManifest(pac);
}

// The plain loop on `threads` threads, each taking the next file: the same
// CopyFileA calls with nothing around them (no temporary, log or record).
// On two threads it shows what a second thread can gain for these files on
// this machine at best: the run copies on two.
double BareCopy(const std::string& pac, const std::string& dst, unsigned threads = 1) {
    const double start = Seconds();
    std::vector<TreeEntry> tree;
    ListTree(pac, tree);
    plat::CreateFolderChain(dst);
    for (const auto& e : tree)
        if (e.isFolder) plat::CreateFolderChain(dst + e.relativePath);
    std::atomic<size_t> next{0};
    auto copy = [&] {
        for (size_t i = next++; i < tree.size(); i = next++) {
            const TreeEntry& e = tree[i];
            if (e.isFolder) continue;
            // The same fail-if-exists flag the plan uses: "data\" is copied keeping existing files.
            CopyFileA((pac + e.relativePath).c_str(), (dst + e.relativePath).c_str(),
                      e.relativePath.rfind("data\\", 0) == 0 ? TRUE : FALSE);
        }
    };
    std::vector<std::thread> more;
    for (unsigned k = 1; k < threads; ++k) more.emplace_back(copy);
    copy();
    for (auto& t : more) t.join();
    return Seconds() - start;
}

// The careful sequential loop: each file copied to a temporary name beside
// its target, then renamed to its name (replacing, as the plan replaces).
double CarefulCopy(const std::string& pac, const std::string& dst) {
    const double start = Seconds();
    std::vector<TreeEntry> tree;
    ListTree(pac, tree);
    plat::CreateFolderChain(dst);
    for (const auto& e : tree) {
        if (e.isFolder) {
            plat::CreateFolderChain(dst + e.relativePath);
            continue;
        }
        const std::string target = dst + e.relativePath;
        const std::string temp = target + ".~tmp";
        if (CopyFileA((pac + e.relativePath).c_str(), temp.c_str(), FALSE))
            MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    return Seconds() - start;
}

struct RunFigures {
    double seconds = 0;
    double longestWait = 0;    // of a message sent to the window
    bool everHung = false;     // IsHungAppWindow said so at some moment
    double longestGap = 0;     // a line waited before the view showed it
    double viewShare = 0;      // of the run's time spent on the view
    double fillSeconds = 0;    // after the run, until the view held every line
    double fillWait = 0;       // longest wait of a sent message meanwhile
};

RunFigures Run(const std::string& pac, const std::string& dst, const std::string& group) {
    TFSetup form({"setup.exe", "--sourcepath", pac, "--destination", dst});
    form.eProgramGroup.SetFieldText(group);
    form.cbDoDesktop.SetChecked(false);
    form.cbStartWithWindows.SetChecked(false);
    form.Show();
    RunFigures f;
    std::atomic<bool> running{true}, probeDone{false};
    std::atomic<double> runEnd{1e300};
    std::thread probe([&] {
        while (running) {
            const double sent = Seconds();
            DWORD_PTR r = 0;
            SendMessageTimeoutA(form.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r);
            const double wait = Seconds() - sent;
            // What was sent while the run went counts for the run, the rest
            // for the time the view is completed after it.
            if (sent < runEnd) f.longestWait = std::max(f.longestWait, wait);
            else f.fillWait = std::max(f.fillWait, wait);
            if (IsHungAppWindow(form.hwnd())) f.everHung = true;
            Sleep(10);
        }
        probeDone = true;
    });
    const double start = Seconds();
    form.sbGoClick();
    f.seconds = Seconds() - start;
    runEnd = Seconds();
    // The window's own loop completes the view of a long log.
    MSG m;
    while (!form.LogViewComplete() && GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    f.fillSeconds = Seconds() - runEnd;
    running = false;
    // The probe may be waiting on a message to this thread: answer it.
    while (!probeDone) {
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        Sleep(1);
    }
    probe.join();
    if (form.CurrentState() != TFSetup::State::Completed || form.ExitCode() != 0) {
        fprintf(stderr, "the run did not complete\n");
        exit(1);
    }
    if (form.mLog.Lines() != plat::LoadLinesFromFile(dst + "install.log")) {
        fprintf(stderr, "the view does not hold exactly the lines of install.log\n");
        exit(1);
    }
    f.longestGap = form.Batcher().LongestWait();
    f.viewShare = form.Batcher().ViewSeconds() / f.seconds;
    return f;
}

struct Summary {
    double median, low, high;
};
Summary Summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

} // namespace

int main(int argc, char** argv) {
    const int dataFiles = argc > 1 ? atoi(argv[1]) : 10000;
    const int mapFiles = argc > 2 ? atoi(argv[2]) : 1000;
    const int rounds = argc > 3 ? atoi(argv[3]) : 5;
    // The ratios' targets: lower on a machine to itself than with a core held
    // by another process (scripts/bench gives each): the run against the plain
    // loop, and in the tree's shape against the careful loop.
    const double ratioTarget = argc > 4 ? atof(argv[4]) : 0.55;
    const double carefulTarget = argc > 5 ? atof(argv[5]) : 0.55;
    plat::Application app;
    TestFolder t;
    const std::string pac = t / "pac\\", tree = t / "tree\\";
    MakePayload(pac, dataFiles, mapFiles, false);
    MakePayload(tree, dataFiles, mapFiles, true);
    printf("payload: %d more files in data\\, %d more in map\\, flat and in folders of 50, each with its %s; "
           "%d rounds; copy threads: %u\n",
           dataFiles, mapFiles, kManifestName, rounds, CopyPool::DefaultThreads());
    std::vector<double> ratios, twoThreads, waits, gaps, shares, fills, fillWaits, careful, treePlain, treeFills;
    bool hung = false;
    auto keep = [&](const RunFigures& run) {
        waits.push_back(run.longestWait);
        gaps.push_back(run.longestGap);
        shares.push_back(run.viewShare);
        fills.push_back(run.fillSeconds);
        fillWaits.push_back(run.fillWait);
        hung = hung || run.everHung;
    };
    // Swap the order each round so that neither alone profits from a warm cache.
    for (int round = 0; round < rounds; ++round) {
        const std::string n = std::to_string(round);
        double bare = 0, bare2 = 0;
        RunFigures run;
        if (round % 2 == 0) {
            bare = BareCopy(pac, t / ("bare" + n + "\\"));
            bare2 = BareCopy(pac, t / ("two" + n + "\\"), 2);
            run = Run(pac, t / ("run" + n + "\\"), t / ("group" + n + "\\"));
        } else {
            run = Run(pac, t / ("run" + n + "\\"), t / ("group" + n + "\\"));
            bare2 = BareCopy(pac, t / ("two" + n + "\\"), 2);
            bare = BareCopy(pac, t / ("bare" + n + "\\"));
        }
        printf("round %d, flat: bare copy %.2f s, on two threads %.2f s (%.3f), run through Go %.2f s, ratio %.3f; "
               "longest wait of a sent message %.3f s; "
               "longest a line waited for the view %.2f s; view %.1f %% of the run; "
               "view completed %.2f s after the run, longest wait meanwhile %.3f s\n",
               round + 1, bare, bare2, bare2 / bare, run.seconds, run.seconds / bare, run.longestWait, run.longestGap,
               100 * run.viewShare, run.fillSeconds, run.fillWait);
        fflush(stdout);
        ratios.push_back(run.seconds / bare);
        twoThreads.push_back(bare2 / bare);
        keep(run);
        for (const char* d : {"bare", "two", "run"}) RemoveTree(t / (d + n));

        double safe = 0, plain = 0;
        RunFigures treeRun;
        if (round % 2 == 0) {
            safe = CarefulCopy(tree, t / ("careful" + n + "\\"));
            plain = BareCopy(tree, t / ("plain" + n + "\\"));
            treeRun = Run(tree, t / ("treerun" + n + "\\"), t / ("treegroup" + n + "\\"));
        } else {
            treeRun = Run(tree, t / ("treerun" + n + "\\"), t / ("treegroup" + n + "\\"));
            plain = BareCopy(tree, t / ("plain" + n + "\\"));
            safe = CarefulCopy(tree, t / ("careful" + n + "\\"));
        }
        printf("round %d, tree: careful copy %.2f s, bare copy %.2f s, run through Go %.2f s, ratio to careful %.3f, "
               "to bare %.3f; longest wait of a sent message %.3f s; view %.1f %% of the run\n",
               round + 1, safe, plain, treeRun.seconds, treeRun.seconds / safe, treeRun.seconds / plain,
               treeRun.longestWait, 100 * treeRun.viewShare);
        fflush(stdout);
        careful.push_back(treeRun.seconds / safe);
        treeFills.push_back(treeRun.fillSeconds);
        treePlain.push_back(treeRun.seconds / plain);
        keep(treeRun);
        for (const char* d : {"careful", "plain", "treerun"}) RemoveTree(t / (d + n));
    }
    // A large product: 40,000 files in folders of 50, through Go only. The
    // window must answer as quickly, and the view of its log fill after the
    // run in time that grows with its lines.
    const int largeFiles = 40000;
    const std::string large = t / "large\\";
    MakePayload(large, largeFiles - 1000, 1000, true);
    std::vector<double> largeWaits, largeFills, largeFillWaits;
    for (int round = 0; round < rounds; ++round) {
        const std::string n = std::to_string(round);
        const RunFigures run = Run(large, t / ("largerun" + n + "\\"), t / ("largegroup" + n + "\\"));
        printf("round %d, %d files in folders of 50: run through Go %.2f s, longest wait of a sent message %.3f s; "
               "view %.1f %% of the run; view completed %.2f s after the run, longest wait meanwhile %.3f s\n",
               round + 1, largeFiles, run.seconds, run.longestWait, 100 * run.viewShare, run.fillSeconds, run.fillWait);
        fflush(stdout);
        largeWaits.push_back(run.longestWait);
        largeFills.push_back(run.fillSeconds);
        largeFillWaits.push_back(run.fillWait);
        hung = hung || run.everHung;
        RemoveTree(t / ("largerun" + n));
    }
    std::vector<double> fillGrowth;
    if (!treeFills.empty() && !largeFills.empty() && Summarize(treeFills).median > 0)
        fillGrowth.push_back(Summarize(largeFills).median / Summarize(treeFills).median);

    bool ok = true;
    auto report = [&](const char* what, const std::vector<double>& v, double target, const char* unit, double scale) {
        Summary s = Summarize(v);
        const bool met = s.median <= target;
        ok = ok && met;
        printf("%-44s median %.3f%s (spread %.3f to %.3f), target <= %.3f%s: %s\n", what, s.median * scale, unit,
               s.low * scale, s.high * scale, target * scale, unit, met ? "met" : "MISSED");
    };
    auto show = [&](const char* what, const std::vector<double>& v, const char* unit) {
        const Summary s = Summarize(v);
        printf("%-44s median %.3f%s (spread %.3f to %.3f)\n", what, s.median, unit, s.low, s.high);
    };
    report("flat: run through Go / bare CopyFileA loop:", ratios, ratioTarget, "", 1);
    // No target: what a second thread gains the plain loop itself here.
    show("flat: the loop on two threads / on one:", twoThreads, "");
    report("tree: run through Go / careful loop:", careful, carefulTarget, "", 1);
    show("tree: run through Go / bare CopyFileA loop:", treePlain, "");
    report("longest wait of a message sent to the window:", waits, 0.25, " s", 1);
    report("longest a line waited for the view:", gaps, 1.0, " s", 1);
    report("view's share of the run:", shares, 0.10, " %", 100);
    // After the run: the view of a long log is completed while the window is
    // idle. No target for the time; the window must keep answering.
    show("view completed after the run in:", fills, " s");
    report("longest wait of a sent message meanwhile:", fillWaits, 0.25, " s", 1);
    report("40,000 files: longest wait of a sent message:", largeWaits, 0.25, " s", 1);
    show("40,000 files: view completed after the run in:", largeFills, " s");
    report("40,000 files: longest wait meanwhile:", largeFillWaits, 0.25, " s", 1);
    // 3.6 times the lines of the tree above: about 4 times its time at most.
    report("40,000 files: view's fill / the tree's:", fillGrowth, 4.0, "", 1);
    printf("IsHungAppWindow during the runs: %s\n", hung ? "TRUE at some moment" : "never");
    return ok && !hung ? 0 : 1;
}
