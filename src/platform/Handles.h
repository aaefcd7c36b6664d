#pragma once
#include <windows.h>
#include <objbase.h>
#include <utility>

namespace plat {

// Owns a handle; Traits says how to release it and which value means none.
template <typename Traits>
class UniqueHandle {
public:
    using H = typename Traits::Handle;
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, Traits::Invalid()); }
        return *this;
    }
    void reset(H h = Traits::Invalid()) {
        if (valid()) Traits::Close(h_);
        h_ = h;
    }
    H get() const { return h_; }
    // Gives up ownership, for a caller that must see how the release went.
    H release() { return std::exchange(h_, Traits::Invalid()); }
    bool valid() const { return h_ != Traits::Invalid() && h_ != H{}; }
    explicit operator bool() const { return valid(); }

private:
    H h_ = Traits::Invalid();
};

// A handle CloseHandle releases: a file's, or a process's, a token's, a
// snapshot's (none is INVALID_HANDLE_VALUE or null, as the call that made
// it says).
struct KernelTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};
struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};
struct TaskMemTraits {
    using Handle = void*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CoTaskMemFree(h); }
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};

using FileHandle = UniqueHandle<KernelTraits>;
using KernelHandle = UniqueHandle<KernelTraits>; // of a process, a token, a snapshot
using RegKey = UniqueHandle<RegKeyTraits>;
using FindHandle = UniqueHandle<FindTraits>;
using TaskMem = UniqueHandle<TaskMemTraits>;

// A window's device context, released when done.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Holds one COM interface pointer and releases it.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** put() { reset(); return &p_; }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// COM on the calling thread for the lifetime of the object. A single-threaded
// apartment makes a hidden window; the multithreaded one makes none.
class ComApartment {
public:
    explicit ComApartment(bool multithreaded = false)
        : ok_(SUCCEEDED(multithreaded ? CoInitializeEx(nullptr, COINIT_MULTITHREADED) : CoInitialize(nullptr))) {}
    ~ComApartment() { if (ok_) CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool ok_;
};

} // namespace plat
