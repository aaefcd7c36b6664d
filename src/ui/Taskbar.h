#pragma once
#include <windows.h>
#include <shobjidl.h>

#include "../platform/Handles.h"

namespace plat {

// The progress a window's taskbar button shows (Windows 7 and later), so
// that a minimised window still tells how far it is; nothing where the
// shell offers no such button.
class TaskbarProgress {
public:
    enum class State { None, Indeterminate, Normal, Error };
    explicit TaskbarProgress(HWND window) : window_(window) {}
    // permille: the share done, for Normal and Error.
    void Show(State state, int permille);

private:
    HWND window_;
    ComPtr<ITaskbarList3> list_;
    bool tried_ = false;
};

} // namespace plat
