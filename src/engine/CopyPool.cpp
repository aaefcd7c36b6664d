#include "CopyPool.h"

#include "../platform/FileSystem.h"

#include <algorithm>

CopyPool::CopyPool(std::vector<Job> jobs, unsigned threads, std::string staging, Controls controls)
    : jobs_(std::move(jobs)), staging_(std::move(staging)), state_(new std::atomic<int>[jobs_.size()]),
      error_(new std::atomic<unsigned long>[jobs_.size()]),
      choice_(static_cast<unsigned>(std::min<size_t>(std::max(threads, 1u), std::max<size_t>(jobs_.size(), 1)))) {
    for (size_t i = 0; i < jobs_.size(); ++i) state_[i] = 0, error_[i] = 0;
    controls_ = controls;
    threads = static_cast<unsigned>(std::min<size_t>(threads, jobs_.size()));
    if (threads == 0) return;
    working_ = choice_.Threads();
    spanStart_ = GetTickCount64();
    done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    wake_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    for (unsigned t = 0; t < threads && done_ && wake_; ++t)
        if (HANDLE h = CreateThread(nullptr, 0, Worker, this, 0, nullptr)) threads_.push_back(h);
}

CopyPool::~CopyPool() {
    Stop();
    if (done_) CloseHandle(done_);
    if (wake_) CloseHandle(wake_);
}

void CopyPool::Stop() {
    stop_ = true;
    if (wake_) SetEvent(wake_);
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

bool CopyPool::Copy(size_t i) {
    const Job& job = jobs_[i];
    if (job.failIfExists && job.knownToExist) {
        error_[i] = ERROR_FILE_EXISTS;
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    if (job.digest) {
        plat::Sha256Digest d{};
        if (job.keep ? plat::FileSha256(job.from, d, *job.keep, *job.kept) : plat::FileSha256(job.from, d)) {
            if (d == *job.digest) return true;
            SetLastError(ERROR_CRC);
        }
    } else if (plat::CopyFileTo(job.from, job.to, job.failIfExists, staging_, job.beside, job.content)) {
        return true;
    }
    error_[i] = GetLastError();
    return false;
}

DWORD WINAPI CopyPool::Worker(void* self) {
    auto* pool = static_cast<CopyPool*>(self);
    pool->Work(pool->started_++);
    return 0;
}

void CopyPool::Work(unsigned index) {
    while (!stop_) {
        if (index >= working_) {
            // Not needed in this span: wait to be let in again (or stopped).
            WaitForSingleObject(wake_, 100);
            continue;
        }
        if (controls_.paused && *controls_.paused) {
            Sleep(20);
            continue;
        }
        const size_t i = next_++;
        if (i >= jobs_.size()) break;
        bool ok = false;
        try {
            ok = Copy(i);
        } catch (...) {
            error_[i] = ERROR_NOT_ENOUGH_MEMORY; // the copy counts as failed
            ok = false;
        }
        state_[i] = ok ? 1 : 2;
        ++finished_;
        if (awaited_ == i) SetEvent(done_);
    }
}

bool CopyPool::Result(size_t i, const std::function<void()>& onWait) {
    if (threads_.empty()) {
        // No workers: copy here, in order (none once stopped).
        if (state_[i] == 0 && !stop_) state_[i] = Copy(i) ? 1 : 2;
        return state_[i] == 1;
    }
    // Waking for every file would cost about as much as copying it: the
    // first wait is for a few files further on, then for this one.
    Pace();
    size_t wanted = std::min(i + kWakeEvery, jobs_.size() - 1);
    while (state_[i] == 0) {
        awaited_ = wanted;
        // Input for the caller's windows ends the wait at once: a press on
        // the caption must reach the window while the button is still held,
        // not at the next turn, when the whole drag may be over.
        if (state_[wanted] == 0) MsgWaitForMultipleObjects(1, &done_, FALSE, 50, QS_INPUT);
        if (onWait) onWait();
        if (controls_.cancelled && *controls_.cancelled) {
            Stop();
            break;
        }
        Pace();
        wanted = i;
    }
    return state_[i] == 1;
}

void CopyPool::Pace() {
    const ULONGLONG now = GetTickCount64();
    if (now - spanStart_ < kSpanMs) return;
    const size_t finished = finished_;
    // Once every job has ended, nothing is left to measure.
    if (finished < jobs_.size()) {
        const unsigned before = working_;
        working_ = choice_.Measured(finished - spanFinished_, static_cast<double>(now - spanStart_) / 1000);
        if (working_ > before) SetEvent(wake_);
        else if (working_ < before) ResetEvent(wake_);
    }
    spanStart_ = now;
    spanFinished_ = finished;
}
