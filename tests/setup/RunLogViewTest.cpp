/*
 * Checks how a run's log is split into the last lines shown and the failures that have scrolled
 * out above them. One RunLogView is asked again and again about the same growing list, and each
 * answer holds just what left since the call before, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "setup/RunLogView.h"

#include <string>
#include <vector>

TEST(RunLogView, TheFailuresThatLeaveTheLastLinesAreKeptOnceInOrder) {
    // The word FAILED may stand in mid-line, and two of these lines lack it altogether.
    const char* const failing[] = {"Copying map\\a.map to C:\\T\\map\\a.map FAILED! Access is denied.",
                                   "Deleting File: old.tvd  FAILED", "Could not create shortcut: C:\\L\\T.lnk",
                                   "Copying Path data\\ FAILED! C:\\P\\data\\ not found", "Install Terminated!"};
    for (const char* l : failing) EXPECT_TRUE(IsFailureLine(l)) << l;
    for (const char* l : {"Copying map\\a.map to C:\\T\\map\\a.map OK", "Copying Readme.txt to C:\\T\\Readme.txt kept: "
                                                                        "already there", "Finished Install"})
        EXPECT_FALSE(IsFailureLine(l)) << l;

    RunLogView v;
    std::vector<std::string> lines{"one OK", "two FAILED!", "three OK"};
    // All of them fit: nothing left the view.
    RunLogView::Update u = v.Next(lines, 5);
    EXPECT_EQ("", u.failures);
    EXPECT_EQ(0u, u.tailFrom);
    for (const char* l : {"four OK", "five FAILED!", "six OK", "seven OK"}) lines.push_back(l);
    u = v.Next(lines, 2); // "six" and "seven" shown
    // Of seven lines two stay, so indexes 0 to 4 have left; "two" was passed over while it was
    // still shown.
    EXPECT_EQ("two FAILED!\r\nfive FAILED!\r\n", u.failures);
    EXPECT_EQ(5u, u.tailFrom);
    // Each once, however often asked.
    u = v.Next(lines, 2);
    EXPECT_EQ("", u.failures);
    lines.push_back("eight OK");
    u = v.Next(lines, 2);
    EXPECT_EQ("", u.failures) << "\"six\" left, no failure";
    EXPECT_EQ(6u, u.tailFrom);
    EXPECT_EQ(2u, v.FailuresKept());

    // At most kMostFailures: a disk that is full fails every copy.
    RunLogView many;
    // Fifty beyond the cap, all pushed out by "last OK" in a single call.
    std::vector<std::string> all(RunLogView::kMostFailures + 50, "x FAILED!");
    all.push_back("last OK");
    u = many.Next(all, 1);
    EXPECT_EQ(RunLogView::kMostFailures, many.FailuresKept());
    // The text handed out is capped too, at 11 bytes a line.
    EXPECT_EQ(RunLogView::kMostFailures * std::string("x FAILED!\r\n").size(), u.failures.size());
    v.Reset();
    EXPECT_EQ(0u, v.TailFrom());
    EXPECT_EQ(0u, v.FailuresKept());
}
