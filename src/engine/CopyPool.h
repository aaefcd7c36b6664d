#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../platform/Sha256.h"
#include "CopyThreadChoice.h"

// Copies files on a few worker threads while the calling thread takes the
// results in order: what a caller logs and records stays exactly as in a
// sequential run, only the copying itself overlaps. The same threads check
// files against their hashes before a run copies them.
class CopyPool {
public:
    struct Job {
        std::string from;
        std::string to;
        bool failIfExists;
        bool knownToExist = false; // keep mode over an existing file: fails without a copy
        std::string beside;        // the temporary name beside the target, when no staging folder is used
        // Set: no copy; `from` is hashed and compared with it (a mismatch
        // fails with ERROR_CRC, a file that is not there as ever).
        const plat::Sha256Digest* digest = nullptr;
        // With a digest: what the hashing may keep of the file's bytes, and
        // where (both or neither).
        plat::KeepBytes* keep = nullptr;
        std::optional<plat::FileContent>* kept = nullptr;
        // For a copy: the source's bytes as they were read and checked; the
        // copy writes these instead of reading the source again.
        const plat::FileContent* content = nullptr;
    };

    // What the caller may change while the copies go on, each optional.
    struct Controls {
        // While set no worker starts another job (the copies in hand
        // finish): while the user is asked whether to cancel, say.
        const std::atomic<bool>* paused = nullptr;
        // Once set (on the caller's thread, while it waits) the pool stops:
        // a wait for a job that never started ends at once.
        const bool* cancelled = nullptr;
    };
    // threads 0: no workers; each copy runs on the calling thread when its
    // result is asked for. Of more, as many work as pay at the moment (see
    // CopyThreadChoice); the others wait.
    CopyPool(std::vector<Job> jobs, unsigned threads, std::string staging, Controls controls);
    CopyPool(std::vector<Job> jobs, unsigned threads, std::string staging = "")
        : CopyPool(std::move(jobs), threads, std::move(staging), Controls()) {}
    // Workers stop taking jobs and are joined; unfinished jobs are dropped.
    ~CopyPool();
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Whether job i succeeded, waiting for it when needed. While it waits,
    // onWait is called at least every 50 ms, and at once when input arrives
    // for the calling thread's windows. A cancel seen meanwhile stops the
    // pool: job i may then have never started (Done tells).
    bool Result(size_t i, const std::function<void()>& onWait);
    // Stops taking jobs and waits for the copies under way; afterwards Done
    // tells which jobs were copied or failed, the rest never started.
    void Stop();
    bool Done(size_t i) const { return state_[i] != 0; }
    bool Succeeded(size_t i) const { return state_[i] == 1; }
    // The system's error code of a copy that failed (0 when none was set).
    unsigned long Error(size_t i) const { return error_[i]; }

    // Two workers, or fewer on a machine with fewer cores.
    static unsigned DefaultThreads();

private:
    static DWORD WINAPI Worker(void* self);
    void Work(unsigned index);
    // Ends a span of the copy when it has lasted long enough, and sets how
    // many workers copy in the next.
    void Pace();

    // Copies job i; a failure's error code goes to error_[i].
    bool Copy(size_t i);

    std::vector<Job> jobs_;
    std::string staging_; // where copies are made before they are renamed into place
    std::unique_ptr<std::atomic<int>[]> state_; // 0 waiting, 1 copied, 2 failed
    std::unique_ptr<std::atomic<unsigned long>[]> error_; // why a copy failed, set before its state
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    Controls controls_;
    static constexpr size_t kWakeEvery = 32;
    std::atomic<size_t> awaited_{SIZE_MAX}; // the job whose end wakes the caller
    HANDLE done_ = nullptr; // signalled when the awaited job ends
    std::vector<HANDLE> threads_;

    static constexpr ULONGLONG kSpanMs = 250;
    CopyThreadChoice choice_;
    std::atomic<unsigned> working_{0};  // workers 0 .. working_-1 take jobs
    std::atomic<unsigned> started_{0};  // hands each worker its index
    std::atomic<size_t> finished_{0};   // jobs ended, in any order
    HANDLE wake_ = nullptr;             // set while a waiting worker may work again
    ULONGLONG spanStart_ = 0;
    size_t spanFinished_ = 0;
};
