#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Dpi.h"
#include "../platform/TextFile.h"

// A small windowing toolkit on plain Win32: thin control wrappers that hold
// their HWND, built from argument structs, laid out by alignment. Places and
// sizes are given in pixels at 96 dpi and follow the window's dpi.
namespace plat {

// The text of any window.
std::string WindowText(HWND h);
// The size text takes in a window's own font: wrapped at wrapWidth when that
// is above 0, else on one line; format adds DT_NOPREFIX and the like.
SIZE TextExtent(HWND h, const std::string& text, int wrapWidth, UINT format);
// Text as a word-wrapped label shows it in maxWidth pixels: a word wider
// than that (a path without blanks), which Windows' wrap would cut, is
// broken after the last backslash that fits, line by line.
std::string BreakLongPaths(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& width);

enum class Align { None, Top, Left, Client };

struct Bounds {
    int x = 0, y = 0, w = 0, h = 0;
};

// The edges are scaled, not the size: controls that meet at 96 dpi still
// meet, and do not overlap, at every other.
inline Bounds ScaleToDpi(const Bounds& b, int dpi) {
    const int x = ScaleToDpi(b.x, dpi), y = ScaleToDpi(b.y, dpi);
    return {x, y, ScaleToDpi(b.x + b.w, dpi) - x, ScaleToDpi(b.y + b.h, dpi) - y};
}

class Container;
class Form;

class Control {
public:
    Control() = default;
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND hwnd() const { return hwnd_; }
    // The control's own visibility, whatever its parents show.
    bool Visible() const;
    void SetVisible(bool visible);
    // A disabled control is drawn so and takes no input.
    bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    virtual void SetEnabled(bool enabled);
    std::string Text() const;
    void SetText(const std::string& text);
    void SetFocus();
    // True when this window or one inside it has the keyboard focus.
    bool HasFocus() const;
    // Place and size in the parent in pixels, as laid out.
    const Bounds& Layout() const { return bounds_; }
    // Moves a control its parent does not align, in pixels.
    void MoveTo(int x, int y);
    // The dpi the control is drawn at: its window's.
    virtual int Dpi() const;
    int Scale(int designPixels) const { return ScaleToDpi(designPixels, Dpi()); }

protected:
    friend class Container;
    friend class Form;
    // b: place and size at 96 dpi.
    void Attach(HWND h, Container* parent, Align align, const Bounds& b);
    void Place(const Bounds& b, int scrollY);
    // Follows a change of the window's dpi: place, size and font.
    virtual void Rescale();

    HWND hwnd_ = nullptr;
    Container* parent_ = nullptr;
    Align align_ = Align::None;
    Bounds design_; // place and size at 96 dpi
    Bounds bounds_; // place and size in the parent in pixels, as laid out (not shifted by scrolling)
};

// A window of our own class whose messages reach HandleMessage. The object
// is bound to its HWND once, at WM_NCCREATE.
class CustomControl : public Control {
public:
    ~CustomControl() override;

protected:
    struct CreateArgs {
        const char* className;
        DWORD style = 0;
        DWORD exStyle = 0;
        HWND parent = nullptr;
        Bounds bounds;
        std::string text;
        HCURSOR cursor = nullptr;
    };
    void CreateCustom(const CreateArgs& a);
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd_, msg, wp, lp); }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// A control that lays out the controls inside it by their alignment.
class Container : public CustomControl {
public:
    HFONT Font() const { return font_; }
    void AddChild(Control* c) { children_.push_back(c); }
    virtual void Realign();
    virtual Form* OwnerForm();
    // Called before a control inside is hidden.
    virtual void ChildHiding(Control* c);
    // Called when a control inside took another size of its own accord.
    virtual void ChildResized(Control*) { Realign(); }

protected:
    void Rescale() override;
    // The area inside borders and bevels where aligned children go.
    virtual RECT ContentRect() const;
    void AlignChildren(RECT area, int scrollY);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

    std::vector<Control*> children_;
    HFONT font_ = nullptr;
};

struct PanelArgs {
    Container* parent = nullptr;
    Align align = Align::None;
    Bounds bounds;
    std::string caption;
    COLORREF color = CLR_INVALID;   // CLR_INVALID: the dialog colour
    COLORREF textColor = CLR_INVALID;
    // A strip that heads a part of the window: in a high-contrast theme it
    // takes the theme's colours for selected text instead of its own.
    bool header = false;
    int bevelWidth = 1;
    bool lowered = false;
    int borderWidth = 0;
    // Its width follows the control inside (a picture) at every dpi.
    bool fitContent = false;
};

class Panel : public Container {
public:
    explicit Panel(const PanelArgs& a);
    COLORREF Color() const;
    COLORREF TextColor() const;
    void ChildResized(Control* c) override;

protected:
    RECT ContentRect() const override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Paint(HDC dc);
    PanelArgs args_;
};

struct SpeedButtonArgs {
    Container* parent = nullptr;
    Bounds bounds;
    std::string caption;    // "&" marks the mnemonic letter
    std::function<void()> onClick;
    std::string accessibleName; // what a screen reader says; empty: the caption
};

// A push button: a click leaves the focus where it is; Tab reaches it, and
// Space or Enter press it then.
class SpeedButton : public CustomControl {
public:
    explicit SpeedButton(const SpeedButtonArgs& a);
    ~SpeedButton() override;
    // Runs the click action; a hidden button does not react.
    void Click();
    // The upper-case mnemonic letter, or 0.
    char Mnemonic() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Paint(HDC dc);
    void SetHot(bool hot);
    bool PointerOver() const;
    std::function<void()> onClick_;
    std::string accessibleName_;
    HFONT font_ = nullptr;
    HANDLE theme_ = nullptr; // the visual style's button, when one is active
    bool pressed_ = false;
    bool tracking_ = false;
    bool hot_ = false;
};

struct CheckBoxArgs {
    Container* parent = nullptr;
    Bounds bounds;
    std::string caption;
    bool checked = false;
};

class CheckBox : public Control {
public:
    explicit CheckBox(const CheckBoxArgs& a);
    bool Checked() const;
    void SetChecked(bool checked);
};

struct LabelArgs {
    Container* parent = nullptr;
    Bounds bounds;        // with wordWrap the width is kept and the height follows the text
    std::string text;
    bool wordWrap = false;
};

// Static text that sizes itself to its text.
class Label : public Control {
public:
    explicit Label(const LabelArgs& a);
    // Shown with long paths broken at backslashes where it wraps.
    void SetCaption(const std::string& text);

protected:
    void Rescale() override;

private:
    void AutoSize();
    bool wordWrap_;
    std::string caption_; // as given, before long paths are broken
};

struct ProgressBarArgs {
    Container* parent = nullptr;
    Bounds bounds;
    int maximum = 100;
};

// The standard progress bar (themed where a visual style is active; a
// screen reader reads its value).
class ProgressBar : public Control {
public:
    explicit ProgressBar(const ProgressBarArgs& a);
    void SetRange(int maximum);
    void SetPosition(int position);
    int Position() const { return position_; }
    int Maximum() const { return maximum_; }

private:
    int maximum_ = 0;
    int position_ = 0;
};

struct ImageArgs {
    Container* parent = nullptr;
    Align align = Align::None;
    Bounds bounds;
    int bitmapId = 0;   // resource id of the picture
};

// A bitmap resource, kept at several sizes: bitmapId for 96 dpi, the next
// ids for 120, 144, 168 and 192 dpi. The control takes the picture's size.
class Image : public Control {
public:
    explicit Image(const ImageArgs& a);
    ~Image() override;

protected:
    void Rescale() override;

private:
    void LoadPicture();
    int bitmapId_;
    HBITMAP bitmap_ = nullptr;
};

// Which of the sizes kept for 96, 120, 144, 168 and 192 dpi (0 to 4) a
// picture is drawn from at a dpi: the exact one, else the next larger,
// shrunk; up to 200 % never one enlarged, which blurs.
int PictureSizeForDpi(int dpi);

struct MemoArgs {
    Container* parent = nullptr;
    Align align = Align::None;
    Bounds bounds;
};

// Editable multi-line text with a vertical scroll bar and wrapped lines.
class Memo : public Control {
public:
    explicit Memo(const MemoArgs& a);
    void Clear();
    // Appends text at the end without moving the view elsewhere.
    void Append(const std::string& text);
    // Replaces the whole text in one change, which leaves the caret at the
    // end of the new text and the view following the caret.
    void ReplaceAll(const std::string& text);
    // Inserts text before everything else, keeping the selection and what
    // the view shows where they were.
    void Prepend(const std::string& text);
    // Inserts text at a position (in the control's own units), which must
    // lie before the selection and the rows shown, and gives where the
    // inserted text ends; the selection and the view stay on what they were.
    size_t InsertAt(size_t at, const std::string& text);
    // Replaces everything from a position on, in one change that is drawn
    // once. The view follows the end, unless it was scrolled back from it:
    // then it stays on the rows it showed.
    void ReplaceFrom(size_t at, const std::string& text);
    // How many lines of text the view has room for.
    int VisibleLines() const;
    StringList Lines() const;
    void SetReadOnly(bool readOnly);
};

struct FormArgs {
    std::string caption;
    int clientWidth = 0;    // at 96 dpi
    int clientHeight = 0;
    int iconId = 0;
    const char* fontName = "MS Sans Serif";
    int fontHeight = -11;
};

// A top-level window with a sizeable tool-window frame. It stacks its
// top-aligned controls, scrolls vertically when they do not fit, and routes
// the keyboard: Tab order, speed-button mnemonics, Alt+Down in folder fields.
class Form : public Container {
public:
    explicit Form(const FormArgs& a);
    ~Form() override;
    void Show();
    void Close();
    // Keyboard handling before the message is dispatched; true when taken.
    bool PreTranslate(MSG& msg);
    void SetTabOrder(std::vector<HWND> order) { tabOrder_ = std::move(order); }
    void SetInitialFocus(HWND h) { initialFocus_ = h; }
    void AddSpeedButton(SpeedButton* b) { speedButtons_.push_back(b); }
    void AddKeyHandler(std::function<bool(const MSG&)> handler) { keyHandlers_.push_back(std::move(handler)); }
    // Moves the focus along the tab order; returns false when nothing can take it.
    bool FocusNext(bool forward);
    bool ScrollBarShown() const { return scrollShown_; }
    // While busy with a long task on its own thread, the window still answers
    // the messages other threads and processes send it (AnswerSentMessages),
    // so Windows never counts it as hung; a request to close it then waits
    // until the task is done.
    void SetBusy(bool busy);
    // What a request to close does while busy; without it the close waits
    // until the task is done.
    std::function<void()> onCloseWhileBusy;
    // Handles the messages sent to this thread, at most every 50 ms: it takes
    // no input and dispatches no posted message, so no handler of the window
    // runs.
    void AnswerSentMessages();
    void Realign() override;
    Form* OwnerForm() override { return this; }
    void ChildHiding(Control* c) override;
    int Dpi() const override { return dpi_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    virtual void OnClose() {}

private:
    bool ClickMnemonic(char letter);
    void Scroll(int code, int thumb);
    // Moves everything to another dpi: fonts, icons, places and sizes.
    void ChangeDpi(int dpi);
    void LoadIcons();
    // Window, frame and every control, in the new size, colours or style.
    void RedrawAll();

    FormArgs args_;
    int dpi_ = kDesignDpi;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool shownOnce_ = false;
    bool scrollShown_ = false;
    int scrollPos_ = 0;
    bool inRealign_ = false;
    bool busy_ = false;
    bool closeDeferred_ = false;
    DWORD lastAnswer_ = 0;
    HWND initialFocus_ = nullptr;
    HWND savedFocus_ = nullptr;
    std::vector<HWND> tabOrder_;
    std::vector<SpeedButton*> speedButtons_;
    std::vector<std::function<bool(const MSG&)>> keyHandlers_;
};

} // namespace plat
