#include "CopyPool.h"

#include "../platform/FileSystem.h"

#include <algorithm>

CopyPool::CopyPool(std::vector<Job> jobs, unsigned threads, std::string staging)
    : jobs_(std::move(jobs)), staging_(std::move(staging)), state_(new std::atomic<int>[jobs_.size()]) {
    for (size_t i = 0; i < jobs_.size(); ++i) state_[i] = 0;
    threads = static_cast<unsigned>(std::min<size_t>(threads, jobs_.size()));
    if (threads == 0) return;
    done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    for (unsigned t = 0; t < threads && done_; ++t)
        if (HANDLE h = CreateThread(nullptr, 0, Worker, this, 0, nullptr)) threads_.push_back(h);
}

CopyPool::~CopyPool() {
    Stop();
    if (done_) CloseHandle(done_);
}

void CopyPool::Stop() {
    stop_ = true;
    if (!threads_.empty())
        WaitForMultipleObjects(static_cast<DWORD>(threads_.size()), threads_.data(), TRUE, INFINITE);
    for (HANDLE h : threads_) CloseHandle(h);
    threads_.clear();
}

unsigned CopyPool::DefaultThreads() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return std::clamp<unsigned>(si.dwNumberOfProcessors, 1, 2);
}

bool CopyPool::Copy(const Job& job) const {
    if (job.failIfExists && job.knownToExist) return false;
    return plat::CopyFileTo(job.from, job.to, job.failIfExists, staging_, job.beside);
}

DWORD WINAPI CopyPool::Worker(void* self) {
    static_cast<CopyPool*>(self)->Work();
    return 0;
}

void CopyPool::Work() {
    while (!stop_) {
        const size_t i = next_++;
        if (i >= jobs_.size()) break;
        bool ok = false;
        try {
            ok = Copy(jobs_[i]);
        } catch (...) {
            ok = false; // out of memory: the copy counts as failed
        }
        state_[i] = ok ? 1 : 2;
        if (awaited_ == i) SetEvent(done_);
    }
}

bool CopyPool::Result(size_t i, const std::function<void()>& onWait) {
    if (threads_.empty()) {
        // No workers: copy here, in order (none once stopped).
        if (state_[i] == 0 && !stop_) state_[i] = Copy(jobs_[i]) ? 1 : 2;
        return state_[i] == 1;
    }
    // Waking for every file would cost about as much as copying it: the
    // first wait is for a few files further on, then for this one.
    size_t wanted = std::min(i + kWakeEvery, jobs_.size() - 1);
    while (state_[i] == 0) {
        awaited_ = wanted;
        if (state_[wanted] == 0) WaitForSingleObject(done_, 50);
        if (onWait) onWait();
        wanted = i;
    }
    return state_[i] == 1;
}
