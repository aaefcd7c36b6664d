#include "WindowFixture.h"

#include <oleacc.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "engine/OrvFiles.h"
#include "platform/SystemLibraries.h"

using State = TFSetup::State;

namespace {

// One row of the layout table. A negative w skips the width just as a negative h skips the height,
// and a null text skips the caption; x, y, the parent and visible are compared in each row.
struct Expect {
    const char* name;
    HWND hwnd;
    HWND parent;
    int x, y, w, h; // h < 0: not checked
    const char* text;
    bool visible;
};

// Compares each row with the live window. The corners are converted to the client area of the
// window's actual parent, so a control under the wrong parent usually fails on position as well as
// on the parent check.
void CheckControls(const std::vector<Expect>& table) {
    for (const auto& e : table) {
        // Adds the row's name to failures raised below; without it they would all point at the
        // same line of the loop.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.parent, GetParent(e.hwnd));
        RECT r;
        GetWindowRect(e.hwnd, &r);
        // The count of 2 converts the rectangle as two points, top left and bottom right, from
        // screen to parent coordinates.
        MapWindowPoints(nullptr, GetParent(e.hwnd), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(e.x, r.left);
        EXPECT_EQ(e.y, r.top);
        if (e.w >= 0) {
            EXPECT_EQ(e.w, r.right - r.left);
        }
        if (e.h >= 0) {
            EXPECT_EQ(e.h, r.bottom - r.top);
        }
        if (e.text) {
            // Holds 511 characters and the terminator, so a longer expected text would be cut here
            // and could not match.
            char buf[512] = {};
            GetWindowTextA(e.hwnd, buf, sizeof buf);
            EXPECT_STREQ(e.text, buf);
        }
        // Looks at the window's own style bit, not at whether it can be seen. That is why the
        // children of the hidden pAdvanced are listed as visible: true in their rows, false in the
        // panel's.
        EXPECT_EQ(e.visible, (GetWindowLongPtrA(e.hwnd, GWL_STYLE) & WS_VISIBLE) != 0);
    }
}

} // namespace

TEST_F(WindowFixture, InitialLayoutFollowsTheDesign) {
    TFSetup& f = Open();
    RECT client;
    GetClientRect(f.hwnd(), &client);
    EXPECT_EQ(611, client.right);
    EXPECT_EQ(354, client.bottom);
    EXPECT_EQ("Tempovar Installer/Migration Assistant", f.Text());
    EXPECT_TRUE(GetWindowLongPtrA(f.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongPtrA(f.hwnd(), GWL_STYLE) & WS_THICKFRAME);
    // The mask is false only when both bits are clear, so either box alone fails the check.
    EXPECT_FALSE(GetWindowLongPtrA(f.hwnd(), GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

    HWND top = f.hwnd(), ctl = f.pControlArea.hwnd(), adv = f.pAdvanced.hwnd();
    // With pAdvanced hidden, Panel1 takes the same top, 189, directly under the control area. The
    // heights then fill the client area: 189 + 16 = 205 for the top of the log, and 205 + 149 =
    // 354.
    CheckControls({
        {"pControlArea", ctl, top, 0, 0, 611, 189, "", true},
        {"pTitle", f.pTitle.hwnd(), ctl, 6, 6, 204, 177, nullptr, true},
        {"Image1", f.Image1.hwnd(), f.pTitle.hwnd(), 2, 2, 200, 167, nullptr, true},
        {"lIntro", f.lIntro.hwnd(), ctl, 224, 8, 370, -1, kWelcomeText, true},
        {"sbRunAndClose", f.sbRunAndClose.hwnd(), ctl, 256, 112, 145, 22, "&Run Tempovar and Quit", false},
        {"sbClose", f.sbClose.hwnd(), ctl, 432, 112, 97, 22, "&Just Quit", false},
        {"cbStartWithWindows", f.cbStartWithWindows.hwnd(), ctl, 225, 122, 296, 16,
         "Start Tempovar automatically when Windows starts", true},
        {"cbDoDesktop", f.cbDoDesktop.hwnd(), ctl, 225, 138, 256, 17, "Create a shortcut to Tempovar on your desktop",
         true},
        {"sbGo", f.sbGo.hwnd(), ctl, 276, 163, 75, 22, "&Go", true},
        {"sbCancel", f.sbCancel.hwnd(), ctl, 364, 163, 77, 22, "&Cancel", true},
        {"sbAdvanced", f.sbAdvanced.hwnd(), ctl, 488, 163, 110, 22, "&Advanced Options", true},
        {"pAdvanced", adv, top, 0, 189, 611, 75, "", false},
        {"Panel2", f.Panel2.hwnd(), adv, 1, 1, 609, 16, "Advanced Options", true},
        {"Label1", f.Label1.hwnd(), adv, 10, 28, -1, -1, "Tempovar Location:", true},
        {"eInstallPath", f.eInstallPath.hwnd(), adv, 112, 24, 491, 21, nullptr, true},
        {"cbDoProgramGroup", f.cbDoProgramGroup.hwnd(), adv, 11, 51, 175, 17, "Create/Update Program Group", true},
        {"eProgramGroup", f.eProgramGroup.hwnd(), adv, 186, 49, 417, 21, nullptr, true},
        {"Panel1", f.Panel1.hwnd(), top, 0, 189, 611, 16, "Log", true},
        {"mLog", f.mLog.hwnd(), top, 0, 205, 611, 149, "", true},
    });
    EXPECT_TRUE(f.cbStartWithWindows.Checked());
    EXPECT_TRUE(f.cbDoDesktop.Checked());
    EXPECT_TRUE(f.cbDoProgramGroup.Checked());
    EXPECT_EQ(State::Initial, f.CurrentState());
    // The welcome text grows the label to fit its lines.
    EXPECT_GT(PlaceOf(f.lIntro.hwnd()).bottom - PlaceOf(f.lIntro.hwnd()).top, 60);
    // The browse button is 21 pixels wide, at the right of the field.
    RECT b = PlaceOf(f.eInstallPath.ButtonHwnd());
    EXPECT_EQ(21, b.right - b.left);
    EXPECT_FALSE(GetWindowLongPtrA(f.mLog.hwnd(), GWL_STYLE) & ES_AUTOHSCROLL) << "long lines wrap";
    EXPECT_TRUE(GetWindowLongPtrA(f.mLog.hwnd(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongPtrA(f.mLog.hwnd(), GWL_STYLE) & ES_READONLY);
    // Centred on the screen.
    RECT w;
    GetWindowRect(f.hwnd(), &w);
    // The tolerance of one pixel absorbs the halves lost in the integer divisions when a size is
    // odd.
    EXPECT_NEAR(GetSystemMetrics(SM_CXSCREEN) / 2, (w.left + w.right) / 2, 1);
    EXPECT_NEAR(GetSystemMetrics(SM_CYSCREEN) / 2, (w.top + w.bottom) / 2, 1);
}

TEST_F(WindowFixture, AdvancedOptionsPushesTheLogDownAndStays) {
    TFSetup& f = Open();
    f.sbAdvanced.Click();
    EXPECT_EQ(State::Advanced, f.CurrentState());
    EXPECT_FALSE(f.sbAdvanced.Visible());
    // The panel's 75 pixels come out of the log: Panel1 moves from 189 to 264, the log from 205 to
    // 280, and its height drops from 149 to 74, so the bottom edge stays at 354.
    CheckControls({
        {"pAdvanced", f.pAdvanced.hwnd(), f.hwnd(), 0, 189, 611, 75, nullptr, true},
        {"Panel1", f.Panel1.hwnd(), f.hwnd(), 0, 264, 611, 16, nullptr, true},
        {"mLog", f.mLog.hwnd(), f.hwnd(), 0, 280, 611, 74, nullptr, true},
    });
    // IsWindowVisible also requires each parent to be visible, so this proves that the panel
    // really opened, which the style bit of the field alone would not.
    EXPECT_TRUE(IsWindowVisible(f.eInstallPath.EditHwnd()));
    EXPECT_TRUE(f.sbGo.Visible() && f.sbCancel.Visible());
    f.pAdvanced.SetVisible(false); // the stacking closes up again
    EXPECT_EQ(189, PlaceOf(f.Panel1.hwnd()).top);
    EXPECT_EQ(205, PlaceOf(f.mLog.hwnd()).top);
}

TEST_F(WindowFixture, PanelsStretchWithTheWindowAndScrollWhenShort) {
    TFSetup& f = Open();
    RECT w;
    GetWindowRect(f.hwnd(), &w);
    // SetWindowPos takes the outer size, while the layout is stated in client pixels. The
    // difference between the two is measured once here and added to each size asked for below.
    const int frameW = (w.right - w.left) - 611, frameH = (w.bottom - w.top) - 354;
    SetWindowPos(f.hwnd(), nullptr, 0, 0, 800 + frameW, 150 + frameH, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    // A client height of 150 is less than the control area's 189 alone, so the content no longer
    // fits and the log is squeezed to nothing.
    EXPECT_TRUE(f.ScrollBarShown());
    RECT c;
    GetClientRect(f.hwnd(), &c);
    // Compared with the measured client width and not with 800, because the vertical scroll bar
    // takes its width out of the client area.
    EXPECT_EQ(c.right, PlaceOf(f.pControlArea.hwnd()).right);
    EXPECT_EQ(276, PlaceOf(f.sbGo.hwnd()).left) << "controls inside keep their place";
    EXPECT_EQ(0, PlaceOf(f.mLog.hwnd()).bottom - PlaceOf(f.mLog.hwnd()).top);
    // One line down moves the content by 8 pixels, so the top panel lands at -8.
    SendMessageA(f.hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(-8, PlaceOf(f.pControlArea.hwnd()).top);
    SetWindowPos(f.hwnd(), nullptr, 0, 0, 611 + frameW, 354 + frameH, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_FALSE(f.ScrollBarShown());
    // Growing the window back must also undo the scroll offset; otherwise the top panel would stay
    // at -8 with no bar left to bring it back.
    EXPECT_EQ(0, PlaceOf(f.pControlArea.hwnd()).top);
}

TEST_F(WindowFixture, TabReachesEveryVisibleControlInOrderWithTheButtonsLast) {
    TFSetup& f = Open();
    EXPECT_EQ(f.cbStartWithWindows.hwnd(), GetFocus());
    // Gives each focusable window a readable name, so a wrong order shows up as a list of words.
    // The order of the pairs does not matter, as they are searched by handle.
    const std::vector<std::pair<HWND, const char*>> names{
        {f.cbStartWithWindows.hwnd(), "Startup box"}, {f.cbDoDesktop.hwnd(), "Desktop box"},
        {f.mLog.hwnd(), "log"}, {f.eProgramGroup.EditHwnd(), "group field"},
        {f.eProgramGroup.ButtonHwnd(), "group ..."}, {f.cbDoProgramGroup.hwnd(), "group box"},
        {f.eInstallPath.EditHwnd(), "folder field"}, {f.eInstallPath.ButtonHwnd(), "folder ..."},
        {f.sbGo.hwnd(), "Go"}, {f.sbCancel.hwnd(), "Cancel"}, {f.sbAdvanced.hwnd(), "Advanced Options"}};
    // Presses Tab the given number of times and joins the names of the windows that got the focus.
    // A window missing from the list appears as "?", so an unexpected stop fails the comparison.
    auto walk = [&](int presses) {
        std::string seen;
        for (int i = 0; i < presses; ++i) {
            Key(VK_TAB, false);
            const HWND h = GetFocus();
            const auto n = std::find_if(names.begin(), names.end(), [&](const auto& p) { return p.first == h; });
            seen += std::string(seen.empty() ? "" : ", ") + (n == names.end() ? "?" : n->second);
        }
        return seen;
    };
    // Six presses for six stops: the last one comes back to the Startup box, which proves that the
    // order closes into a ring.
    EXPECT_EQ("Desktop box, log, Go, Cancel, Advanced Options, Startup box", walk(6));
    // The panel opened, with the focus in its first field: its fields and
    // their buttons join in; the Advanced Options button, hidden now, is
    // passed over.
    f.sbAdvanced.Click();
    EXPECT_EQ(f.eInstallPath.EditHwnd(), GetFocus());
    // Ten stops now, the eleven named windows less the hidden Advanced Options button, so the
    // eleventh press is back at the first name of the list.
    EXPECT_EQ("folder ..., Go, Cancel, Startup box, Desktop box, log, group field, group ..., group box, "
              "folder field, folder ...",
              walk(11));
}

namespace {

// Returns the accessible object of the window's client area, or null on failure. The caller owns
// the reference and must call Release on it.
IAccessible* AccessibleOf(HWND hwnd) {
    IAccessible* acc = nullptr;
    return SUCCEEDED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                reinterpret_cast<void**>(&acc)))
               ? acc
               : nullptr;
}

// Builds the argument that asks an accessible object about itself and not about one of its
// children. It holds a plain integer, so it needs no VariantClear.
VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// The starting role of -1 matches no real role, so a window that gives no answer fails the role
// comparison.
struct Heard {
    long role = -1;
    std::string name;
    long state = 0;
};

// What a screen reader learns of a window.
Heard Hear(HWND hwnd) {
    // Each of the three answers is taken only if its call succeeds, so one refused query leaves
    // its default and the others still count.
    Heard h;
    IAccessible* acc = AccessibleOf(hwnd);
    if (!acc) return h;
    VARIANT v;
    VariantInit(&v);
    // A role may also be delivered as a string, so the type is checked before the number is read.
    if (SUCCEEDED(acc->get_accRole(Self(), &v)) && v.vt == VT_I4) h.role = v.lVal;
    BSTR text = nullptr;
    if (SUCCEEDED(acc->get_accName(Self(), &text)) && text) {
        // Cuts each wide character down to one byte, which keeps plain ASCII names intact; an
        // expected name with other characters would not compare correctly.
        for (const wchar_t* c = text; *c; ++c) h.name += static_cast<char>(*c);
        // The string returned by get_accName belongs to the caller, who has to free it.
        SysFreeString(text);
    }
    VariantInit(&v);
    if (SUCCEEDED(acc->get_accState(Self(), &v)) && v.vt == VT_I4) h.state = v.lVal;
    acc->Release();
    return h;
}

} // namespace

TEST_F(WindowFixture, ScreenReadersHearEachControlByRoleNameAndStateAndPressWithoutWaiting) {
    TFSetup& f = Open();
    // The press is posted: the reader's call returns before Advanced
    // Options opens, which it does once the window reads its messages.
    IAccessible* advanced = AccessibleOf(f.sbAdvanced.hwnd());
    ASSERT_TRUE(advanced);
    VARIANT self = Self();
    EXPECT_TRUE(SUCCEEDED(advanced->accDoDefaultAction(self)));
    advanced->Release();
    // Checked before Pump on purpose: a press handled inside the call would already have changed
    // the state.
    EXPECT_EQ(State::Initial, f.CurrentState()) << "pressed inside the reader's call";
    Pump();
    EXPECT_EQ(State::Advanced, f.CurrentState());
    struct Case {
        HWND hwnd;
        long role;
        std::string name;
    };
    // The spoken names carry no mnemonic sign or closing colon: the caption "&Go" is heard as
    // "Go", and the folder field is "Tempovar Location" although the label beside it ends in a
    // colon. Hidden controls can be in the list because only role and name are compared.
    const Case cases[] = {
        {f.sbGo.hwnd(), ROLE_SYSTEM_PUSHBUTTON, "Go"},
        {f.sbCancel.hwnd(), ROLE_SYSTEM_PUSHBUTTON, "Cancel"},
        {f.sbRunAndClose.hwnd(), ROLE_SYSTEM_PUSHBUTTON, "Run Tempovar and Quit"},
        {f.eInstallPath.EditHwnd(), ROLE_SYSTEM_TEXT, "Tempovar Location"},
        {f.eInstallPath.ButtonHwnd(), ROLE_SYSTEM_PUSHBUTTON, "Browse for the Tempovar location..."},
        {f.eProgramGroup.EditHwnd(), ROLE_SYSTEM_TEXT, "Program Group"},
        {f.eProgramGroup.ButtonHwnd(), ROLE_SYSTEM_PUSHBUTTON, "Browse for the program group folder..."},
        {f.mLog.hwnd(), ROLE_SYSTEM_TEXT, "Log"},
    };
    for (const auto& c : cases) {
        const Heard h = Hear(c.hwnd);
        EXPECT_EQ(c.role, h.role) << c.name;
        EXPECT_EQ(c.name, h.name);
    }
    // The welcome text as sentences, not lines run together.
    EXPECT_EQ(0u, Hear(f.lIntro.hwnd()).name.find("Welcome to the Tempovar Inatall/Migration Assistant. Most Users "))
        << Hear(f.lIntro.hwnd()).name;
    // States as the system's own buttons report them.
    EXPECT_TRUE(Hear(f.sbRunAndClose.hwnd()).state & STATE_SYSTEM_INVISIBLE) << "hidden until the run ends";
    // One mask for three states: the button must be neither hidden, disabled nor pressed. The
    // lines below then set a state at a time and look for its bit.
    EXPECT_FALSE(Hear(f.sbGo.hwnd()).state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_PRESSED));
    f.sbGo.SetEnabled(false);
    EXPECT_TRUE(Hear(f.sbGo.hwnd()).state & STATE_SYSTEM_UNAVAILABLE);
    f.sbGo.SetEnabled(true);
    // Only the press is sent, without a release, so the button can be examined while held. A
    // complete click on Cancel would act on the window.
    SendMessageA(f.sbCancel.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_TRUE(Hear(f.sbCancel.hwnd()).state & STATE_SYSTEM_PRESSED) << "held down";
    // Losing the mouse capture ends the press without a click, so the pressed state goes and
    // Cancel does not run.
    SendMessageA(f.sbCancel.hwnd(), WM_CAPTURECHANGED, 0, 0);
    EXPECT_FALSE(Hear(f.sbCancel.hwnd()).state & STATE_SYSTEM_PRESSED);
    // A field of the hidden panel reads as hidden too.
    form.reset();
    // The earlier form is destroyed first, since Open builds the new one before it replaces the
    // old. From here f refers to a dead object and only g may be used.
    TFSetup& g = Open();
    // The field's own style bit is set, yet it must read as hidden because its panel is.
    EXPECT_TRUE(Hear(g.eInstallPath.EditHwnd()).state & STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(Hear(g.eInstallPath.ButtonHwnd()).state & STATE_SYSTEM_INVISIBLE);
}

namespace {

// The pixels of a button's client area in each of two colours.
std::pair<int, int> CountColours(HWND h, COLORREF a, COLORREF b) {
    // Invalidating and then updating paints the button at once, so the pixels read below show the
    // current colours and not an earlier painting.
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    RECT r;
    GetClientRect(h, &r);
    plat::WindowDC dc(h);
    std::pair<int, int> n{0, 0};
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) {
            const COLORREF c = GetPixel(dc.get(), x, y);
            // Only exact matches count. Pixels that font smoothing blends with the background fall
            // into neither number.
            n.first += c == a;
            n.second += c == b;
        }
    return n;
}

// The scheme's button text colour for a while, as a colour scheme sets it.
struct SchemeTextColour {
    // The setting applies to the whole desktop, not just to this process, so an object of this
    // type should live no longer than the check that needs it.
    explicit SchemeTextColour(COLORREF c) {
        SetSysColors(1, &element, &c);
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT.
    ~SchemeTextColour() { SetSysColors(1, &element, &was); }
    const int element = COLOR_BTNTEXT;
    // Member initialisers run before the constructor's body, so this reads the old colour before
    // SetSysColors replaces it. Setting it later, in the body, could save the new colour instead.
    const COLORREF was = GetSysColor(COLOR_BTNTEXT);
};

} // namespace

// With a visual style, our buttons' captions take the style's text colour:
// a dark scheme's light text on the style's light button would not be read.
// The scheme's colour here is one no style uses.
TEST_F(WindowFixture, ButtonCaptionsTakeTheVisualStylesTextColourNotTheSchemes) {
    TFSetup& f = Open();
    HTHEME theme = plat::sys::OpenThemeData(f.sbGo.hwnd(), L"Button");
    ASSERT_TRUE(theme) << "the test prefix has Wine's light visual style";
    COLORREF styled = 0;
    const bool hasColour = SUCCEEDED(plat::sys::GetThemeColor(theme, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, &styled));
    plat::sys::CloseThemeData(theme);
    ASSERT_TRUE(hasColour) << "the style's button text colour";
    const COLORREF scheme = RGB(255, 0, 255);
    SchemeTextColour colour(scheme);
    Pump();
    for (HWND button : {f.sbGo.hwnd(), f.sbCancel.hwnd(), f.sbAdvanced.hwnd()}) {
        const auto [schemePixels, styledPixels] = CountColours(button, scheme, styled);
        EXPECT_EQ(0, schemePixels) << plat::WindowText(button) << ": the caption took the scheme's colour";
        EXPECT_GT(styledPixels, 20) << plat::WindowText(button) << ": no caption in the style's text colour";
    }
}

TEST_F(WindowFixture, AdvancedOptionsTakesTheFocusIntoThePanelItOpens) {
    TFSetup& f = Open();
    // The limit keeps a broken tab order from looping for ever. From the Startup box, which has
    // the focus at first, five presses are enough.
    for (int i = 0; i < 10 && GetFocus() != f.sbAdvanced.hwnd(); ++i) Key(VK_TAB, false);
    ASSERT_EQ(f.sbAdvanced.hwnd(), GetFocus()) << "Tab never reached Advanced Options";
    // Goes through the keyboard and not through Click, so it also covers the case where the button
    // that has the focus hides itself.
    Key(VK_SPACE, false);
    EXPECT_EQ(State::Advanced, f.CurrentState());
    EXPECT_EQ(f.eInstallPath.EditHwnd(), GetFocus());
}

TEST_F(WindowFixture, EscapeDoesWhatCancelDoes) {
    TFSetup& f = Open();
    f.cbDoDesktop.SetFocus();
    Key(VK_ESCAPE, false);
    Pump();
    // The window is gone but the form object still lives in the fixture, so its exit code can be
    // read afterwards.
    EXPECT_FALSE(IsWindow(f.hwnd()));
    EXPECT_EQ(ExitCode::UserExit, f.ExitCode());
}

TEST_F(WindowFixture, MnemonicsClickWithAltOrFromACheckBox) {
    TFSetup& f = Open();
    // Without Alt in the log view the letter is typed, not a click.
    f.mLog.SetFocus();
    // Key returns whether the form's routing took the message. False means that it went on to the
    // log as ordinary typing.
    EXPECT_FALSE(Key('A', false));
    EXPECT_EQ(State::Initial, f.CurrentState());
    // Without Alt on a check box it clicks.
    f.cbDoDesktop.SetFocus();
    EXPECT_TRUE(Key('A', false));
    EXPECT_EQ(State::Advanced, f.CurrentState());
    EXPECT_EQ(f.eInstallPath.EditHwnd(), GetFocus()) << "the focus goes into the panel that opened";
    // A hidden button does not react; Enter on a box does nothing, nor Esc
    // with Cancel hidden.
    f.sbCancel.SetVisible(false);
    // Cancel's letter is C, but a mnemonic must not reach a button that the user cannot see, so
    // the key is left untaken.
    EXPECT_FALSE(Key('C', true));
    Key(VK_RETURN, false);
    Key(VK_ESCAPE, false);
    EXPECT_TRUE(IsWindow(f.hwnd()));
    f.sbCancel.SetVisible(true);
    // The log is the place where a bare letter is typed, so this shows that Alt makes the mnemonic
    // work there too.
    f.mLog.SetFocus();
    EXPECT_TRUE(Key('C', true));
    EXPECT_FALSE(IsWindow(f.hwnd())) << "Alt+C closes the window";
}

TEST_F(WindowFixture, AltDownBrowsesFromTheField) {
    TFSetup& f = Open();
    f.sbAdvanced.Click();
    std::vector<std::string> starts;
    // Stands in for the folder dialog, which would wait for a user. It records where each browse
    // would start, answers C:\windows the first time and reports a cancel from then on.
    f.eInstallPath.picker = [&](HWND, const std::string& start) -> std::optional<std::string> {
        starts.push_back(start);
        return starts.size() == 1 ? std::optional<std::string>("C:\\windows") : std::nullopt;
    };
    f.eInstallPath.SetFieldText("C:\\no such folder here");
    SetFocus(f.eInstallPath.EditHwnd());
    // The field names a missing folder, so this browse starts at "\". The picker's answer then
    // replaces the text.
    EXPECT_TRUE(Key(VK_DOWN, true));
    EXPECT_EQ("C:\\windows", f.eInstallPath.FieldText());
    f.eInstallPath.SetFieldText("");
    f.eInstallPath.Browse(); // cancelled: the text stays
    EXPECT_EQ("", f.eInstallPath.FieldText());
    // The second start is C:\windows although the field was empty: with no text, browsing begins
    // at the folder chosen last.
    EXPECT_EQ((std::vector<std::string>{"\\", "C:\\windows"}), starts);
}

// Covers the choice directly, without a window. An existing folder is used as it is, a missing one
// gives "\" even when a last folder is known, and an empty text gives the last folder, or "\" if
// there is none.
TEST(BrowseStart, FollowsTheFieldText) {
    char windir[MAX_PATH];
    GetWindowsDirectoryA(windir, MAX_PATH);
    EXPECT_EQ(windir, plat::BrowseStartFolder(windir, "D:\\last"));
    EXPECT_EQ("\\", plat::BrowseStartFolder("C:\\definitely\\missing", "D:\\last"));
    EXPECT_EQ("D:\\last", plat::BrowseStartFolder("", "D:\\last"));
    EXPECT_EQ("\\", plat::BrowseStartFolder("", ""));
}

TEST_F(WindowFixture, StartUpFillsTheDefaultFolders) {
    TFSetup& f = Open();
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder(exe);
    // Cuts after the last backslash and keeps it, so "C:\t\tests.exe" becomes "C:\t\" and "pac\"
    // can be appended directly. The expected folder comes from the running test program, not from
    // the "setup.exe" that Open passes as first argument.
    folder.resize(folder.find_last_of('\\') + 1);
    EXPECT_EQ(folder + "pac\\", f.Installer().SourcePath);
    EXPECT_EQ("C:\\Program Files\\Orvanne Works\\Tempovar\\", f.Installer().InstallPath);
    EXPECT_EQ("C:\\Program Files\\Orvanne Works\\Tempovar\\", f.eInstallPath.FieldText());
    // In Programs, which the Start menu of Windows 10 and 11 lists.
    const std::string group = GetProgramsFolder(false) + "\\Orvanne\\Tempovar\\";
    EXPECT_EQ(group, f.Installer().ProgramGroup);
    EXPECT_EQ(group, f.eProgramGroup.FieldText());
    EXPECT_EQ("", f.Installer().DesktopPath);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(app->Terminated());
}

TEST_F(WindowFixture, CommandLineFoldersReachTheFields) {
    // Both folders are given without a closing backslash and must come back with one, in the
    // installer's values as well as in the field.
    TFSetup& f = Open({"--destination", "D:\\Apps\\Tempovar", "--sourcepath", "E:\\dist"});
    EXPECT_EQ("D:\\Apps\\Tempovar\\", f.eInstallPath.FieldText());
    EXPECT_EQ("D:\\Apps\\Tempovar\\", f.Installer().InstallPath);
    EXPECT_EQ("E:\\dist\\", f.Installer().SourcePath);
}

TEST_F(WindowFixture, HelpRequestsTermination) {
    // Help stands first on purpose: the destination after it must still be read. Termination is
    // only requested, so the form exists and can be examined.
    Open({"--help", "--destination", "D:\\x"});
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ("D:\\x\\", form->eInstallPath.FieldText()) << "the other options still apply";
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowFixture, NoStandardOutputShowsIoError103AndOpensNormally) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // With no output handle the help text cannot be written. The handle belongs to the whole
    // process, so it is put back straight after Open, before a check can fail.
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    // The position of -h between the two options is what matters: the destination before it is
    // applied, and the failure stops the reading before the source path.
    Open({"--destination", "D:\\x", "-h", "--sourcepath", "E:\\y"});
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    EXPECT_EQ((std::vector<std::string>{"I/O error 103."}), errors);
    EXPECT_EQ(app->Title(), captions.at(0));
    EXPECT_FALSE(app->Terminated());
    EXPECT_EQ("D:\\x\\", form->eInstallPath.FieldText());
    EXPECT_NE("E:\\y\\", form->Installer().SourcePath) << "later arguments are not examined";
    EXPECT_TRUE(IsWindowVisible(form->hwnd()));
}

// The title is the file name without its last extension, with the first letter kept and the rest
// in lower case: "My.Tool.exe" gives "My.tool". The error text gains a full stop unless it already
// ends in "." or "!", and an empty text stays empty.
TEST(ApplicationText, TitleAndErrorBoxText) {
    EXPECT_EQ("Setup", plat::TitleFromProgramPath("C:\\dist\\SETUP.EXE"));
    EXPECT_EQ("setup", plat::TitleFromProgramPath("C:\\dist\\setup.exe"));
    EXPECT_EQ("My.tool", plat::TitleFromProgramPath("D:\\My.Tool.exe"));
    EXPECT_EQ("Unable to create directory.", plat::ErrorBoxText("Unable to create directory"));
    EXPECT_EQ("Disk full!", plat::ErrorBoxText("Disk full!"));
    EXPECT_EQ("done.", plat::ErrorBoxText("done."));
    EXPECT_EQ("", plat::ErrorBoxText(""));
}
