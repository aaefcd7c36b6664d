#include "RunFixture.h"

#include "ui/Dpi.h"
#include "LayoutCheck.h"
#include "ui/PngImage.h"
#include "setup/resource.h"

#include <iostream>

namespace {

// Puts a line break before each problem, so the result can follow a failure message directly and
// is empty when there is nothing to report.
std::string Problems(const plat::LayoutReport& r) {
    std::string all;
    for (const auto& p : r.problems) all += "\n  " + p;
    return all;
}

// The control with the least room to spare, for the record.
std::string Tightest(const plat::LayoutReport& r) {
    // Width and height are tracked apart, so the two results may name different controls. On a tie
    // the first one found stays.
    const plat::ControlRoom* w = nullptr;
    const plat::ControlRoom* h = nullptr;
    for (const auto& room : r.rooms) {
        // A control that sizes itself to its text has no fixed box, so its spare room would say
        // nothing about the layout.
        if (room.sizesToText) continue;
        if (!w || room.spareWidth < w->spareWidth) w = &room;
        if (!h || room.spareHeight < h->spareHeight) h = &room;
    }
    // w and h are both set by the first room that counts, so testing one of them covers both.
    if (!w) return "no control with text";
    return "least spare width " + std::to_string(w->spareWidth) + " px (" + w->name + "), least spare height " +
           std::to_string(h->spareHeight) + " px (" + h->name + ")";
}

// A client rectangle starts at 0,0, so callers use right and bottom as width and height.
RECT ClientOf(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return r;
}

// What Windows does when the window moves to a monitor of another scaling:
// it suggests the size scaled (here with the frame the window has, which a
// display that stays at one scaling keeps).
void MoveToDpi(TFSetup& f, int dpi) {
    RECT w;
    GetWindowRect(f.hwnd(), &w);
    const RECT c = ClientOf(f.hwnd());
    // The frame is what the window has beyond its client area. It is added unscaled: at 192 dpi
    // the suggested width is 1222 for the client area plus the same frameW as before.
    const int frameW = (w.right - w.left) - c.right, frameH = (w.bottom - w.top) - c.bottom;
    RECT suggested{w.left, w.top, w.left + plat::ScaleToDpi(611, dpi) + frameW,
                   w.top + plat::ScaleToDpi(354, dpi) + frameH};
    // Sent, not posted: the window has handled the change when this returns, and the rectangle it
    // points to lives on this stack. The system gives the dpi in both halves of wParam, for x and
    // y.
    SendMessageA(f.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    // Works off what the change left in the queue, repaints among it, so that callers measure a
    // window that has settled.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

} // namespace

// Three mistakes are built in. The long caption has a box only 60 wide; the first button spans 10
// to 90 across and 60 to 82 down, the second 60 to 140 and 70 to 92, so they share 30 by 12; the
// third ends at 330 by 112 in a panel of 300 by 100.
TEST_F(WindowFixture, TheLayoutCheckFindsCutTextOverlapsAndControlsOutsideTheirParent) {
    plat::Form window({.caption = "layout", .clientWidth = 300, .clientHeight = 200});
    plat::Panel panel({.parent = &window, .bounds = {0, 0, 300, 100}});
    plat::CheckBox fits({&panel, {10, 10, 200, 17}, "Short", true});
    plat::CheckBox cut({&panel, {10, 30, 60, 17}, "A caption far longer than its box", true});
    plat::SpeedButton a({&panel, {10, 60, 80, 22}, "&One", [] {}});
    plat::SpeedButton b({&panel, {60, 70, 80, 22}, "Two", [] {}});
    plat::SpeedButton outside({&panel, {250, 90, 80, 22}, "Three", [] {}});
    window.Show();
    Pump();
    const plat::LayoutReport r = plat::CheckLayout(window.hwnd(), window.Dpi());
    const std::string all = Problems(r);
    EXPECT_NE(std::string::npos, all.find("Button \"A caption far longer than its box\" is cut")) << all;
    EXPECT_NE(std::string::npos, all.find("TvSpeedButton \"&One\" overlaps TvSpeedButton \"Two\"")) << all;
    EXPECT_NE(std::string::npos, all.find("TvSpeedButton \"Three\" reaches outside TvPanel")) << all;
    // The exact count shows that the check box that fits is not reported and that no mistake is
    // reported twice.
    EXPECT_EQ(3u, r.problems.size()) << all;
    ASSERT_FALSE(r.rooms.empty());
    EXPECT_EQ("Button \"Short\"", r.rooms[0].name);
    EXPECT_GT(r.rooms[0].spareWidth, 100);
}

// A font kept as pictures stops at its largest size: a box sized for text
// of 30 px holds text of 17, nothing is cut, and the check says so. An
// outline font asked for the same size passes.
TEST_F(WindowFixture, TheLayoutCheckFindsTextThatDidNotScale) {
    plat::Form window({.caption = "layout", .clientWidth = 500, .clientHeight = 200});
    plat::CheckBox raster({&window, {10, 10, 480, 40}, "Raster", true});
    plat::CheckBox outline({&window, {10, 60, 480, 40}, "Outline", true});
    // A negative height asks for characters of 30 px; a positive one would mean the whole cell,
    // with the space above the letters included.
    auto font = [](const char* face) {
        return CreateFontA(-30, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    };
    HFONT rasterFont = font("MS Sans Serif"), outlineFont = font("Tahoma");
    SendMessageA(raster.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(rasterFont), FALSE);
    SendMessageA(outline.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(outlineFont), FALSE);
    window.Show();
    Pump();
    const plat::LayoutReport r = plat::CheckLayout(window.hwnd(), window.Dpi());
    const std::string all = Problems(r);
    // The message is matched in two parts because the height between them depends on the font that
    // is installed.
    EXPECT_NE(std::string::npos, all.find("Button \"Raster\" draws its text ")) << all;
    EXPECT_NE(std::string::npos, all.find("px high where its font asked for 30 px: the text did not scale")) << all;
    EXPECT_EQ(std::string::npos, all.find("Outline")) << all;
    EXPECT_EQ(1u, r.problems.size()) << all;
    // A control does not own the font it is given. Both go back to the system font first, because
    // the check boxes outlive the two DeleteObject calls and would be left with dead handles.
    SendMessageA(raster.hwnd(), WM_SETFONT, 0, FALSE);
    SendMessageA(outline.hwnd(), WM_SETFONT, 0, FALSE);
    DeleteObject(rasterFont);
    DeleteObject(outlineFont);
}

// At the screen's own scaling (the end-to-end tests run it at 100 to 200 %):
// every state of the window, its size, and the room each text has.
TEST_F(RunFixture, NothingIsCutOrOverlapsAtTheScreensDpiInAnyState) {
    TFSetup& f = OpenForRun();
    const int dpi = f.Dpi();
    // The monitor's own scaling, or a smaller step where the window would
    // not fit its work area at that one (a small screen at 175 or 200 %).
    MONITORINFO monitor{sizeof monitor};
    GetMonitorInfoA(MonitorFromWindow(f.hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT placed;
    GetWindowRect(f.hwnd(), &placed);
    std::cout << "work area " << work.right - work.left << "x" << work.bottom - work.top << " at the monitor's "
              << plat::WindowDpi(f.hwnd()) << " dpi: the window at " << dpi << " dpi, " << placed.left << ","
              << placed.top << " to " << placed.right << "," << placed.bottom << "\n";
    EXPECT_LE(dpi, plat::WindowDpi(f.hwnd()));
    if (dpi < plat::WindowDpi(f.hwnd())) {
        const SIZE full = plat::FrameSizeForClient(plat::ScaleToDpi(611, plat::WindowDpi(f.hwnd())),
                                                   plat::ScaleToDpi(354, plat::WindowDpi(f.hwnd())),
                                                   GetWindowLongA(f.hwnd(), GWL_STYLE),
                                                   GetWindowLongA(f.hwnd(), GWL_EXSTYLE), plat::WindowDpi(f.hwnd()));
        EXPECT_TRUE(full.cx > work.right - work.left || full.cy > work.bottom - work.top)
            << "drawn smaller only where the monitor's scaling does not fit";
    }
    EXPECT_TRUE(placed.left >= work.left && placed.top >= work.top && placed.right <= work.right &&
                placed.bottom <= work.bottom)
        << "the window lies inside the work area";
    EXPECT_EQ(plat::ScaleToDpi(611, dpi), ClientOf(f.hwnd()).right);
    EXPECT_EQ(plat::ScaleToDpi(354, dpi), ClientOf(f.hwnd()).bottom);
    EXPECT_EQ(plat::ScaleToDpi(200, dpi), ClientOf(f.Image1.hwnd()).right) << "the title picture follows";
    auto check = [&](const char* state) {
        const plat::LayoutReport r = plat::CheckLayout(f.hwnd(), dpi);
        // The welcome text (or the completion message) and what follows it.
        const RECT text = PlaceOf(f.lIntro.hwnd());
        const RECT next = PlaceOf(f.cbStartWithWindows.Visible() ? f.cbStartWithWindows.hwnd() : f.sbClose.hwnd());
        std::cout << "dpi " << dpi << ", " << state << ": " << r.rooms.size() << " controls with text, "
                  << Tightest(r) << ", " << next.top - text.bottom << " px below the intro text\n";
        EXPECT_TRUE(r.problems.empty()) << state << " at " << dpi << " dpi:" << Problems(r);
    };
    check("Initial");
    f.sbAdvanced.Click();
    Pump();
    check("Advanced");
    // During the run, once the bar and the status line show the copies: the
    // taskbar's seam is called from the run itself.
    bool running = false;
    f.showTaskbarProgress = [&](plat::TaskbarProgress::State state, int) {
        if (running || state != plat::TaskbarProgress::State::Normal) return;
        running = true;
        EXPECT_TRUE(f.pbRun.Visible());
        EXPECT_EQ(0u, plat::WindowText(f.lStatus.hwnd()).rfind("Copying ", 0)) << plat::WindowText(f.lStatus.hwnd());
        check("Running");
    };
    f.sbGo.Click();
    Pump();
    EXPECT_TRUE(running) << "no look during the run";
    ASSERT_EQ(TFSetup::State::Completed, f.CurrentState()) << "errors: " << errors.size();
    check("Completed");
}

TEST_F(RunFixture, OnAMonitorOfAnotherScalingEverythingFollowsAndComesBack) {
    TFSetup& f = OpenForRun();
    const int start = f.Dpi();
    // The order of the handles is fixed, so two lists taken at different times can be compared
    // place by place.
    auto places = [&] {
        std::vector<RECT> all;
        for (HWND h : {f.pControlArea.hwnd(), f.pTitle.hwnd(), f.Image1.hwnd(), f.lIntro.hwnd(),
                       f.cbStartWithWindows.hwnd(), f.cbDoDesktop.hwnd(), f.sbGo.hwnd(), f.sbCancel.hwnd(),
                       f.sbAdvanced.hwnd(), f.pAdvanced.hwnd(), f.eInstallPath.hwnd(), f.eInstallPath.ButtonHwnd(),
                       f.Panel1.hwnd(), f.mLog.hwnd()})
            all.push_back(PlaceOf(h));
        return all;
    };
    // RECT has no comparison of its own, hence EqualRect. Lists of different lengths count as
    // different.
    auto same = [](const std::vector<RECT>& a, const std::vector<RECT>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const RECT& x, const RECT& y) { return EqualRect(&x, &y) != 0; });
    };
    const auto before = places();
    LOGFONTA startFont{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(f.cbDoDesktop.hwnd(), WM_GETFONT, 0, 0)), sizeof startFont,
               &startFont);
    // The text's own width follows too: at every scaling about that at 100 %
    // scaled (a picture font that stopped at its largest size would stay at
    // three quarters of it at 192 dpi).
    const std::string caption = plat::WindowText(f.cbDoDesktop.hwnd());
    // The base width has to be measured at 96 dpi, so a screen that starts at 144, for example, is
    // left first.
    if (start != 96) MoveToDpi(f, 96);
    const LONG width96 = plat::TextExtent(f.cbDoDesktop.hwnd(), caption, 0, 0).cx;
    // Each step is compared with the 96 dpi numbers, not with the step before. Rounding that added
    // up from move to move would show: 354 at 120 dpi is 442.5, and scaling an already rounded
    // number again drifts. The last step goes from the largest straight back to the smallest.
    for (int dpi : {120, 144, 168, 192, 96}) {
        SCOPED_TRACE(dpi);
        MoveToDpi(f, dpi);
        EXPECT_EQ(dpi, f.Dpi());
        const LONG width = plat::TextExtent(f.cbDoDesktop.hwnd(), caption, 0, 0).cx;
        const int scaled = plat::ScaleToDpi(width96, dpi);
        std::cout << "dpi " << dpi << ": \"" << caption << "\" " << width << " px wide, 100 % scaled " << scaled
                  << " px\n";
        // Letter widths are rounded to whole pixels, so a text does not scale exactly. A tenth is
        // allowed, 20 px for a text of 200, while a font stuck at three quarters of its size
        // misses by 50.
        EXPECT_NEAR(scaled, width, scaled / 10) << "the text scales with the window";
        EXPECT_EQ(plat::ScaleToDpi(611, dpi), ClientOf(f.hwnd()).right);
        EXPECT_EQ(plat::ScaleToDpi(354, dpi), ClientOf(f.hwnd()).bottom);
        // At 96 dpi the button stands at 276,163 and is 75 wide. Its right edge is scaled as one
        // number, 351, which is 702 at 192 dpi.
        const RECT go = PlaceOf(f.sbGo.hwnd());
        EXPECT_EQ(plat::ScaleToDpi(276, dpi), go.left);
        EXPECT_EQ(plat::ScaleToDpi(163, dpi), go.top);
        EXPECT_EQ(plat::ScaleToDpi(276 + 75, dpi), go.right);
        EXPECT_EQ(plat::ScaleToDpi(200, dpi), ClientOf(f.Image1.hwnd()).right);
        EXPECT_EQ(plat::ScaleToDpi(189, dpi), PlaceOf(f.Panel1.hwnd()).top);
        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(f.cbDoDesktop.hwnd(), WM_GETFONT, 0, 0)), sizeof font, &font);
        // The height is negative because it counts the characters without the space above them:
        // -11 at 96 dpi, -22 at 192.
        EXPECT_EQ(plat::ScaleToDpi(-11, dpi), font.lfHeight) << "every control has the form's font at this dpi";
        const plat::LayoutReport r = plat::CheckLayout(f.hwnd(), dpi);
        EXPECT_TRUE(r.problems.empty()) << Problems(r);
    }
    // Compared with the places from before the first move, so the whole round trip must leave no
    // pixel of difference.
    MoveToDpi(f, start);
    EXPECT_TRUE(same(before, places())) << "back at " << start << " dpi, every control is where it was";
    // With the advanced panel, and after the run.
    f.sbAdvanced.Click();
    for (int dpi : {192, start}) {
        MoveToDpi(f, dpi);
        // The open advanced panel pushes this strip down by its 75: 264 at 96 dpi, 528 at 192. The
        // loop ends at the starting dpi, where Go is clicked.
        EXPECT_EQ(plat::ScaleToDpi(189 + 75, dpi), PlaceOf(f.Panel1.hwnd()).top);
        const plat::LayoutReport r = plat::CheckLayout(f.hwnd(), dpi);
        EXPECT_TRUE(r.problems.empty()) << dpi << " dpi, Advanced:" << Problems(r);
    }
    f.sbGo.Click();
    Pump();
    ASSERT_EQ(TFSetup::State::Completed, f.CurrentState());
    for (int dpi : {168, start}) {
        MoveToDpi(f, dpi);
        const plat::LayoutReport r = plat::CheckLayout(f.hwnd(), dpi);
        EXPECT_TRUE(r.problems.empty()) << dpi << " dpi, Completed:" << Problems(r);
    }
}

// The second number is an index into the pictures for 96, 120, 144, 168 and 192 dpi. 97 is already
// past the first and takes index 1, 150 lies between 144 and 168 and takes 3, and 240 is beyond
// them all and stays with the last, 4.
TEST(TitlePicture, EachScalingHasItsOwnSizeAndOthersShrinkTheNextLarger) {
    const std::vector<std::pair<int, int>> cases{{96, 0}, {97, 1}, {120, 1}, {144, 2}, {150, 3},
                                                 {168, 3}, {192, 4}, {240, 4}};
    for (const auto& [dpi, size] : cases) EXPECT_EQ(size, plat::PictureSizeForDpi(dpi)) << dpi;
}

TEST_F(WindowFixture, InAHighContrastThemeTheHeaderStripsTakeTheThemesColours) {
    bool high = false;
    // Set before the window opens. It reads the variable at each call, so changing high later is
    // seen by the open window.
    app->highContrast = [&] { return high; };
    TFSetup& f = Open();
    auto background = [&] {
        // What is due to be painted, nothing more: the window must see to it.
        RedrawWindow(f.hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        plat::WindowDC dc(f.Panel1.hwnd());
        return GetPixel(dc.get(), 5, 5); // left of the centred caption, inside the bevel
    };
    EXPECT_EQ(RGB(0, 0, 128), background()) << "navy in the usual themes";
    EXPECT_EQ(RGB(255, 255, 255), f.Panel1.TextColor());
    // If the theme's highlight were navy too, the checks after the switch would pass without any
    // repaint.
    ASSERT_NE(RGB(0, 0, 128), GetSysColor(COLOR_HIGHLIGHT)) << "the prefix's theme should tell the two apart";
    // Switched on while the window is open: the system tells the window.
    high = true;
    // Sent, so the window has dealt with the change before the next pixel is read.
    SendMessageA(f.hwnd(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), background());
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), f.Panel1.TextColor());
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), f.Panel2.TextColor());
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), f.pControlArea.Color()) << "the other panels keep the dialog colour";
}

// The title picture's larger sizes are kept as PNG: each decodes to its
// exact size and pixels (the background's first shade, the clock's red hub);
// bytes that are no whole PNG give none, and the window falls back.
TEST(TitlePictures, TheKeptPngSizesDecodeToThePictureAndBrokenBytesToNone) {
    struct Case {
        int id, width, height;
    };
    const HINSTANCE self = GetModuleHandleA(nullptr);
    // The sizes are 200 by 167 scaled, with fractions rounded: 167 at 120 dpi is 208.75, kept as
    // 209, and at 168 dpi 292.25, kept as 292.
    for (const Case& c : {Case{IDB_TITLE_120, 250, 209}, Case{IDB_TITLE_144, 300, 251}, Case{IDB_TITLE_168, 350, 292},
                          Case{IDB_TITLE_192, 400, 334}}) {
        SCOPED_TRACE(c.id);
        HBITMAP b = plat::LoadPngResource(self, c.id);
        ASSERT_NE(nullptr, b);
        BITMAP bm{};
        GetObjectA(b, sizeof bm, &bm);
        EXPECT_EQ(c.width, bm.bmWidth);
        EXPECT_EQ(c.height, bm.bmHeight);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, b);
        EXPECT_EQ(RGB(75, 83, 183), GetPixel(dc, 0, 0));
        // The hub lies 60 of 167 rows down at 100 %. The product comes first, as 60 / 167 alone
        // would be 0 in whole numbers; for the height 209 the row is 75.
        EXPECT_EQ(RGB(200, 40, 40), GetPixel(dc, c.width / 2, c.height * 60 / 167));
        // The bitmap must be out of the device context before it is deleted, since GDI does not
        // delete one that is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(b);
    }
    EXPECT_EQ(nullptr, plat::LoadPngResource(self, IDB_TITLE)) << "the 100 % picture is a bitmap, no PNG";

    HRSRC r = FindResourceA(self, MAKEINTRESOURCEA(IDB_TITLE_120), RT_RCDATA);
    ASSERT_NE(nullptr, r);
    // The bytes belong to the loaded module, so there is nothing to free here.
    const auto* png = static_cast<const BYTE*>(LockResource(LoadResource(self, r)));
    const DWORD size = SizeofResource(self, r);
    EXPECT_EQ(nullptr, plat::DecodePng(png, size / 2)) << "cut in the middle";
    // A PNG begins with eight signature bytes; skipping them leaves data that is otherwise whole.
    EXPECT_EQ(nullptr, plat::DecodePng(png + 8, size - 8)) << "without its signature";
    EXPECT_EQ(nullptr, plat::DecodePng(png, 0));
}
