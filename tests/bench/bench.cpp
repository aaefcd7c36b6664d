// Times a whole install run through Go against a bare sequential CopyFileA
// loop over the same payload, in one process, over interleaved rounds. While
// each run goes, a probe thread sends the window a message again and again
// and keeps the longest wait; the log view's own figures come from the
// window. After the run, the window's loop completes the view of the long
// log; the probe goes on, and the view must then hold exactly install.log.
// Prints the figures with their median and spread, and fails when a median
// misses its target.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Payload.h"
#include "TestFolder.h"
#include "engine/CopyPool.h"
#include "engine/OrvFiles.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"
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
    // The ratio's target: lower on a machine to itself than with a core held
    // by another process (scripts/bench gives each).
    const double ratioTarget = argc > 4 ? atof(argv[4]) : 0.55;
    plat::Application app;
    TestFolder t;
    const std::string pac = t / "pac\\";
    MakePayload(pac, dataFiles, mapFiles);
    printf("payload: %d more files in data\\, %d more in map\\; %d rounds; copy threads: %u\n", dataFiles, mapFiles,
           rounds, CopyPool::DefaultThreads());
    std::vector<double> ratios, twoThreads, waits, gaps, shares, fills, fillWaits;
    bool hung = false;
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
        printf("round %d: bare copy %.2f s, on two threads %.2f s (%.3f), run through Go %.2f s, ratio %.3f; "
               "longest wait of a sent message %.3f s; "
               "longest a line waited for the view %.2f s; view %.1f %% of the run; "
               "view completed %.2f s after the run, longest wait meanwhile %.3f s\n",
               round + 1, bare, bare2, bare2 / bare, run.seconds, run.seconds / bare, run.longestWait, run.longestGap,
               100 * run.viewShare, run.fillSeconds, run.fillWait);
        fflush(stdout);
        ratios.push_back(run.seconds / bare);
        twoThreads.push_back(bare2 / bare);
        waits.push_back(run.longestWait);
        gaps.push_back(run.longestGap);
        shares.push_back(run.viewShare);
        fills.push_back(run.fillSeconds);
        fillWaits.push_back(run.fillWait);
        hung = hung || run.everHung;
        RemoveTree(t / ("bare" + n));
        RemoveTree(t / ("two" + n));
        RemoveTree(t / ("run" + n));
    }
    bool ok = true;
    auto report = [&](const char* what, const std::vector<double>& v, double target, const char* unit, double scale) {
        Summary s = Summarize(v);
        const bool met = s.median <= target;
        ok = ok && met;
        printf("%-44s median %.3f%s (spread %.3f to %.3f), target <= %.3f%s: %s\n", what, s.median * scale, unit,
               s.low * scale, s.high * scale, target * scale, unit, met ? "met" : "MISSED");
    };
    report("run through Go / bare CopyFileA loop:", ratios, ratioTarget, "", 1);
    // No target: what a second thread gains the plain loop itself here.
    const Summary two = Summarize(twoThreads);
    printf("%-44s median %.3f (spread %.3f to %.3f)\n", "the loop on two threads / on one:", two.median, two.low,
           two.high);
    report("longest wait of a message sent to the window:", waits, 0.25, " s", 1);
    report("longest a line waited for the view:", gaps, 1.0, " s", 1);
    report("view's share of the run:", shares, 0.10, " %", 100);
    // After the run: the view of a long log is completed while the window is
    // idle. No target for the time; the window must keep answering.
    const Summary fill = Summarize(fills);
    printf("%-44s median %.3f s (spread %.3f to %.3f)\n", "view completed after the run in:", fill.median, fill.low,
           fill.high);
    report("longest wait of a sent message meanwhile:", fillWaits, 0.25, " s", 1);
    printf("IsHungAppWindow during the runs: %s\n", hung ? "TRUE at some moment" : "never");
    return ok && !hung ? 0 : 1;
}
