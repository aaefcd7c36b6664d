#include "Controls.h"
#include "ControlHelpers.h"

namespace plat {

Label::Label(const LabelArgs& a) : wordWrap_(a.wordWrap) {
    HWND h = CreateStandard("STATIC", SS_LEFT | (a.wordWrap ? 0 : SS_LEFTNOWORDWRAP), 0, a.parent, a.bounds, a.text);
    Attach(h, a.parent, Align::None, a.bounds);
    AutoSize();
}

void Label::SetCaption(const std::string& text) {
    SetText(text);
    AutoSize();
}

void Label::Rescale() {
    Control::Rescale();
    AutoSize();
}

void Label::AutoSize() {
    const SIZE s = TextExtent(hwnd_, Text(), wordWrap_ ? bounds_.w : 0, DT_NOPREFIX | DT_EXPANDTABS);
    Bounds b = bounds_;
    if (!wordWrap_) b.w = s.cx;
    b.h = s.cy;
    bounds_ = b;
    MoveWindow(hwnd_, b.x, b.y, b.w, b.h, TRUE);
}

} // namespace plat
