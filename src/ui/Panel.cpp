#include "Controls.h"
#include "ControlHelpers.h"

#include "Application.h"

namespace plat {

Panel::Panel(const PanelArgs& a) : args_(a) {
    font_ = a.parent->Font();
    CreateCustom({"TvPanel", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                  a.parent->hwnd(), ScaleToDpi(a.bounds, a.parent->Dpi()), a.caption});
    Attach(hwnd_, a.parent, a.align, a.bounds);
}

COLORREF Panel::Color() const {
    if (args_.header && App().highContrast()) return GetSysColor(COLOR_HIGHLIGHT);
    return args_.color == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : args_.color;
}

COLORREF Panel::TextColor() const {
    if (args_.header && App().highContrast()) return GetSysColor(COLOR_HIGHLIGHTTEXT);
    return args_.textColor == CLR_INVALID ? GetSysColor(COLOR_BTNTEXT) : args_.textColor;
}

void Panel::ChildResized(Control* c) {
    if (args_.fitContent) {
        const int w = c->Layout().w + 2 * Scale(args_.bevelWidth + args_.borderWidth);
        if (w != bounds_.w) {
            bounds_.w = w;
            if (parent_ && align_ != Align::None) parent_->Realign();
        }
    }
    Realign();
}

RECT Panel::ContentRect() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    const int inset = Scale(args_.bevelWidth + args_.borderWidth);
    InflateRect(&r, -inset, -inset);
    return r;
}

void Panel::Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd_, &r);
    HBRUSH brush = CreateSolidBrush(Color());
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    RECT e = r;
    for (int i = 0; i < Scale(args_.bevelWidth); ++i) {
        HGDIOBJ old = SelectObject(dc, args_.lowered ? dark : light);
        MoveToEx(dc, e.left, e.bottom - 1, nullptr);
        LineTo(dc, e.left, e.top);
        LineTo(dc, e.right - 1, e.top);
        SelectObject(dc, args_.lowered ? light : dark);
        LineTo(dc, e.right - 1, e.bottom - 1);
        LineTo(dc, e.left - 1, e.bottom - 1);
        SelectObject(dc, old);
        InflateRect(&e, -1, -1);
    }
    DeleteObject(light);
    DeleteObject(dark);
    std::string caption = Text();
    if (!caption.empty()) {
        HGDIOBJ oldFont = SelectObject(dc, font_);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, TextColor());
        DrawTextA(dc, caption.c_str(), -1, &e, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
}

LRESULT Panel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Paint(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // A themed button asks for what lies behind its rounded corners.
        Paint(reinterpret_cast<HDC>(wp));
        return 0;
    case WM_SIZE:
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
    }
    return Container::HandleMessage(msg, wp, lp);
}

} // namespace plat
