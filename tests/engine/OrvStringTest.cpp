/*
 * Checks the path and text helpers on plain strings, without touching the disk; a path that
 * already ends in a backslash must come back unchanged.
 */
#include <gtest/gtest.h>

#include "engine/OrvString.h"

TEST(OrvString, AddTrailingSlash) {
    struct Case { const char* in; const char* out; };
    for (auto c : {Case{"C:\\Program Files", "C:\\Program Files\\"}, Case{"C:\\Program Files\\", "C:\\Program Files\\"},
                   Case{"C:", "C:\\"}, Case{"\\", "\\"}, Case{"rel\\dir", "rel\\dir\\"},
                   Case{"", ""}}) // never the drive root for an empty field
        EXPECT_EQ(c.out, AddTrailingSlash(c.in)) << "input: " << c.in;
}

// Blanks are not trimmed: a single one counts as text.
TEST(OrvString, HasText) {
    EXPECT_FALSE(HasText(""));
    EXPECT_TRUE(HasText(" "));
    EXPECT_TRUE(HasText("C:\\"));
}
