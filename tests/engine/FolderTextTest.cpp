// Folder texts as users type or paste them, and the walk up a path's parents.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/FolderText.h"
#include "platform/FileSystem.h"

TEST(FolderText, UsableFolderPaths) {
    struct Case {
        const char* path;
        bool usable;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Orvanne Works\\Tempovar\\", true},
        {"C:\\Apps\\Tempovar", true},
        {"C:\\", true}, // a root: refused elsewhere, with its own message
        {"C:", true},
        {"\\\\server\\share\\Tempovar\\", true},
        {"\\\\server\\share", true},
        {"C:\\Apps\\Tempovar v6:beta\\", false}, // a typo
        {"C:\\Apps\\Tempovar:\\", false},
        {"C:\\Apps\\\"C:\\Apps\\Tempovar\"\\", false}, // quotes inside
        {"C:\\Apps\\Temp?var\\", false},
        {"C:\\Apps\\a<b>|c\\", false},
        {"C:\\Apps\\Tempovar \\", false}, // Windows would drop the blank
        {"C:\\Apps\\Tempovar.\\", false},
        {"C:\\Apps\\ Tempovar\\", true},
        {"C:\\Apps\\NUL\\", false},
        {"C:\\Apps\\com1.txt\\", false},
        {"C:\\Apps\\console\\", true},
        {"C:\\Apps\\\\Tempovar\\", false},
        {"C:Tempovar\\", false}, // relative to drive C's current folder
        {"Tempovar\\", false},
        {"\\\\server\\", false},
        {"\\\\server", false},
        {"\\\\\\share\\", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.usable, IsUsableFolderPath(c.path)) << c.path;
}

TEST(FolderText, ANameWindowsWouldCutIsFoundAsGivenRelativeOrNot) {
    struct Case {
        const char* text;
        bool cut;
    };
    const Case cases[] = {
        {"C:\\r\\abc.", true},  {"C:\\r\\abc.\\", true}, {"C:\\r\\abc \\x", true}, {"inst.", true},
        {"C:/r/abc./x", true},   {"C:\\r\\abc", false},   {"..\\inst", false},       {".\\inst\\", false},
        {"C:\\r\\.\\abc", false}, {"C:\\r\\a.b", false},   {"C:\\", false},            {"", false},
        {"C:\\r\\abc  ", false}, {"C:\\r\\abc. ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cut, HasNameWindowsWouldCut(c.text)) << c.text;
}

TEST(FolderText, QuotesOfAPastedPathComeOff) {
    EXPECT_EQ("C:\\Apps\\Tempovar", WithoutQuotes("\"C:\\Apps\\Tempovar\""));
    EXPECT_EQ("C:\\Apps\\Tempovar", WithoutQuotes("C:\\Apps\\Tempovar"));
    EXPECT_EQ("\"C:\\Apps", WithoutQuotes("\"C:\\Apps"));
    EXPECT_EQ("", WithoutQuotes("\"\""));
    EXPECT_EQ("\"", WithoutQuotes("\""));
}

TEST(FolderText, EveryWalkUpAPathEnds) {
    struct Case {
        const char* path;
        const char* parent;
    };
    const Case cases[] = {
        {"C:\\a\\b\\", "C:\\a\\"},   {"C:\\a\\b", "C:\\a\\"},
        {"C:\\a", "C:\\"},           {"C:\\", ""},
        {"C:", ""},                  {"C:\\Apps\\v6:beta", "C:\\Apps\\"},
        {"C:\\Apps\\v6:", "C:\\Apps\\"}, {"\\\\server\\share\\a\\", "\\\\server\\share\\"},
        {"\\\\server\\share\\", ""}, {"\\\\server", ""},
        {"a\\b", "a\\"},             {"a", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parent, plat::ParentFolder(c.path)) << c.path;
    // Whatever the text, each step is shorter, so every walk ends.
    for (const char* text : {"C:\\Apps\\Tempovar v6:beta\\x", "\"C:\\a\"", "\\\\?\\C:", "::::", "\\\\\\\\", "C:\\:\\:"}) {
        std::string at = text;
        for (int steps = 0; !at.empty(); ++steps) {
            const std::string up = plat::ParentFolder(at);
            ASSERT_LT(up.size(), at.size()) << text;
            ASSERT_LT(steps, 20) << text;
            at = up;
        }
    }
}

TEST(FolderText, FolderCreationAndFinalPathsEndOnAnyText) {
    // Whether a name with a colon can be made differs (Windows refuses it,
    // Wine makes it): the run refuses such a text before; here each call
    // returns, with what it could do.
    TestFolder t;
    EXPECT_FALSE(plat::CreateFolderChain("\\\\server"));
    EXPECT_FALSE(plat::CreateFolderChain("\\\\server\\"));
    EXPECT_TRUE(plat::CreateFolderChain("C:"));
    EXPECT_TRUE(plat::CreateFolderChain(t / "a\\b\\c\\"));
    EXPECT_TRUE(PathExists(t / "a\\b\\c"));
    EXPECT_EQ(t / "x:\\y:", plat::FinalPath(t / "x:\\y:")) << "the part that does not exist, as it stands";
    EXPECT_EQ("\\\\server", plat::FinalPath("\\\\server"));
}

TEST(FolderText, ATemporaryNameFitsWhereverItsFileFits) {
    // Windows' limits: folders of 247 characters, files of 259.
    std::string folder = "C:\\";
    while (folder.size() < plat::kMaxFolderPath) folder += "f";
    folder += "\\";
    for (size_t name = 1; folder.size() + name <= plat::kMaxFilePath; ++name) {
        const std::string target = folder + std::string(name, 'n');
        const std::string temp = plat::TemporaryCopyName(target);
        EXPECT_LE(temp.size(), plat::kMaxFilePath) << target;
        EXPECT_EQ(folder, temp.substr(0, folder.size()));
        EXPECT_EQ('.', temp[folder.size()]) << "dot-named like every temporary";
        EXPECT_EQ(".~tv", temp.substr(temp.size() - 4));
    }
    // Names at the limit get names of their own, the same for one file.
    const std::string a = folder + "abcdefghij", b = folder + "abcdefghik";
    EXPECT_NE(plat::TemporaryCopyName(a), plat::TemporaryCopyName(b));
    EXPECT_EQ(plat::TemporaryCopyName(a), plat::TemporaryCopyName(a));
}

TEST(FolderText, ADrivesOrASharesRootIsKnownWithItsBackslashOrWithout) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\", true},          {"C:", true},
        {"\\\\server\\share\\", true}, {"\\\\server\\share", true}, {"\\\\server\\", true},
        {"C:\\Tempovar\\", false}, {"C:\\Tempovar", false},
        {"\\\\server\\share\\Tempovar\\", false},
    };
    for (const auto& [folder, root] : cases) EXPECT_EQ(root, IsDriveRoot(folder)) << folder;
}

TEST(FolderText, NamesBelowARootAndWhereTheRootEnds) {
    struct Case {
        const char* path;
        size_t root;      // RootLength
        bool refused;     // the names below it, device names refused
        bool allowed;     // device names allowed (names read, not made)
    };
    const Case cases[] = {
        {"C:\\", 3, true, true},
        {"C:\\a\\b", 3, true, true},
        {"C:\\a\\b\\", 3, true, true},          // a folder's "\"
        {"C:\\a\\\\b", 3, false, false},        // an empty name
        {"C:\\a\\\\", 3, false, false},
        {"C:\\\\", 3, false, false},
        {"C:\\a\\.\\b", 3, false, false},
        {"C:\\a\\..\\b", 3, false, false},
        {"C:\\a \\b", 3, false, false},         // Windows drops the blank
        {"C:\\a\\b.", 3, false, false},
        {"C:\\a\\x?y", 3, false, false},
        {"C:\\a\\NUL", 3, false, true},
        {"C:\\a\\com1.txt", 3, false, true},
        {"\\\\server\\share\\a", 15, true, true},
        {"\\\\server\\share", 0, false, false},  // a share's root ends in its "\"
        {"\\\\\\share\\a", 0, false, false},
        {"C:a", 0, false, false},               // relative to drive C's current folder
        {"a\\b", 0, false, false},
    };
    for (const auto& c : cases) {
        const std::string p = c.path;
        EXPECT_EQ(c.root, RootLength(p)) << p;
        if (!c.root) continue;
        EXPECT_EQ(c.refused, AreUsableNames(p.substr(c.root))) << p;
        EXPECT_EQ(c.allowed, AreUsableNames(p.substr(c.root), DeviceNames::Allowed)) << p;
    }
}
