/*
 * Checks the ui code's placing and text rules from tables: where a window goes, at which dpi it is
 * drawn, how lines become sentences and where long paths break. Sizes and text widths come in as
 * plain values or lambdas, so no result hangs on a real screen or font.
 */
#include <gtest/gtest.h>

#include "ui/Accessible.h"
#include "ui/Controls.h"
#include "ui/Dpi.h"

#include <string>
#include <vector>

TEST(WindowPlace, InTheWorkAreaCentredMovedInsideOrAtTheLargestScalingThatFits) {
    // 1024 x 768 with a 40-px taskbar below.
    const RECT work{0, 0, 1024, 728};
    struct Case {
        SIZE window;
        RECT placed;
    };
    const Case cases[] = {
        {{640, 400}, {192, 164, 832, 564}},
        {{1024, 728}, {0, 0, 1024, 728}},
        {{1100, 800}, {0, 0, 1100, 800}}, // larger: its top-left corner stays in
    };
    for (const auto& c : cases) {
        const RECT r = plat::PlaceInWorkArea(c.window, work);
        EXPECT_EQ((std::vector<LONG>{c.placed.left, c.placed.top, c.placed.right, c.placed.bottom}),
                  (std::vector<LONG>{r.left, r.top, r.right, r.bottom}))
            << c.window.cx << "x" << c.window.cy;
    }
    // A second monitor to the left: its own area, not the primary screen's.
    const RECT left = plat::PlaceInWorkArea({600, 400}, {-1280, 0, 0, 1024});
    // Centred from that monitor's own left edge: -1280 + (1280 - 600) / 2 = -940.
    EXPECT_EQ(-940, left.left);
    EXPECT_EQ(312, left.top);

    // The window's frame grows with the scaling: 611 x 354 plus a frame.
    const auto frameAt = [](int dpi) { return SIZE{MulDiv(611, dpi, 96) + 16, MulDiv(354, dpi, 96) + 30}; };
    struct Fit {
        int dpi;
        RECT work;
        int drawnAt;
    };
    // At 144 dpi the frame is 933 x 561 and fits 1024 x 728; at 168 it is 1085 wide, so 168, 192
    // and 216 all drop to 144. A width of 640 has room for 96 dpi only (627 px).
    const Fit fits[] = {
        {96, work, 96},   {120, work, 120},  {144, work, 144},  {168, work, 144},
        {192, work, 144}, {192, {0, 0, 1920, 1160}, 192}, {192, {0, 0, 640, 440}, 96}, {216, work, 144},
    };
    for (const auto& f : fits) {
        EXPECT_EQ(f.drawnAt, plat::FittingDpi(f.dpi, f.work, frameAt)) << f.dpi << " dpi";
        const SIZE s = frameAt(plat::FittingDpi(f.dpi, f.work, frameAt));
        if (f.drawnAt > 96) {
            EXPECT_LE(s.cx, f.work.right - f.work.left) << f.dpi;
        }
    }
}

TEST(Accessible, LinesAreReadAsSentences) {
    struct Case {
        const char* text;
        const char* heard;
    };
    // CR, LF and CR LF each end a line, blank lines vanish, and a full stop is added where no mark
    // closes the line. After a backslash the pieces join without a space, so a path broken by
    // BreakLongPaths is heard whole.
    const Case cases[] = {
        {"Installed\rYou may review a log of this install later in:\rC:\\T\\install.log",
         "Installed. You may review a log of this install later in: C:\\T\\install.log."},
        {"One.\r\n\r\n  Two  \nThree?", "One. Two. Three?"},
        {"", ""},
        {"\r\n", ""},
        {"Log in:\rC:\\deep\\path\\\r\nmore\\install.log", "Log in: C:\\deep\\path\\more\\install.log."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.heard, plat::AsSentences(c.text)) << c.text;
}

TEST(LabelText, APathWiderThanTheLabelBreaksAfterABackslashThatFits) {
    // One pixel per character, ten to a line.
    const auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"short\rC:\\a\\b", "short\rC:\\a\\b"},
        {"in:\rC:\\abcd\\efgh\\ijkl\\x.log", "in:\rC:\\abcd\\\r\nefgh\\ijkl\\\r\nx.log"},
        {"see C:\\abcdefgh\\ij now", "see C:\\\r\nabcdefgh\\\r\nij now"},
        {"C:\\abcdefghijklmn", "C:\\\r\nabcdefghijklmn"}, // no backslash fits further: Windows wraps the rest
        {"words that wrap by themselves", "words that wrap by themselves"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, plat::BreakLongPaths(c.text, 10, width)) << c.text;
}
