/*
 * Exercises the file, folder, version and text services against real files in a test folder. The
 * text tests follow one path: lines are saved with CR LF, read back, and split at any kind of line
 * break. Failures come in two forms: most calls return false or something empty, while saving a
 * file and making a folder chain can also raise PlatformError.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
    // A drive or a bare root has no level to create, and that counts as success.
    EXPECT_TRUE(CreateFolderChain("C:\\"));
    EXPECT_TRUE(CreateFolderChain("C:"));
    EXPECT_TRUE(CreateFolderChain("\\"));
}

TEST(FileServices, CreateFolderChainStopsAtFirstLevelThatFails) {
    TestFolder t;
    WriteText(t / "blocker", "a file where a folder should be");
    // The first level is a file, so nothing below it can be made and the call has to report that.
    EXPECT_FALSE(CreateFolderChain(t / "blocker\\sub\\deeper\\"));
    EXPECT_FALSE(PathExists(t / "blocker\\sub"));
}

TEST(FileServices, CreateFolderChainRefusesAnEmptyPath) {
    try {
        CreateFolderChain("");
        FAIL() << "no error raised";
    } catch (const PlatformError& e) {
        // An empty path raises an error, unlike a level that cannot be made, which only returns
        // false.
        EXPECT_STREQ("Unable to create directory", e.what());
    }
}

TEST(FileServices, CopyHonoursFailIfExists) {
    TestFolder t;
    WriteText(t / "src", "new");
    WriteText(t / "dst", "old");
    EXPECT_FALSE(CopyFileTo(t / "src", t / "dst", true));
    EXPECT_EQ("old", ReadText(t / "dst"));
    EXPECT_TRUE(CopyFileTo(t / "src", t / "dst", false));
    EXPECT_EQ("new", ReadText(t / "dst"));
    EXPECT_FALSE(CopyFileTo(t / "nothing", t / "dst2", false));
    EXPECT_TRUE(RemoveFile(t / "dst"));
    // The second removal finds no file and reports false, so a caller can tell the two cases
    // apart.
    EXPECT_FALSE(RemoveFile(t / "dst"));
}

// What tells a program of the install's from another one put under its name
// (this test program names its product as the product's programs do).
TEST(FileServices, AProgramsProductIsWhatItsVersionResourceNames) {
    TestFolder t;
    char self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    // Ties the test to this program's own version resource: a change of the product name there has
    // to be made here too.
    EXPECT_EQ(L"Tempovar unit tests", ProductNameOf(self));
    // Under another name, the same; cut, a text, or no file at all: none.
    ASSERT_TRUE(CopyFileTo(self, t / "tvsync.exe", false));
    EXPECT_EQ(L"Tempovar unit tests", ProductNameOf(t / "tvsync.exe"));
    std::ifstream in(self, std::ios::binary);
    // The first 4096 bytes keep the start of a real program but not the whole of it, so the reader
    // meets a file that begins properly and then breaks off.
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Writes only as many bytes as were read. The unnamed stream closes at the end of the
    // statement, so the file is complete before its product name is asked for.
    std::ofstream(t / "cut.exe", std::ios::binary).write(head.data(), in.gcount());
    WriteText(t / "text.exe", "demo tvsync.exe");
    for (const char* none : {"cut.exe", "text.exe", "missing.exe"}) EXPECT_EQ(L"", ProductNameOf(t / none)) << none;
}

TEST(FileServices, EnumerateGivesNamesAndAttributes) {
    TestFolder t;
    WriteText(t / "f.txt", "x");
    CreateDirectoryA((t / "d").c_str(), nullptr);
    auto entries = EnumerateFolder(t / "*.*");
    // Looks entries up by name, since the listing may hold others and its order is not relied on.
    auto find = [&](const std::string& n) {
        return std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& e) { return e.name == n; });
    };
    // Stops the test if the entry is missing, because the checks below follow the iterator.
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
        // A profile may not have the folder yet; for one that exists this changes nothing.
        CreateFolderChain(p);
        EXPECT_TRUE(FolderExists(p)) << p;
    }
}

TEST(FileServices, ComErrorTextFallsBackToTheCode) {
    // A code without a system message is shown as eight lowercase hex digits.
    EXPECT_EQ("OLE error 8badf00d", ComErrorText(static_cast<HRESULT>(0x8BADF00D)));
    std::string known = ComErrorText(E_OUTOFMEMORY);
    EXPECT_FALSE(known.empty());
    EXPECT_EQ(std::string::npos, known.find("OLE error")) << known;
    // The system's text usually ends in a full stop, which has to be gone so that the message fits
    // into a longer sentence.
    EXPECT_NE('.', known.back());
}

TEST(TextFiles, SaveEndsEveryLineWithCrLf) {
    TestFolder t;
    SaveLinesToFile({"one", "", "three"}, t / "x.txt");
    EXPECT_EQ("one\r\n\r\nthree\r\n", ReadText(t / "x.txt"));
    SaveLinesToFile({"replaced"}, t / "x.txt");
    EXPECT_EQ("replaced\r\n", ReadText(t / "x.txt"));
    // The final CR LF ends the last line and doesn't start an empty one, so what was saved as one
    // line loads as one line.
    EXPECT_EQ((StringList{"replaced"}), LoadLinesFromFile(t / "x.txt"));
}

TEST(TextFiles, SaveIntoMissingFolderNamesThePath) {
    TestFolder t;
    std::string path = t / "nowhere\\x.txt";
    try {
        // Saving doesn't make the missing folder; it fails and names the full path.
        SaveLinesToFile({"a"}, path);
        FAIL() << "no error raised";
    } catch (const PlatformError& e) {
        EXPECT_EQ("Cannot create file " + path, e.what());
    }
}

// CR LF counts as one break, CR or LF alone as one each. In "a\n\r\nb" the LF ends a, the CR LF
// ends an empty line, and b is left without an end. Empty text gives no lines and counts as ended.
TEST(TextFiles, SplitLinesAtEachKindOfBreakAndDropsOnlyTheFinalOne) {
    struct Case {
        const char* text;
        StringList lines;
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
        // Starts as the opposite of the expected value, so a call that never sets it fails the
        // check.
        bool ended = !c.lastEnded;
        EXPECT_EQ(c.lines, SplitLines(c.text, &ended)) << c.text;
        EXPECT_EQ(c.lastEnded, ended) << c.text;
    }
}
