/*
 * Implements the toolkit: controls wrapping Windows' own classes, self-drawn panels and buttons,
 * and the form that holds them. A control makes its window first and then calls Attach, which
 * scales its 96-dpi design, hands it the parent's font and joins it to the parent's layout.
 * Messages to self-drawn windows pass through WindowProc to HandleMessage, where an escaping
 * exception is shown instead of passed on. Key presses come earlier, from the message loop through
 * Form::PreTranslate. On a change of dpi the form makes a new font and has its children rescale
 * from their designs, then lays them out again.
 */
#include "Controls.h"

#include "Application.h"
#include "ButtonAccessible.h"
#include "PlatformError.h"

#include <uxtheme.h>
#include <vsstyle.h>
#include <windowsx.h>

#include <algorithm>

namespace plat {

namespace {

// Without a font the message is not sent and the control keeps what it has. The FALSE asks for no
// redraw at once.
void SendFont(HWND h, HFONT f) {
    if (f) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
}

// The parent's window must exist by now, as the child is created inside it. The scale is taken
// from the parent because the new control has no parent_ until Attach.
HWND CreateStandard(const char* cls, DWORD style, DWORD exStyle, Container* parent, const Bounds& design,
                    const std::string& text) {
    const Bounds b = ScaleToDpi(design, parent->Dpi());
    HWND h = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, b.x, b.y, b.w, b.h,
                             parent->hwnd(), nullptr, App().Instance(), nullptr);
    if (!h) throw PlatformError(Format("Cannot create a %s control (error %lu)", cls, GetLastError()));
    return h;
}

} // namespace

// ---- Control

void Control::Attach(HWND h, Container* parent, Align align, const Bounds& b) {
    hwnd_ = h;
    parent_ = parent;
    align_ = align;
    design_ = b;
    // Dpi() asks parent_, so parent_ has to be set above; otherwise the bounds would be computed
    // for the design dpi.
    bounds_ = ScaleToDpi(b, Dpi());
    if (parent) {
        SendFont(h, parent->Font());
        parent->AddChild(this);
        // The child is in the list by now, so this layout places it along with its siblings.
        if (align != Align::None) parent->Realign();
    }
}

// Keeps the unscrolled place in bounds_ and shifts the window alone: y = 300 at a scroll position
// of 120 puts the window at 180, and the next layout starts from 300 again.
void Control::Place(const Bounds& b, int scrollY) {
    bounds_ = b;
    MoveWindow(hwnd_, b.x, b.y - scrollY, b.w, b.h, TRUE);
}

// Takes real pixels and stores them back at 96 dpi too, so that a later Rescale keeps the new
// place: at 144 dpi, x = 150 becomes design_.x = 100.
void Control::MoveTo(int x, int y) {
    design_.x = UnscaleFromDpi(x, Dpi());
    design_.y = UnscaleFromDpi(y, Dpi());
    Place({x, y, bounds_.w, bounds_.h}, 0);
}

int Control::Dpi() const { return parent_ ? parent_->Dpi() : kDesignDpi; }

void Control::Rescale() {
    if (parent_) SendFont(hwnd_, parent_->Font());
    // Computed from design_ and not from the present bounds_, so that rounding errors do not build
    // up as the window moves between monitors.
    bounds_ = ScaleToDpi(design_, Dpi());
    // Aligned controls are placed by their parent's alignment next.
    if (align_ == Align::None) MoveWindow(hwnd_, bounds_.x, bounds_.y, bounds_.w, bounds_.h, FALSE);
}

// The control's own style bit, whatever its parents' state. With IsWindowVisible the controls of a
// form not shown yet would count as hidden and be left out of the layout.
bool Control::Visible() const { return (GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) {
    if (visible == Visible()) return;
    // Before ShowWindow, while HasFocus still finds the focus here and the form can pass it on.
    if (!visible && parent_) parent_->ChildHiding(this);
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    // An aligned control gives up its space when hidden and takes it back when shown, so its
    // siblings move.
    if (parent_ && align_ != Align::None) parent_->Realign();
}

std::string WindowText(HWND h) {
    int n = GetWindowTextLengthA(h);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    // The length asked for first may be more than the text has; the count of characters really
    // copied decides the final size and cuts off the terminator.
    n = GetWindowTextA(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

// With a positive wrapWidth the text is broken into lines and the height grows; with 0 it is
// measured as a single line. An empty text is measured as a blank, which keeps the height of one
// line.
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
    // Focus in a child window counts too, so a panel has the focus when a control on it does.
    return f && (f == hwnd_ || IsChild(hwnd_, f));
}

// ---- CustomControl

CustomControl::~CustomControl() {
    // The window may outlive this object briefly; it must not reach it again.
    if (hwnd_ && IsWindow(hwnd_)) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
}

void CustomControl::CreateCustom(const CreateArgs& a) {
    WNDCLASSEXA wc{};
    // Registered by the first window of that class name. Later windows find the class, so their
    // a.cursor has no effect. No background brush is set: the controls paint their own ground.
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
    // The last argument carries this object to WindowProc, which stores it in the window at
    // WM_NCCREATE. It has to be a CustomControl pointer, since it is cast back from void* to that
    // type.
    HWND h = CreateWindowExA(a.exStyle, a.className, a.text.c_str(), a.style, b.x, b.y, b.w, b.h, a.parent, nullptr,
                             App().Instance(), this);
    if (!h) throw PlatformError(Format("Cannot create window %s (error %lu)", a.className, GetLastError()));
}

LRESULT CALLBACK CustomControl::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<CustomControl*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        // hwnd_ is set here, before CreateWindowExA returns, so that handlers of the messages sent
        // during creation can use it.
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CustomControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after the link was cut, find no object and get the
    // default handling.
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    // The last message of a window: the link is cut on both sides, so that the object's destructor
    // does not touch a dead handle.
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

// ---- Container

Form* Container::OwnerForm() { return parent_ ? parent_->OwnerForm() : nullptr; }

// Passes on the control that is hiding, not the container in between, up to the form, which looks
// after the focus.
void Container::ChildHiding(Control* c) {
    if (parent_) parent_->ChildHiding(c);
}

RECT Container::ContentRect() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r;
}

// The order matters: the children fetch this font through parent_->Font(), and Realign needs the
// children's new bounds_.
void Container::Rescale() {
    if (parent_) font_ = parent_->Font();
    Control::Rescale();
    for (Control* c : children_) c->Rescale();
    Realign();
}

void Container::Realign() {
    if (hwnd_) AlignChildren(ContentRect(), 0);
}

// Each placed control cuts its strip off area for the next. From 600 by 400, a top control 50 high
// leaves y = 50 to 400; a left one 120 wide gets 120 by 350, and the client control the remaining
// 480 by 350. A strip with no room left gets size 0 and not a negative one.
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

// ---- Panel

Panel::Panel(const PanelArgs& a) : args_(a) {
    // Borrowed from the parent and needed before the window exists, as messages sent during
    // creation may ask for it. Rescale fetches it anew.
    font_ = a.parent->Font();
    CreateCustom({"TvPanel", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                  a.parent->hwnd(), ScaleToDpi(a.bounds, a.parent->Dpi()), a.caption});
    Attach(hwnd_, a.parent, a.align, a.bounds);
}

// Asked at each painting and not kept, so that after a change of theme a redraw is enough.
// CLR_INVALID in the arguments stands for the system's colour; a header in high contrast uses the
// highlight pair for ground and text alike.
COLORREF Panel::Color() const {
    if (args_.header && App().highContrast()) return GetSysColor(COLOR_HIGHLIGHT);
    return args_.color == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : args_.color;
}

COLORREF Panel::TextColor() const {
    if (args_.header && App().highContrast()) return GetSysColor(COLOR_HIGHLIGHTTEXT);
    return args_.textColor == CLR_INVALID ? GetSysColor(COLOR_BTNTEXT) : args_.textColor;
}

// A panel that fits its content takes the child's width plus its inset on both sides: a child 100
// wide with bevel 1 and border 4 makes it 110 at 96 dpi. The parent is realigned on a real change
// of width, and the panel's own layout runs in either case.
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

// The children's area lies inside bevel and border; ChildResized adds the same inset, so the two
// must change together.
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
    // Each turn draws a ring one pixel wide and moves inwards. LineTo leaves out its end point, so
    // the last line aims one pixel past the left edge to fill the corner.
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
    // Neither pen is selected any more, as each turn put the old one back; a selected pen must not
    // be deleted.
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
        // Reports the ground as erased: Paint fills the whole area itself, and erasing first would
        // flicker.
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
        // The bevel and the centred caption depend on the size, so the whole panel is drawn again
        // and not just the uncovered part. The base class then lays out the children.
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
    }
    return Container::HandleMessage(msg, wp, lp);
}

// ---- SpeedButton

SpeedButton::SpeedButton(const SpeedButtonArgs& a) : onClick_(a.onClick) {
    CreateCustom({"TvSpeedButton", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, a.parent->hwnd(),
                  ScaleToDpi(a.bounds, a.parent->Dpi()), a.caption});
    // Attach also sends WM_SETFONT, through which font_ gets its first value.
    Attach(hwnd_, a.parent, Align::None, a.bounds);
    theme_ = OpenThemeData(hwnd_, L"Button");
    // Makes the button known to the form, whose ClickMnemonic looks for its letter.
    if (Form* f = a.parent->OwnerForm()) f->AddSpeedButton(this);
}

void SpeedButton::Click() {
    if (!IsWindowVisible(hwnd_) || !onClick_) return;
    // The edge of the event: a click may come from the message loop's
    // keyboard routing as well as from the window procedure.
    try {
        onClick_();
    } catch (const std::exception& e) {
        App().ShowException(e);
    }
}

// Finds the letter after the first single &: "A && &Bc" skips the pair and gives 'B'. Upper case,
// to match the virtual key codes that PreTranslate passes; 0 when the caption has no such letter.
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
    if (theme_) CloseThemeData(theme_);
}

void SpeedButton::Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd_, &r);
    if (theme_) {
        // As the visual style draws a push button; the panel shows at its
        // rounded corners.
        const int state = pressed_ ? PBS_PRESSED : hot_ ? PBS_HOT : PBS_NORMAL;
        if (IsThemeBackgroundPartiallyTransparent(theme_, BP_PUSHBUTTON, state))
            DrawThemeParentBackground(hwnd_, dc, &r);
        DrawThemeBackground(theme_, dc, BP_PUSHBUTTON, state, &r, nullptr);
    } else {
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0));
        // The caption moves with the pushed frame.
        if (pressed_) OffsetRect(&r, 1, 1);
    }
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    std::string caption = Text();
    DrawTextA(dc, caption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    // The rectangle is fetched again below, since the classic pressed look has shifted r.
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
        // The font stays the property of the form that made it; the button keeps the handle alone.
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
        if (theme_) CloseThemeData(theme_);
        theme_ = OpenThemeData(hwnd_, L"Button");
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_MOUSELEAVE:
        SetHot(false);
        return 0;
    case WM_SETTEXT: {
        // The default handling stores the new caption, so it must run before the redraw that reads
        // it back.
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
    case WM_GETOBJECT:
        // Screen readers ask what the window is: a push button, named by its
        // caption, as Windows' own button class answers.
        if (const LRESULT r = AnswerButtonObject(hwnd_, wp, lp, [this] { Click(); })) return r;
        break;
    // The class asks for double clicks, so the second press of a fast pair arrives as
    // WM_LBUTTONDBLCLK; without that case it would be lost.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // No SetFocus: the focus stays where the user left it.
        SetCapture(hwnd_);
        // tracking_ says that a press began here and still lasts, pressed_ that the mouse is
        // inside at the moment. With the capture, moves and the release arrive even from outside
        // the window.
        tracking_ = pressed_ = true;
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (!hot_) SetHot(true);
        if (tracking_) {
            RECT r;
            GetClientRect(hwnd_, &r);
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // Dragged out, the button springs up, and a release there does not click; dragged back
            // in, it goes down again.
            bool inside = PtInRect(&r, p) != 0;
            if (inside != pressed_) {
                pressed_ = inside;
                InvalidateRect(hwnd_, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (tracking_) {
            // Saved before the flags are cleared. Click comes last, when the button is drawn up
            // again and the capture is free, as its handler may open a window or run long.
            bool click = pressed_;
            tracking_ = pressed_ = false;
            ReleaseCapture();
            InvalidateRect(hwnd_, nullptr, TRUE);
            if (click) Click();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the press ends without a click. ReleaseCapture sends this
        // message too, after the flags were cleared.
        tracking_ = pressed_ = false;
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    return Default(msg, wp, lp);
}

// Windows tells of the mouse leaving once per request, so it is asked again each time the button
// turns hot. The classic look has no hot state, hence a redraw with a theme alone.
void SpeedButton::SetHot(bool hot) {
    hot_ = hot;
    if (hot) {
        // Told when the mouse leaves, to draw it plain again.
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&t);
    }
    if (theme_) InvalidateRect(hwnd_, nullptr, TRUE);
}

// ---- CheckBox

CheckBox::CheckBox(const CheckBoxArgs& a) {
    HWND h = CreateStandard("BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, a.parent, a.bounds, a.caption);
    Attach(h, a.parent, Align::None, a.bounds);
    SetChecked(a.checked);
}

bool CheckBox::Checked() const { return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
    SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- Label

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

// Wrapped text keeps its width and takes the height it needs; unwrapped text sets both. The result
// goes into bounds_ and not design_, so a Rescale starts from the designed width, and it measures
// again after the base class has sent the new font.
void Label::AutoSize() {
    const SIZE s = TextExtent(hwnd_, Text(), wordWrap_ ? bounds_.w : 0, DT_NOPREFIX | DT_EXPANDTABS);
    Bounds b = bounds_;
    if (!wordWrap_) b.w = s.cx;
    b.h = s.cy;
    bounds_ = b;
    MoveWindow(hwnd_, b.x, b.y, b.w, b.h, TRUE);
}

// ---- Image

int PictureSizeForDpi(int dpi) {
    // The pictures are made for 96, 120, 144, 168 and 192 dpi, numbered 0 to 4. The smallest that
    // is large enough is chosen: 110 dpi gives 1, the one for 120, and a value above 168 gives 4.
    for (int i = 0; i < 4; ++i)
        if (dpi <= kDesignDpi + 24 * i) return i;
    return 4;
}

Image::Image(const ImageArgs& a) : bitmapId_(a.bitmapId) {
    HWND h = CreateStandard("STATIC", SS_BITMAP | SS_REALSIZECONTROL, 0, a.parent, a.bounds, "");
    Attach(h, a.parent, a.align, a.bounds);
    LoadPicture();
}

Image::~Image() {
    if (bitmap_) DeleteObject(bitmap_);
}

void Image::Rescale() {
    Control::Rescale();
    LoadPicture();
}

// The five sizes are resources with consecutive numbers from bitmapId_ on. When one cannot be
// loaded, the picture and size shown so far stay as they are.
void Image::LoadPicture() {
    const int dpi = Dpi();
    const int size = PictureSizeForDpi(dpi);
    HBITMAP kept = static_cast<HBITMAP>(
        LoadImageA(App().Instance(), MAKEINTRESOURCEA(bitmapId_ + size), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (!kept) return;
    BITMAP bm{};
    GetObjectA(kept, sizeof bm, &bm);
    // The picture at 96 dpi, scaled: the size the layout was made for.
    const int w = ScaleToDpi(UnscaleFromDpi(bm.bmWidth, kDesignDpi + 24 * size), dpi);
    const int h = ScaleToDpi(UnscaleFromDpi(bm.bmHeight, kDesignDpi + 24 * size), dpi);
    HBITMAP shown = kept;
    if (w != bm.bmWidth || h != bm.bmHeight) {
        // Between the kept sizes: the next larger one, shrunk smoothly
        // (above the largest, that one stretched).
        WindowDC screen(nullptr);
        HDC from = CreateCompatibleDC(screen.get());
        HDC to = CreateCompatibleDC(screen.get());
        shown = CreateCompatibleBitmap(screen.get(), w, h);
        HGDIOBJ oldFrom = SelectObject(from, kept);
        HGDIOBJ oldTo = SelectObject(to, shown);
        SetStretchBltMode(to, HALFTONE);
        // Windows requires the brush origin to be set after HALFTONE has been chosen, or the
        // brushes may be misaligned.
        SetBrushOrgEx(to, 0, 0, nullptr);
        StretchBlt(to, 0, 0, w, h, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // Both bitmaps leave their contexts first: a bitmap still selected cannot be deleted, and
        // shown is about to be given to the control.
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        DeleteObject(kept);
    }
    // The control answers with the picture it showed: ours, or a copy it made.
    HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
        SendMessageA(hwnd_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown)));
    if (previous && previous != bitmap_) DeleteObject(previous);
    // The old picture goes after the control has received the new one, so it does not show a
    // deleted bitmap. The check above keeps it from being deleted twice.
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = shown;
    bounds_.w = w;
    bounds_.h = h;
    // Comes after bounds_ is set, as a fitting panel takes its width from there.
    if (parent_) parent_->ChildResized(this);
}

// ---- Memo

Memo::Memo(const MemoArgs& a) {
    HWND h = CreateStandard("EDIT", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                            WS_EX_CLIENTEDGE, a.parent, a.bounds, "");
    // The log of a large install is far longer than the default limit.
    SendMessageA(h, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    Attach(h, a.parent, a.align, a.bounds);
}

void Memo::Clear() { SetWindowTextA(hwnd_, ""); }

void Memo::Append(const std::string& text) {
    // Past the end is the end: measuring the whole text would cost more the
    // longer it grows.
    SendMessageA(hwnd_, EM_SETSEL, 0x7FFFFFFE, 0x7FFFFFFE);
    SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Memo::ReplaceAll(const std::string& text) {
    // From 0 to -1 selects the whole text, which the next message replaces. Its FALSE means that
    // the change cannot be undone.
    SendMessageA(hwnd_, EM_SETSEL, 0, -1);
    SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Memo::Prepend(const std::string& text) {
    DWORD selStart = 0, selEnd = 0;
    SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    const LRESULT firstShown = SendMessageA(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LRESULT linesBefore = SendMessageA(hwnd_, EM_GETLINECOUNT, 0, 0);
    // Not drawn until the view is back where it was: no flicker.
    SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(hwnd_, EM_SETSEL, 0, 0);
    SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // The caret now ends the inserted text: its position is the inserted
    // length in the control's own units.
    DWORD inserted = 0;
    SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&inserted), 0);
    SendMessageA(hwnd_, EM_SETSEL, selStart + inserted, selEnd + inserted);
    // Counted by the control itself, so lines that arise from wrapping are included.
    const LRESULT added = SendMessageA(hwnd_, EM_GETLINECOUNT, 0, 0) - linesBefore;
    const LRESULT nowShown = SendMessageA(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
    // The scroll is relative, and the insertion may have moved the view to the caret, so the
    // present top line is taken off.
    SendMessageA(hwnd_, EM_LINESCROLL, 0, firstShown + added - nowShown);
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    // The frame too: the scroll box has moved.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

int Memo::VisibleLines() const {
    RECT r{};
    SendMessageA(hwnd_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    TEXTMETRICA tm{};
    {
        WindowDC dc(hwnd_);
        HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc.get(), &tm);
        SelectObject(dc.get(), old);
    }
    // Also the case when the metrics could not be read: tm is still zero, and the division below
    // must not run.
    if (tm.tmHeight <= 0) return 1;
    // Rounded up, so a line partly shown counts: 100 pixels at a height of 16 give 7.
    return std::max<int>(1, (r.bottom - r.top + tm.tmHeight - 1) / tm.tmHeight);
}

StringList Memo::Lines() const { return SplitLines(Text()); }

// ---- Form

namespace {

// Both styles go into creating the window and into computing its frame size; the two uses must
// agree, or the client area would not have the designed size.
const DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
// A tool-window frame; WS_EX_APPWINDOW keeps the program on the taskbar.
const DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

// Called when the face exists; the 0 ends the enumeration, as one match is enough.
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

// The caller owns the font and must delete it. Where the outline twin is not installed, the face
// asked for is kept.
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

// The window is first made at the 96-dpi size, because its monitor and thus its dpi are not known
// before it exists. Font and final size follow from that dpi.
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
    // A window does not own the icons it is given, so the form keeps the handles. The new ones are
    // set before the old ones are destroyed.
    HICON big = load(SM_CXICON), small = load(SM_CXSMICON);
    if (big) SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small) SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
    icon_ = big;
    smallIcon_ = small;
}

// The new font must be in place before the children rescale, as they fetch it from here, and the
// old one is deleted after they have let go of it. An unchanged dpi does nothing.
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
        // Cut loose first, so that messages sent by DestroyWindow do not reach an object half
        // destroyed. The font goes after the window, whose controls use it.
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        DestroyWindow(h);
    }
    if (font_) DeleteObject(font_);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

void Form::Show() {
    // Centred on the primary screen the first time: a window of 800 by 600 on 1920 by 1080 goes to
    // (560, 240). Later calls leave it where the user put it.
    if (!shownOnce_) {
        shownOnce_ = true;
        RECT r;
        GetWindowRect(hwnd_, &r);
        int w = r.right - r.left, h = r.bottom - r.top;
        SetWindowPos(hwnd_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    // After ShowWindow, since before it no control of the form counts as visible.
    if (initialFocus_ && IsWindowVisible(initialFocus_)) ::SetFocus(initialFocus_);
    UpdateWindow(hwnd_);
}

// Posted, so that the event now running finishes first and the request passes through the same
// checks as the user's own.
void Form::Close() { PostMessageA(hwnd_, WM_CLOSE, 0, 0); }

void Form::SetBusy(bool busy) {
    busy_ = busy;
    lastAnswer_ = GetTickCount();
    // A close asked for during the work was put off by WM_CLOSE and is now made good.
    if (!busy && closeDeferred_) {
        closeDeferred_ = false;
        Close();
    }
}

// For long work that does not return to the message loop: the peek delivers messages sent by other
// threads and leaves the user's input waiting in the queue. It runs at most once in 50 ms. The
// unsigned difference holds when the tick count wraps: from 0xFFFFFFF0 to 0x20 it is 48.
void Form::AnswerSentMessages() {
    const DWORD now = GetTickCount();
    if (now - lastAnswer_ < 50) return;
    lastAnswer_ = now;
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void Form::Realign() {
    // Showing the scroll bar changes the client area and sends WM_SIZE, which calls this method
    // again; inRealign_ stops that.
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
        // Read again, as the scroll bar has taken or given back some of the width.
        GetClientRect(hwnd_, &client);
    }
    if (need) {
        // With 700 pixels of top controls in a client height of 500, the position lies between 0
        // and 200. The range ends at 699 because its end is inclusive: Windows then stops the
        // thumb at 699 - 500 + 1 = 200.
        scrollPos_ = std::clamp(scrollPos_, 0, std::max(0, tops - static_cast<int>(client.bottom)));
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, tops - 1, static_cast<UINT>(client.bottom),
                      scrollPos_, 0};
        SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    } else {
        scrollPos_ = 0;
    }
    RECT area{0, 0, client.right, std::max(static_cast<int>(client.bottom), tops)};
    AlignChildren(area, scrollPos_);
    // AlignChildren leaves out the controls without alignment, but they must scroll as well.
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
    // Simply far past the end. Realign brings a position outside the range back into it, so the
    // cases above need no limits of their own.
    case SB_BOTTOM: pos = 1 << 20; break;
    default: return;
    }
    scrollPos_ = pos;
    Realign();
}

void Form::ChildHiding(Control* c) {
    if (c->HasFocus()) FocusNext(true);
}

// Moves the focus to the next usable window in tabOrder_, going round at the ends, and returns
// false when there is none.
bool Form::FocusNext(bool forward) {
    if (tabOrder_.empty()) return false;
    HWND focus = GetFocus();
    int n = static_cast<int>(tabOrder_.size());
    int cur = -1;
    for (int i = 0; i < n; ++i)
        if (tabOrder_[i] == focus || IsChild(tabOrder_[i], focus)) cur = i;
    for (int step = 1; step <= n; ++step) {
        // With 4 windows, forward from 3 gives 0 and backward from 0 gives 3; the added n is
        // needed as % of a negative number is not positive in C++. Without a current window the
        // search starts at the first or the last.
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

// Takes an upper-case letter or a digit. Hidden buttons are passed over, so the same letter may
// serve on pages that are not shown together.
bool Form::ClickMnemonic(char letter) {
    for (SpeedButton* b : speedButtons_)
        if (b->Mnemonic() == letter && IsWindowVisible(b->hwnd())) {
            b->Click();
            return true;
        }
    return false;
}

// Sees a key press before it is translated and dispatched; true means that it is used up and the
// focused control gets neither the key nor its character. The order is keyHandlers_, then Tab,
// then the mnemonics.
bool Form::PreTranslate(MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    for (auto& h : keyHandlers_) {
        try {
            if (h(msg)) return true;
        } catch (const std::exception& e) {
            App().ShowException(e);
            // A handler that failed counts as having used the key; otherwise the key would also
            // act elsewhere after the error box.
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
    // Ctrl with a letter stays with the control, and so does AltGr, which Windows reports as Ctrl
    // and Alt together.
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
        // The focus is noted when the window loses activation and given back when it returns:
        // first to the control that had it, then to initialFocus_, then to the first usable one.
        // Returning 0 skips the default handling, which would set the focus to the form itself.
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(hwnd_, f)) savedFocus_ = f;
        } else {
            HWND f = savedFocus_ && IsWindowVisible(savedFocus_) ? savedFocus_ : initialFocus_;
            if (f && IsWindowVisible(f)) ::SetFocus(f);
            else FocusNext(true);
        }
        return 0;
    case WM_CLOSE:
        // While busy the window stays. The handler, if set, decides what to do; without one the
        // request waits for SetBusy(false).
        if (busy_) {
            if (onCloseWhileBusy)
                onCloseWhileBusy();
            else
                closeDeferred_ = true;
            return 0;
        }
        // Runs while the window and its controls still exist, so their contents can still be read.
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
