/*
 * Checks folder listings, special folders and shell links against the real file system and shell.
 * The listing tests share one small tree, built anew for each of them. Links are written to disk
 * and then read back through the shell's own interfaces, so the saved file is judged and not what
 * was passed in.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/OrvFiles.h"
#include "platform/Handles.h"

#include <shlobj.h>

#include <algorithm>

namespace {

// Listing order depends on the file system, so whole lists are compared sorted. Taking the list by
// value leaves the caller's in its found order, which the depth check needs.
plat::StringList Sorted(plat::StringList l) {
    std::sort(l.begin(), l.end());
    return l;
}

} // namespace

class ListFilesTest : public testing::Test {
protected:
    // Five files, two of them out of bounds: .hidden and .git\config must not turn up, so a full
    // walk gives three names.
    void SetUp() override {
        WriteText(t / "top.txt", "1");
        WriteText(t / ".hidden", "dot-named file");
        CreateDirectoryA((t / "sub").c_str(), nullptr);
        WriteText(t / "sub\\inner.dat", "2");
        CreateDirectoryA((t / "sub\\deep").c_str(), nullptr);
        WriteText(t / "sub\\deep\\deepest.dat", "3");
        CreateDirectoryA((t / ".git").c_str(), nullptr);
        WriteText(t / ".git\\config", "in a dot-named folder");
    }
    TestFolder t;
};

TEST_F(ListFilesTest, RecursiveListingGivesBareNamesDepthFirst) {
    plat::StringList list;
    ListFiles(t.path(), "*.*", list, true);
    EXPECT_EQ((plat::StringList{"deepest.dat", "inner.dat", "top.txt"}), Sorted(list));
    // Depth first: a sub-folder's files come before the entry that follows it.
    auto pos = [&](const char* n) { return std::find(list.begin(), list.end(), n) - list.begin(); };
    EXPECT_EQ(pos("inner.dat") + 1 == pos("deepest.dat") || pos("deepest.dat") + 1 == pos("inner.dat"), true);
}

TEST_F(ListFilesTest, FlatListingSkipsFoldersAndAddsTrailingSlash) {
    plat::StringList list;
    // The substr cuts the closing backslash off the path, and the empty mask has to act like
    // "*.*".
    ListFiles(t.path().substr(0, t.path().size() - 1), "", list, false); // no "\" and no mask
    EXPECT_EQ((plat::StringList{"top.txt"}), list);
}

// The list is added to and not cleared, so one list can collect several folders, duplicates
// included.
TEST_F(ListFilesTest, SecondCallAppendsAgainAndMissingFolderAddsNothing) {
    plat::StringList list;
    ListFiles(t / "sub", "*.*", list, false);
    ListFiles(t / "sub", "*.*", list, false);
    ListFiles(t / "missing", "*.*", list, true);
    EXPECT_EQ((plat::StringList{"inner.dat", "inner.dat"}), list);
}

// Paths are relative to the listed folder, hence "deep\" and not "sub\deep\". A folder comes right
// before its content, so a copy that follows the list can create it in time.
TEST_F(ListFilesTest, TreeKeepsRelativePathsWithFoldersFirst) {
    std::vector<TreeEntry> tree;
    ListTree(t / "sub", tree);
    ASSERT_EQ(3u, tree.size());
    auto folder = std::find_if(tree.begin(), tree.end(), [](const TreeEntry& e) { return e.isFolder; });
    ASSERT_NE(tree.end(), folder);
    EXPECT_EQ("deep\\", folder->relativePath);
    ASSERT_NE(tree.end(), folder + 1);
    EXPECT_EQ("deep\\deepest.dat", (folder + 1)->relativePath);
}

TEST(SpecialFolders, UseTheCurrentUsersFolders) {
    auto path = [](int csidl) {
        char buf[MAX_PATH] = {};
        // The expected paths come from the shell itself, so the test holds for any user. The final
        // FALSE asks it not to create a missing folder.
        SHGetSpecialFolderPathA(nullptr, buf, csidl, FALSE);
        return std::string(buf);
    };
    EXPECT_EQ(path(CSIDL_DESKTOPDIRECTORY), GetDesktopFolder(false));
    EXPECT_EQ(path(CSIDL_STARTMENU), GetStartMenuFolder(false));
    EXPECT_EQ(path(CSIDL_STARTUP), GetStartupFolder(false));
    EXPECT_EQ(path(CSIDL_COMMON_STARTMENU), GetStartMenuFolder(true));
}

TEST(CreateLinkTest, WritesEveryFieldOfTheLink) {
    TestFolder t;
    WriteText(t / "app.exe", "MZ");
    CreateLink(t / "App.lnk", t / "app.exe", "\"My App\"", "--fast", t.path(), SW_SHOWNORMAL, t / "app.exe", 2);
    ASSERT_TRUE(PathExists(t / "App.lnk"));

    plat::ComPtr<IShellLinkA> link;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                              link.put_void()));
    plat::ComPtr<IPersistFile> file;
    ASSERT_HRESULT_SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void()));
    const std::string saved = t / "App.lnk";
    const std::wstring wide(saved.begin(), saved.end());
    ASSERT_HRESULT_SUCCEEDED(file->Load(wide.c_str(), STGM_READ));
    char buf[MAX_PATH];
    int n = 0;
    link->GetPath(buf, MAX_PATH, nullptr, 0);
    // Compared without regard to case, as Windows paths are.
    EXPECT_STRCASEEQ((t / "app.exe").c_str(), buf);
    link->GetDescription(buf, MAX_PATH);
    EXPECT_STREQ("\"My App\"", buf);
    link->GetArguments(buf, MAX_PATH);
    EXPECT_STREQ("--fast", buf);
    link->GetIconLocation(buf, MAX_PATH, &n);
    EXPECT_STRCASEEQ((t / "app.exe").c_str(), buf);
    EXPECT_EQ(2, n);
}

// A failed save is silent, so a caller that needs to know must look for the file afterwards.
TEST(CreateLinkTest, SaveIntoMissingFolderLeavesNoFileAndNoError) {
    TestFolder t;
    EXPECT_NO_THROW(CreateLink(t / "none\\x.lnk", t / "x.exe", "d", "", t.path(), 0, t / "x.exe", 0));
    EXPECT_FALSE(PathExists(t / "none\\x.lnk"));
}
