#include "Taskbar.h"

namespace plat {

void TaskbarProgress::Show(State state, int permille) {
    if (!tried_) {
        // Asked once: a shell without the list says so every time.
        tried_ = true;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    list_.put_void())) ||
            FAILED(list_->HrInit()))
            list_.reset();
    }
    if (!list_) return;
    const TBPFLAG flags = state == State::None            ? TBPF_NOPROGRESS
                          : state == State::Indeterminate ? TBPF_INDETERMINATE
                          : state == State::Error         ? TBPF_ERROR
                                                          : TBPF_NORMAL;
    list_->SetProgressState(window_, flags);
    if (state == State::Normal || state == State::Error) list_->SetProgressValue(window_, permille, 1000);
}

} // namespace plat
