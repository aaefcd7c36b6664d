#include "Controls.h"
#include "ControlHelpers.h"

#include "Application.h"

#include <algorithm>

namespace plat {

namespace {

const DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
// A tool-window frame; WS_EX_APPWINDOW keeps the program on the taskbar.
const DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

int CALLBACK NoteFontFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FontInstalled(const char* face) {
    bool found = false;
    WindowDC dc(nullptr);
    EnumFontFamiliesA(dc.get(), face, NoteFontFound, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL CALLBACK ForwardSysColorChange(HWND child, LPARAM) {
    SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

HFONT CreateFormFont(const FormArgs& a, int dpi) {
    const char* face = a.fontName;
    // Windows keeps "MS Sans Serif" as pictures of a few sizes only; at
    // other sizes its outline twin draws the same letters sharply.
    if (dpi != kDesignDpi && lstrcmpiA(face, "MS Sans Serif") == 0 && FontInstalled("Microsoft Sans Serif"))
        face = "Microsoft Sans Serif";
    return CreateFontA(ScaleToDpi(a.fontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

} // namespace

Form::Form(const FormArgs& a) : args_(a) {
    const SIZE design = FrameSizeForClient(a.clientWidth, a.clientHeight, kFormStyle, kFormExStyle, kDesignDpi);
    CreateCustom({"TvForm", kFormStyle, kFormExStyle, nullptr, {CW_USEDEFAULT, CW_USEDEFAULT, design.cx, design.cy},
                  a.caption});
    // The monitor it opens on decides its size.
    dpi_ = WindowDpi(hwnd_);
    font_ = CreateFormFont(args_, dpi_);
    const SIZE size = FrameSizeForClient(Scale(a.clientWidth), Scale(a.clientHeight), kFormStyle, kFormExStyle, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    bounds_ = {0, 0, size.cx, size.cy};
    LoadIcons();
}

void Form::LoadIcons() {
    if (!args_.iconId) return;
    // The icon file keeps the sizes of the usual scalings: each is drawn sharp.
    auto load = [this](int metric) {
        const int size = SystemMetricForDpi(metric, dpi_);
        return static_cast<HICON>(
            LoadImageA(App().Instance(), MAKEINTRESOURCEA(args_.iconId), IMAGE_ICON, size, size, 0));
    };
    HICON big = load(SM_CXICON), small = load(SM_CXSMICON);
    if (big) SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small) SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
    icon_ = big;
    smallIcon_ = small;
}

void Form::ChangeDpi(int dpi) {
    if (dpi == dpi_ || dpi <= 0) return;
    dpi_ = dpi;
    HFONT old = font_;
    font_ = CreateFormFont(args_, dpi_);
    for (Control* c : children_) c->Rescale();
    if (old) DeleteObject(old);
    LoadIcons();
    Realign();
    RedrawAll();
}

void Form::RedrawAll() {
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

Form::~Form() {
    if (hwnd_ && IsWindow(hwnd_)) {
        HWND h = hwnd_;
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        DestroyWindow(h);
    }
    if (font_) DeleteObject(font_);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

void Form::Show() {
    if (!shownOnce_) {
        shownOnce_ = true;
        // On the monitor it opens on, clear of the taskbar; where its
        // scaling makes it larger than that, at the largest step that fits.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        // The client at a step, its frame (caption, borders) as Windows
        // draws it: at the monitor's scaling, whatever the client's.
        const int monitorDpi = dpi_;
        const auto frameAt = [this, monitorDpi](int dpi) {
            return FrameSizeForClient(ScaleToDpi(args_.clientWidth, dpi), ScaleToDpi(args_.clientHeight, dpi),
                                      kFormStyle, kFormExStyle, monitorDpi);
        };
        const int fitting = FittingDpi(dpi_, monitor.rcWork, frameAt);
        if (fitting != dpi_) ChangeDpi(fitting);
        const SIZE size = frameAt(dpi_);
        const RECT placed = PlaceInWorkArea(size, monitor.rcWork);
        SetWindowPos(hwnd_, nullptr, placed.left, placed.top, size.cx, size.cy, SWP_NOZORDER);
    }
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    if (initialFocus_ && IsWindowVisible(initialFocus_)) ::SetFocus(initialFocus_);
    UpdateWindow(hwnd_);
}

void Form::Close() { PostMessageA(hwnd_, WM_CLOSE, 0, 0); }

void Form::SetBusy(bool busy) {
    busy_ = busy;
    lastAnswer_ = GetTickCount();
    if (!busy && closeDeferred_) {
        closeDeferred_ = false;
        Close();
    }
}

void Form::AnswerSentMessages() {
    const DWORD now = GetTickCount();
    if (now - lastAnswer_ < 50) return;
    lastAnswer_ = now;
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void Form::Realign() {
    if (!hwnd_ || inRealign_) return;
    inRealign_ = true;
    int tops = 0;
    for (Control* c : children_)
        if (c->Visible() && c->align_ == Align::Top) tops += c->bounds_.h;
    RECT client;
    GetClientRect(hwnd_, &client);
    bool need = client.bottom < tops;
    if (need != scrollShown_) {
        scrollShown_ = need;
        ShowScrollBar(hwnd_, SB_VERT, need);
        GetClientRect(hwnd_, &client);
    }
    if (need) {
        scrollPos_ = std::clamp(scrollPos_, 0, std::max(0, tops - static_cast<int>(client.bottom)));
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, tops - 1, static_cast<UINT>(client.bottom),
                      scrollPos_, 0};
        SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    } else {
        scrollPos_ = 0;
    }
    RECT area{0, 0, client.right, std::max(static_cast<int>(client.bottom), tops)};
    AlignChildren(area, scrollPos_);
    for (Control* c : children_)
        if (c->align_ == Align::None) c->Place(c->bounds_, scrollPos_);
    inRealign_ = false;
}

void Form::Scroll(int code, int thumb) {
    RECT client;
    GetClientRect(hwnd_, &client);
    int pos = scrollPos_;
    switch (code) {
    case SB_LINEUP: pos -= Scale(8); break;
    case SB_LINEDOWN: pos += Scale(8); break;
    case SB_PAGEUP: pos -= client.bottom; break;
    case SB_PAGEDOWN: pos += client.bottom; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = 1 << 20; break;
    default: return;
    }
    scrollPos_ = pos;
    Realign();
}

void Form::ChildHiding(Control* c) {
    if (c->HasFocus()) FocusNext(true);
}

bool Form::FocusNext(bool forward) {
    if (tabOrder_.empty()) return false;
    HWND focus = GetFocus();
    int n = static_cast<int>(tabOrder_.size());
    int cur = -1;
    for (int i = 0; i < n; ++i)
        if (tabOrder_[i] == focus || IsChild(tabOrder_[i], focus)) cur = i;
    for (int step = 1; step <= n; ++step) {
        int i = cur < 0 ? (forward ? step - 1 : n - step) : ((cur + (forward ? step : -step)) % n + n) % n;
        HWND h = tabOrder_[i];
        if (h != focus && IsWindowVisible(h) && IsWindowEnabled(h)) {
            ::SetFocus(h);
            // As in dialogs, a one-line field reached by Tab shows its text selected.
            if (GetFocus() == h && !(GetWindowLongPtrA(h, GWL_STYLE) & ES_MULTILINE) &&
                (SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
                SendMessageA(h, EM_SETSEL, 0, -1);
            return true;
        }
    }
    return false;
}

bool Form::ClickMnemonic(char letter) {
    for (SpeedButton* b : speedButtons_)
        if (b->Mnemonic() == letter && IsWindowVisible(b->hwnd())) {
            b->Click();
            return true;
        }
    return false;
}

bool Form::PreTranslate(MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    for (auto& h : keyHandlers_) {
        try {
            if (h(msg)) return true;
        } catch (const std::exception& e) {
            App().ShowException(e);
            return true;
        }
    }
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = msg.message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    const WPARAM vk = msg.wParam;
    if (msg.message == WM_KEYDOWN && vk == VK_TAB && !ctrl && !alt) {
        FocusNext(GetKeyState(VK_SHIFT) >= 0);
        return true;
    }
    const bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    if (!letter || ctrl) return false;
    if (alt) return ClickMnemonic(static_cast<char>(vk));
    // Without Alt, only a control that takes no typing lets a letter click.
    char cls[16] = {};
    GetClassNameA(msg.hwnd, cls, sizeof cls);
    if (lstrcmpiA(cls, "Button") == 0 || lstrcmpiA(cls, "TvSpeedButton") == 0) return ClickMnemonic(static_cast<char>(vk));
    return false;
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND: {
        // The form's own colour, black, shows only where nothing covers it.
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return 1;
    }
    case WM_SIZE:
        Realign();
        return 0;
    case WM_DPICHANGED: {
        // Moved to a monitor of another scaling (or its scaling changed):
        // everything follows, and the window takes the size Windows suggests.
        ChangeDpi(HIWORD(wp));
        const RECT* r = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SYSCOLORCHANGE:
        // Only top-level windows are told of new colours (a high-contrast
        // theme switched on or off); the controls draw in them too.
        EnumChildWindows(hwnd_, ForwardSysColorChange, 0);
        RedrawAll();
        return 0;
    case WM_SETTINGCHANGE:
        if (wp == SPI_SETHIGHCONTRAST) RedrawAll();
        break;
    case WM_VSCROLL:
        Scroll(LOWORD(wp), static_cast<short>(HIWORD(wp)));
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(hwnd_, f)) savedFocus_ = f;
        } else {
            // Back where it was, unless that control is gone or greyed meanwhile
            // (a window minimised during a task): then where the form says.
            auto usable = [](HWND h) { return h && IsWindowVisible(h) && IsWindowEnabled(h); };
            HWND f = usable(savedFocus_) ? savedFocus_ : initialFocus_;
            if (usable(f)) ::SetFocus(f);
            else FocusNext(true);
        }
        return 0;
    case WM_CLOSE:
        if (busy_) {
            if (onCloseWhileBusy)
                onCloseWhileBusy();
            else
                closeDeferred_ = true;
            return 0;
        }
        OnClose();
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        // Wakes the message loop, which ends once the main window is gone.
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        return 0;
    }
    return Container::HandleMessage(msg, wp, lp);
}

} // namespace plat
