#include "Controls.h"
#include "../platform/SystemLibraries.h"
#include "ControlHelpers.h"
#include "Accessible.h"

#include "Application.h"

#include <oleacc.h>
#include <uxtheme.h>
#include <vsstyle.h>
#include <vssym32.h>
#include <windowsx.h>

namespace plat {

SpeedButton::SpeedButton(const SpeedButtonArgs& a) : onClick_(a.onClick), accessibleName_(a.accessibleName) {
    CreateCustom({"TvSpeedButton", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, a.parent->hwnd(),
                  ScaleToDpi(a.bounds, a.parent->Dpi()), a.caption});
    Attach(hwnd_, a.parent, Align::None, a.bounds);
    theme_ = sys::OpenThemeData(hwnd_, L"Button");
    if (Form* f = a.parent->OwnerForm()) f->AddSpeedButton(this);
}

void SpeedButton::Click() {
    if (!IsWindowVisible(hwnd_) || !IsWindowEnabled(hwnd_) || !onClick_) return;
    // The edge of the event: a click may come from the message loop's
    // keyboard routing as well as from the window procedure.
    try {
        onClick_();
    } catch (const std::exception& e) {
        App().ShowException(e);
    }
}

char SpeedButton::Mnemonic() const {
    std::string t = Text();
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '&') continue;
        if (t[i + 1] == '&') { ++i; continue; }
        return static_cast<char>(toupper(static_cast<unsigned char>(t[i + 1])));
    }
    return 0;
}

SpeedButton::~SpeedButton() {
    if (theme_) sys::CloseThemeData(theme_);
}

void SpeedButton::Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd_, &r);
    if (theme_) {
        // As the visual style draws a push button; the panel shows at its
        // rounded corners.
        const int state = !IsWindowEnabled(hwnd_) ? PBS_DISABLED : pressed_ ? PBS_PRESSED : hot_ ? PBS_HOT : PBS_NORMAL;
        if (sys::IsThemeBackgroundPartiallyTransparent(theme_, BP_PUSHBUTTON, state))
            sys::DrawThemeParentBackground(hwnd_, dc, &r);
        sys::DrawThemeBackground(theme_, dc, BP_PUSHBUTTON, state, &r, nullptr);
    } else {
        DrawFrameControl(dc, &r, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0) | (IsWindowEnabled(hwnd_) ? 0 : DFCS_INACTIVE));
        if (pressed_) OffsetRect(&r, 1, 1);
    }
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The visual style's own text colour (light on a dark style), else the system's.
    COLORREF text = GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    if (theme_) {
        const int state = !IsWindowEnabled(hwnd_) ? PBS_DISABLED : pressed_ ? PBS_PRESSED : hot_ ? PBS_HOT : PBS_NORMAL;
        COLORREF themed;
        if (SUCCEEDED(sys::GetThemeColor(theme_, BP_PUSHBUTTON, state, TMT_TEXTCOLOR, &themed))) text = themed;
    }
    SetTextColor(dc, text);
    std::string caption = Text();
    DrawTextA(dc, caption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    if (GetFocus() == hwnd_) {
        // Reached by Tab: the dotted frame every button shows.
        GetClientRect(hwnd_, &r);
        InflateRect(&r, -Scale(3), -Scale(3));
        DrawFocusRect(dc, &r);
    }
}

LRESULT SpeedButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wp);
        if (lp) InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Paint(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_THEMECHANGED:
        // Another visual style, or none (classic, high contrast).
        if (theme_) sys::CloseThemeData(theme_);
        theme_ = sys::OpenThemeData(hwnd_, L"Button");
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_MOUSELEAVE:
        SetHot(false);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = Default(msg, wp, lp);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_BUTTON;
    case WM_KEYDOWN:
        // Reached by Tab, it is pressed by Space or Enter, as a button is.
        if (wp == VK_SPACE || wp == VK_RETURN) {
            Click();
            return 0;
        }
        break;
    case WM_GETOBJECT: {
        // Screen readers ask what the window is: a push button, named by its
        // caption without the "&", as Windows' own button class answers.
        AccessibleTraits traits;
        traits.role = ROLE_SYSTEM_PUSHBUTTON;
        traits.pushButton = true;
        // By value: a reader may keep the object after the button is gone.
        traits.name = [window = hwnd_, name = accessibleName_] {
            if (!name.empty()) return name;
            const std::string text = WindowText(window);
            std::string shown;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '&' && ++i >= text.size()) break;
                shown += text[i];
            }
            return shown;
        };
        if (const LRESULT r = AnswerAccessibleObject(hwnd_, wp, lp, traits)) return r;
        break;
    }
    case BM_CLICK: // a screen reader's press, posted
        Click();
        return 0;
    case BM_GETSTATE:
        return (pressed_ ? BST_PUSHED : 0) | (GetFocus() == hwnd_ ? BST_FOCUS : 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // No SetFocus: the focus stays where the user left it.
        SetCapture(hwnd_);
        tracking_ = pressed_ = true;
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        // Hot only under the pointer: a window shown or moved under a still
        // pointer may be told of a move that did not happen.
        if (!hot_ && PointerOver()) SetHot(true);
        if (tracking_) {
            RECT r;
            GetClientRect(hwnd_, &r);
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            bool inside = PtInRect(&r, p) != 0;
            if (inside != pressed_) {
                pressed_ = inside;
                InvalidateRect(hwnd_, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (tracking_) {
            bool click = pressed_;
            tracking_ = pressed_ = false;
            ReleaseCapture();
            InvalidateRect(hwnd_, nullptr, TRUE);
            if (click) Click();
        }
        return 0;
    case WM_CAPTURECHANGED:
        tracking_ = pressed_ = false;
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    return Default(msg, wp, lp);
}

bool SpeedButton::PointerOver() const {
    POINT p;
    return GetCursorPos(&p) && WindowFromPoint(p) == hwnd_;
}

void SpeedButton::SetHot(bool hot) {
    hot_ = hot;
    if (hot) {
        // Told when the mouse leaves, to draw it plain again.
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&t);
    }
    if (theme_) InvalidateRect(hwnd_, nullptr, TRUE);
}

} // namespace plat
