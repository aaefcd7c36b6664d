#include "Controls.h"
#include "ControlHelpers.h"

#include <commctrl.h>

namespace plat {

ProgressBar::ProgressBar(const ProgressBarArgs& a) {
    // Without Common Controls (a system that lacks them) the bar is an empty
    // frame: the status line beside it still says how far the run is.
    WNDCLASSEXA cls{sizeof cls};
    const bool common = GetClassInfoExA(nullptr, PROGRESS_CLASSA, &cls) != FALSE;
    HWND h = CreateStandard(common ? PROGRESS_CLASSA : "STATIC", common ? 0 : SS_ETCHEDFRAME, 0, a.parent, a.bounds, "");
    Attach(h, a.parent, Align::None, a.bounds);
    SetRange(a.maximum);
}

void ProgressBar::SetRange(int maximum) {
    maximum_ = maximum;
    SendMessageA(hwnd_, PBM_SETRANGE32, 0, maximum);
}

void ProgressBar::SetPosition(int position) {
    if (position == position_) return;
    position_ = position;
    SendMessageA(hwnd_, PBM_SETPOS, position, 0);
}

} // namespace plat
