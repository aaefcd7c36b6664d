#include "Controls.h"
#include "ControlHelpers.h"

#include "Application.h"
#include "../platform/PlatformError.h"

#include <algorithm>

namespace plat {

void SendFont(HWND h, HFONT f) {
    if (f) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
}

HWND CreateStandard(const char* cls, DWORD style, DWORD exStyle, Container* parent, const Bounds& design,
                    const std::string& text) {
    const Bounds b = ScaleToDpi(design, parent->Dpi());
    HWND h = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, b.x, b.y, b.w, b.h,
                             parent->hwnd(), nullptr, App().Instance(), nullptr);
    if (!h) throw PlatformError(Format("Cannot create a %s control (error %lu)", cls, GetLastError()));
    return h;
}

void Control::Attach(HWND h, Container* parent, Align align, const Bounds& b) {
    hwnd_ = h;
    parent_ = parent;
    align_ = align;
    design_ = b;
    bounds_ = ScaleToDpi(b, Dpi());
    if (parent) {
        SendFont(h, parent->Font());
        parent->AddChild(this);
        if (align != Align::None) parent->Realign();
    }
}

void Control::Place(const Bounds& b, int scrollY) {
    bounds_ = b;
    MoveWindow(hwnd_, b.x, b.y - scrollY, b.w, b.h, TRUE);
}

void Control::MoveTo(int x, int y) {
    design_.x = UnscaleFromDpi(x, Dpi());
    design_.y = UnscaleFromDpi(y, Dpi());
    Place({x, y, bounds_.w, bounds_.h}, 0);
}

int Control::Dpi() const { return parent_ ? parent_->Dpi() : kDesignDpi; }

void Control::Rescale() {
    if (parent_) SendFont(hwnd_, parent_->Font());
    bounds_ = ScaleToDpi(design_, Dpi());
    // Aligned controls are placed by their parent's alignment next.
    if (align_ == Align::None) MoveWindow(hwnd_, bounds_.x, bounds_.y, bounds_.w, bounds_.h, FALSE);
}

bool Control::Visible() const { return (GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) {
    if (visible == Visible()) return;
    if (!visible && parent_) parent_->ChildHiding(this);
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    if (parent_ && align_ != Align::None) parent_->Realign();
}

void Control::SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    EnableWindow(hwnd_, enabled);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

std::string WindowText(HWND h) {
    int n = GetWindowTextLengthA(h);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

SIZE TextExtent(HWND h, const std::string& text, int wrapWidth, UINT format) {
    WindowDC dc(h);
    HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)));
    RECT r{0, 0, wrapWidth, 0};
    DrawTextA(dc.get(), text.empty() ? " " : text.c_str(), -1, &r,
              DT_CALCRECT | format | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc.get(), old);
    return {r.right, r.bottom};
}

std::string Control::Text() const { return WindowText(hwnd_); }

void Control::SetText(const std::string& text) { SetWindowTextA(hwnd_, text.c_str()); }

void Control::SetFocus() { ::SetFocus(hwnd_); }

bool Control::HasFocus() const {
    HWND f = GetFocus();
    return f && (f == hwnd_ || IsChild(hwnd_, f));
}

CustomControl::~CustomControl() {
    // The window may outlive this object briefly; it must not reach it again.
    if (hwnd_ && IsWindow(hwnd_)) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
}

void CustomControl::CreateCustom(const CreateArgs& a) {
    WNDCLASSEXA wc{};
    if (!GetClassInfoExA(App().Instance(), a.className, &wc)) {
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = App().Instance();
        wc.hCursor = a.cursor ? a.cursor : LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = a.className;
        if (!RegisterClassExA(&wc)) throw PlatformError(Format("Cannot register window class %s", a.className));
    }
    const Bounds& b = a.bounds;
    HWND h = CreateWindowExA(a.exStyle, a.className, a.text.c_str(), a.style, b.x, b.y, b.w, b.h, a.parent, nullptr,
                             App().Instance(), this);
    if (!h) throw PlatformError(Format("Cannot create window %s (error %lu)", a.className, GetLastError()));
}

LRESULT CALLBACK CustomControl::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<CustomControl*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CustomControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    // Errors end the event here and are shown to the user; they must not
    // unwind through the system's frames.
    try {
        return self->HandleMessage(msg, wp, lp);
    } catch (const std::exception& e) {
        App().ShowException(e);
    }
    return 0;
}

LRESULT CustomControl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

Form* Container::OwnerForm() { return parent_ ? parent_->OwnerForm() : nullptr; }

void Container::ChildHiding(Control* c) {
    if (parent_) parent_->ChildHiding(c);
}

RECT Container::ContentRect() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r;
}

void Container::Rescale() {
    if (parent_) font_ = parent_->Font();
    Control::Rescale();
    for (Control* c : children_) c->Rescale();
    Realign();
}

void Container::Realign() {
    if (hwnd_) AlignChildren(ContentRect(), 0);
}

void Container::AlignChildren(RECT area, int scrollY) {
    // Top-aligned controls first, then left-aligned, then the one that fills
    // the rest; controls without alignment keep their place.
    for (Control* c : children_)
        if (c->Visible() && c->align_ == Align::Top) {
            c->Place({area.left, area.top, area.right - area.left, c->bounds_.h}, scrollY);
            area.top += c->bounds_.h;
        }
    for (Control* c : children_)
        if (c->Visible() && c->align_ == Align::Left) {
            c->Place({area.left, area.top, c->bounds_.w, std::max(0L, area.bottom - area.top)}, scrollY);
            area.left += c->bounds_.w;
        }
    for (Control* c : children_)
        if (c->Visible() && c->align_ == Align::Client)
            c->Place({area.left, area.top, std::max(0L, area.right - area.left), std::max(0L, area.bottom - area.top)},
                     scrollY);
}

LRESULT Container::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        Realign();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    }
    return Default(msg, wp, lp);
}

} // namespace plat
