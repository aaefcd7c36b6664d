/*
 * Checks the Windows helpers for files, folders and lines of text, then the rules for placing
 * windows and wording their text. Copying, listing and saving work on real files in a TestFolder,
 * while placing, scaling and path breaking get plain numbers and strings, with the measuring
 * passed in as a function. Ordinary misses come back as false or an empty list, but an empty
 * folder path or a file that cannot be created raises PlatformError. The last two tests belong
 * together: the CR LF that BreakLongPaths puts after a backslash is one that AsSentences joins
 * again without a space.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "ui/Accessible.h"
#include "ui/Controls.h"
#include "ui/Dpi.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <shlobj.h>

#include <algorithm>

using namespace plat;

TEST(FileServices, ExistenceTellsFilesFromFolders) {
    TestFolder t;
    WriteText(t / "a.txt", "x");
    CreateDirectoryA((t / "sub").c_str(), nullptr);
    EXPECT_TRUE(FileExists(t / "a.txt"));
    EXPECT_FALSE(FileExists(t / "sub"));
    EXPECT_FALSE(FileExists(t / "missing.txt"));
    EXPECT_FALSE(FileExists(t / "*.txt")) << "a wildcard names no file";
    EXPECT_TRUE(FolderExists(t / "sub"));
    EXPECT_TRUE(FolderExists(t / "sub\\"));
    EXPECT_FALSE(FolderExists(t / "a.txt"));
    EXPECT_FALSE(FolderExists(t / "missing"));
}

TEST(FileServices, CreateFolderChainMakesEveryMissingLevel) {
    TestFolder t;
    EXPECT_TRUE(CreateFolderChain(t / "one\\two\\three\\"));
    EXPECT_TRUE(FolderExists(t / "one\\two\\three"));
    EXPECT_TRUE(CreateFolderChain(t / "one\\two")) << "an existing folder is fine";
    // Roots have no level to create, so they must count as success; otherwise a chain starting at
    // a drive would fail at its first step.
    EXPECT_TRUE(CreateFolderChain("C:\\"));
    EXPECT_TRUE(CreateFolderChain("C:"));
    EXPECT_TRUE(CreateFolderChain("\\"));
}

TEST(FileServices, CreateFolderChainStopsAtFirstLevelThatFails) {
    TestFolder t;
    WriteText(t / "blocker", "a file where a folder should be");
    EXPECT_FALSE(CreateFolderChain(t / "blocker\\sub\\deeper\\"));
    // PathExists covers files and folders alike, so nothing of either kind was left below the
    // blocking file.
    EXPECT_FALSE(PathExists(t / "blocker\\sub"));
}

TEST(FileServices, CreateFolderChainRefusesAnEmptyPath) {
    try {
        CreateFolderChain("");
        // Reached only if the call returns: an empty path must raise an error, not give false.
        FAIL() << "no error raised";
    } catch (const PlatformError& e) {
        EXPECT_STREQ("Unable to create directory", e.what());
    }
}

TEST(FileServices, CopyHonoursFailIfExists) {
    TestFolder t;
    WriteText(t / "src", "new");
    WriteText(t / "dst", "old");
    // With true as the last argument an existing target is refused, and its old content must
    // survive.
    EXPECT_FALSE(CopyFileTo(t / "src", t / "dst", true));
    EXPECT_EQ("old", ReadText(t / "dst"));
    EXPECT_TRUE(CopyFileTo(t / "src", t / "dst", false));
    EXPECT_EQ("new", ReadText(t / "dst"));
    EXPECT_FALSE(CopyFileTo(t / "nothing", t / "dst2", false));
    EXPECT_TRUE(RemoveFile(t / "dst"));
    EXPECT_FALSE(RemoveFile(t / "dst"));
}

TEST(FileServices, EnumerateGivesNamesAndAttributes) {
    TestFolder t;
    WriteText(t / "f.txt", "x");
    CreateDirectoryA((t / "d").c_str(), nullptr);
    // On Windows *.* also matches names without a dot, such as the folder d.
    auto entries = EnumerateFolder(t / "*.*");
    auto find = [&](const std::string& n) {
        return std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& e) { return e.name == n; });
    };
    // These two must stop the test, since the iterators are dereferenced below and end() must not
    // be.
    ASSERT_NE(entries.end(), find("f.txt"));
    ASSERT_NE(entries.end(), find("d"));
    EXPECT_FALSE(find("f.txt")->IsFolder());
    EXPECT_TRUE(find("d")->IsFolder());
    EXPECT_TRUE(EnumerateFolder(t / "missing\\*.*").empty());
}

TEST(FileServices, SpecialFoldersAreExistingPathsWithoutTrailingSeparator) {
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_STARTUP}) {
        std::string p = SpecialFolderPath(csidl);
        ASSERT_FALSE(p.empty());
        EXPECT_NE('\\', p.back()) << p;
        // A profile may lack one of these folders, so it is made first; the check below tells
        // whether that worked.
        CreateFolderChain(p);
        EXPECT_TRUE(FolderExists(p)) << p;
    }
}

TEST(FileServices, ComErrorTextFallsBackToTheCode) {
    // A code without a system message is shown in hex. The cast is needed because the literal does
    // not fit the signed HRESULT.
    EXPECT_EQ("OLE error 8badf00d", ComErrorText(static_cast<HRESULT>(0x8BADF00D)));
    // The wording depends on the language of Windows, so only its form is checked: some text, not
    // the fallback, and no period at the end.
    std::string known = ComErrorText(E_OUTOFMEMORY);
    EXPECT_FALSE(known.empty());
    EXPECT_EQ(std::string::npos, known.find("OLE error")) << known;
    EXPECT_NE('.', known.back());
}

TEST(TextFiles, SaveEndsEveryLineWithCrLf) {
    TestFolder t;
    SaveLinesToFile({"one", "", "three"}, t / "x.txt");
    EXPECT_EQ("one\r\n\r\nthree\r\n", ReadText(t / "x.txt"));
    // The shorter text must replace the file whole, with nothing of the three lines left behind
    // it.
    SaveLinesToFile({"replaced"}, t / "x.txt");
    EXPECT_EQ("replaced\r\n", ReadText(t / "x.txt"));
    EXPECT_EQ((StringList{"replaced"}), LoadLinesFromFile(t / "x.txt"));
}

TEST(TextFiles, SaveIntoMissingFolderNamesThePath) {
    TestFolder t;
    std::string path = t / "nowhere\\x.txt";
    try {
        SaveLinesToFile({"a"}, path);
        FAIL() << "no error raised";
    } catch (const PlatformError& e) {
        EXPECT_EQ("Cannot create file " + path, e.what());
    }
}

TEST(TextFiles, SplitLinesAtEachKindOfBreakAndDropsOnlyTheFinalOne) {
    struct Case {
        const char* text;
        StringList lines;
        // Whether the text ended in a break; empty text counts as ended.
        bool lastEnded;
    };
    const Case cases[] = {
        {"a\r\n\r\nb\r\n", {"a", "", "b"}, true},
        {"a\nb", {"a", "b"}, false},
        {"a\rb\r", {"a", "b"}, true},          // CR alone, as an old Mac editor saves
        {"a\r\rb\n\n", {"a", "", "b", ""}, true}, // two CRs, two LFs: two breaks each
        {"a\n\r\nb", {"a", "", "b"}, false},
        {"", {}, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the check passes only if SplitLines
        // really sets it.
        bool ended = !c.lastEnded;
        EXPECT_EQ(c.lines, SplitLines(c.text, &ended)) << c.text;
        EXPECT_EQ(c.lastEnded, ended) << c.text;
    }
}

TEST(WindowPlace, InTheWorkAreaCentredMovedInsideOrAtTheLargestScalingThatFits) {
    // 1024 x 768 with a 40-px taskbar below.
    const RECT work{0, 0, 1024, 728};
    struct Case {
        SIZE window;
        RECT placed;
    };
    // The first is centred: (1024 - 640) / 2 = 192 and (728 - 400) / 2 = 164.
    const Case cases[] = {
        {{640, 400}, {192, 164, 832, 564}},
        {{1024, 728}, {0, 0, 1024, 728}},
        {{1100, 800}, {0, 0, 1100, 800}}, // larger: its top-left corner stays in
    };
    for (const auto& c : cases) {
        const RECT r = plat::PlaceInWorkArea(c.window, work);
        // RECT has no comparison of its own, so the four edges are compared as vectors, which
        // gtest can also print.
        EXPECT_EQ((std::vector<LONG>{c.placed.left, c.placed.top, c.placed.right, c.placed.bottom}),
                  (std::vector<LONG>{r.left, r.top, r.right, r.bottom}))
            << c.window.cx << "x" << c.window.cy;
    }
    // A second monitor to the left: its own area, not the primary screen's.
    const RECT left = plat::PlaceInWorkArea({600, 400}, {-1280, 0, 0, 1024});
    // -1280 + (1280 - 600) / 2 = -940; the offset counts from the area's own left edge.
    EXPECT_EQ(-940, left.left);
    EXPECT_EQ(312, left.top);

    // The window's frame grows with the scaling: 611 x 354 plus a frame.
    const auto frameAt = [](int dpi) { return SIZE{MulDiv(611, dpi, 96) + 16, MulDiv(354, dpi, 96) + 30}; };
    struct Fit {
        int dpi;
        RECT work;
        int drawnAt;
    };
    // In 1024 x 728, 168 dpi would need a width of 1069 + 16 = 1085, so 144 is taken, at 933 x
    // 561. 156 dpi would fit too, at 1009 x 605, yet the answer stays on the step of 144.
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
    // A line end becomes a period unless the line already closes with a mark such as a colon or
    // question mark. Blank lines and outer spaces vanish. After a backslash, CR LF is a break
    // inside a path and is dropped without a space.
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
    // In the second row "C:\abcd\" takes 8 and "efgh\" would make it 13, so the break falls
    // between them; "efgh\ijkl\" is exactly 10 and still fits. Text without a backslash is
    // returned as it came.
    const Case cases[] = {
        {"short\rC:\\a\\b", "short\rC:\\a\\b"},
        {"in:\rC:\\abcd\\efgh\\ijkl\\x.log", "in:\rC:\\abcd\\\r\nefgh\\ijkl\\\r\nx.log"},
        {"see C:\\abcdefgh\\ij now", "see C:\\\r\nabcdefgh\\\r\nij now"},
        {"C:\\abcdefghijklmn", "C:\\\r\nabcdefghijklmn"}, // no backslash fits further: Windows wraps the rest
        {"words that wrap by themselves", "words that wrap by themselves"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, plat::BreakLongPaths(c.text, 10, width)) << c.text;
}
