#include <gtest/gtest.h>

#include "setup/LogFillPace.h"

TEST(LogFillPace, EachPartFillsTheTurnAsTheLastOneTookButGrowsAtMostTwofold) {
    struct Case {
        size_t lines;
        double seconds;
        size_t next;
    } const cases[] = {
        {200, 0.05, 400},     // quick: twice, not the four times the turn would hold
        {200, 0.0, 400},      // under the clock's tick
        {1000, 0.1, 2000},    // half the turn
        {1000, 0.2, 1000},    // the turn exactly
        {1000, 0.4, 500},     // the text grew: fewer lines fit
        {800, 0.25, 640},
        {200, 20.0, LogFillPace::kFewest}, // a stalled turn: still goes on
        {4000, 0.1, LogFillPace::kMost},   // bounded however quick
    };
    for (const Case& c : cases) {
        LogFillPace p;
        p.Took(c.lines, c.seconds);
        EXPECT_EQ(c.next, p.Next()) << c.lines << " lines in " << c.seconds << " s";
    }
}

TEST(LogFillPace, StartsSmallAndAgainAfterAReset) {
    LogFillPace p;
    EXPECT_EQ(LogFillPace::kFirstPart, p.Next());
    p.Took(200, 0.01);
    p.Took(400, 0.01);
    EXPECT_EQ(800u, p.Next());
    p.Took(0, 1.0); // nothing put in says nothing
    EXPECT_EQ(800u, p.Next());
    p.Reset();
    EXPECT_EQ(LogFillPace::kFirstPart, p.Next());
}
