// Replacing, saving and scripting that never lose or corrupt a file.
#include <gtest/gtest.h>

#include "InstallerFixture.h"
#include "TestFolder.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <thread>

using namespace plat;

namespace {

bool ReadOnly(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

void MakeReadOnly(const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); }

} // namespace

TEST(SafeCopy, ReplacesThroughATemporaryNameAndNeverLeavesItBehind) {
    struct Case {
        const char* what;
        bool sourceExists, sourceReadOnly, targetExists, targetReadOnly, leftover, failIfExists;
        bool ok;
        const char* target; // content afterwards, "<missing>" for none
    };
    const Case cases[] = {
        {"new file", true, false, false, false, false, false, true, "new"},
        {"new file from a read-only source", true, true, false, false, false, false, true, "new"},
        {"replace", true, false, true, false, false, false, true, "new"},
        {"replace a read-only target", true, true, true, true, false, false, true, "new"},
        {"replace beside a read-only leftover temporary copy", true, false, true, false, true, false, true, "new"},
        {"missing source keeps the old file", false, false, true, false, false, false, false, "old"},
        {"missing source makes no new file", false, false, false, false, false, false, false, "<missing>"},
        {"keep mode leaves an existing file", true, false, true, false, false, true, false, "old"},
    };
    for (const auto& c : cases) {
        TestFolder t;
        const std::string src = t / "src.exe", dst = t / "dst.exe";
        if (c.sourceExists) WriteText(src, "new");
        if (c.sourceReadOnly) MakeReadOnly(src);
        if (c.targetExists) WriteText(dst, "old");
        if (c.targetReadOnly) MakeReadOnly(dst);
        if (c.leftover) {
            WriteText(TemporaryCopyName(dst), "half");
            MakeReadOnly(TemporaryCopyName(dst));
        }
        EXPECT_EQ(c.ok, CopyFileTo(src, dst, c.failIfExists)) << c.what;
        EXPECT_EQ(c.target, ReadText(dst)) << c.what;
        if (c.ok) {
            EXPECT_FALSE(ReadOnly(dst)) << c.what << ": an installed copy is never read-only";
        }
        EXPECT_FALSE(PathExists(TemporaryCopyName(dst))) << c.what;
    }
}

TEST(SafeCopy, TheCopyHoldsEveryByteTheTimeOfLastChangeAndTheHiddenMark) {
    // Larger than one chunk of the copy, and not a multiple of it.
    std::string big;
    for (int i = 0; big.size() < 200001; ++i) big += std::to_string(i) + ',';
    big.resize(200001);
    big[100] = '\0';
    for (bool failIfExists : {true, false}) {
        TestFolder t;
        const std::string src = t / "src.dat", dst = t / "dst.dat";
        WriteText(src, big);
        if (!failIfExists) WriteText(dst, "old");
        FILETIME old{};
        old.dwHighDateTime = 0x01D00000; // in 2014
        {
            FileHandle h(CreateFileA(src.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(h && SetFileTime(h.get(), nullptr, nullptr, &old));
        }
        SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
        ASSERT_TRUE(CopyFileTo(src, dst, failIfExists)) << failIfExists;
        EXPECT_TRUE(ReadText(dst) == big) << "the content differs, failIfExists " << failIfExists;
        WIN32_FILE_ATTRIBUTE_DATA d{};
        ASSERT_TRUE(GetFileAttributesExA(dst.c_str(), GetFileExInfoStandard, &d));
        EXPECT_EQ(old.dwHighDateTime, d.ftLastWriteTime.dwHighDateTime);
        EXPECT_EQ(old.dwLowDateTime, d.ftLastWriteTime.dwLowDateTime);
        EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_FALSE(d.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
        SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(dst.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(SafeCopy, AFailedRenameLeavesTheOldFileWholeAndRemovesTheCopy) {
    TestFolder t;
    WriteText(t / "src", "new");
    WriteText(t / "dst", "old");
    MakeReadOnly(t / "dst");
    {
        FileHandle held = HoldExclusively(t / "dst");
        ASSERT_TRUE(held);
        EXPECT_FALSE(CopyFileTo(t / "src", t / "dst", false));
    }
    EXPECT_EQ("old", ReadText(t / "dst"));
    EXPECT_TRUE(ReadOnly(t / "dst")) << "the attribute is put back when the replacement fails";
    EXPECT_FALSE(PathExists(TemporaryCopyName(t / "dst")));
}

TEST(SafeSave, AFailedSaveLeavesThePreviousFileWhole) {
    TestFolder t;
    SaveLinesToFile({"previous"}, t / "uninstall.bat");
    {
        FileHandle held = HoldExclusively(t / "uninstall.bat");
        try {
            SaveLinesToFile({"next"}, t / "uninstall.bat");
            FAIL() << "no error raised";
        } catch (const PlatformError& e) {
            EXPECT_EQ("Cannot create file " + t / "uninstall.bat", e.what());
        }
    }
    EXPECT_EQ("previous\r\n", ReadText(t / "uninstall.bat"));
    EXPECT_FALSE(PathExists(t / "uninstall.bat.~tv"));
    SaveLinesToFile({"next"}, t / "uninstall.bat");
    EXPECT_EQ("next\r\n", ReadText(t / "uninstall.bat"));
}

TEST(SafeSave, ConsoleCodePageTextIsWhatCmdReads) {
    TestFolder t;
    // "Café" in the ANSI code page (1252: e9) and in the console's (437: 82).
    ASSERT_EQ(1252u, GetACP());
    ASSERT_EQ(437u, GetOEMCP());
    SaveLinesToFile({"del \"C:\\Caf\xe9\\x\""}, t / "a.bat", CodePage::Console);
    EXPECT_EQ("del \"C:\\Caf\x82\\x\"\r\n", ReadText(t / "a.bat"));
    EXPECT_TRUE(FitsConsoleCodePage("C:\\Zo\xeb"));
    EXPECT_FALSE(FitsConsoleCodePage("C:\\\x80uro")) << "the euro sign has no place in code page 437";
}

TEST(FileServices, InUseMeansHeldAgainstWritingOrDeleting) {
    TestFolder t;
    WriteText(t / "f", "x");
    EXPECT_FALSE(FileInUse(t / "f"));
    {
        FileHandle held = HoldExclusively(t / "f");
        EXPECT_TRUE(FileInUse(t / "f"));
    }
    {
        FileHandle reader(CreateFileA((t / "f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        EXPECT_TRUE(FileInUse(t / "f")) << "a reader that denies writing holds it too";
    }
    {
        FileHandle sharer(CreateFileA((t / "f").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
        EXPECT_FALSE(FileInUse(t / "f"));
    }
    MakeReadOnly(t / "f");
    EXPECT_FALSE(FileInUse(t / "f")) << "read-only is no use by another program";
    EXPECT_FALSE(FileInUse(t / "missing"));
}

TEST(FileServices, OneMachineLockAtATime) {
    const std::string name = "Local\\TempovarTestLock" + std::to_string(GetCurrentProcessId());
    auto first = MachineLock::TryAcquire(name);
    ASSERT_TRUE(first);
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = MachineLock::TryAcquire(name) != nullptr; }).join();
    EXPECT_FALSE(otherGotIt);
    first.reset();
    std::thread([&] { otherGotIt = MachineLock::TryAcquire(name) != nullptr; }).join();
    EXPECT_TRUE(otherGotIt) << "released with its holder";
}

TEST(FileServices, FullPathAndWindowsFolder) {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    EXPECT_EQ(std::string(cwd) + "\\Tempovar", FullPath("Tempovar"));
    EXPECT_EQ("C:\\Temp Dir\\", FullPath("C:\\Temp Dir\\\\"));
    EXPECT_EQ("", FullPath(""));
    char win[MAX_PATH];
    GetWindowsDirectoryA(win, MAX_PATH);
    EXPECT_EQ(win, WindowsFolder());
}

TEST(UninstallLines, WildcardsAndCharactersCmdCannotReadGiveNoLineButALogEntry) {
    for (const char* bad : {"C:\\data\\???.tvd", "C:\\a*\\x", "C:\\\x80uro\\x"})
        EXPECT_FALSE(UninstallDelLine(bad).has_value()) << bad;
    EXPECT_EQ("del \"C:\\Caf\xe9\\x\"", UninstallDelLine("C:\\Caf\xe9\\x").value_or("<none>"));

    TInstaller in("s\\", "d\\");
    StringList log;
    in.OnLog = [&](const std::string& m) { log.push_back(m); };
    in.AddUninstallDel("C:\\data\\???.tvd");
    in.AddUninstallRmdir("C:\\a*\\");
    EXPECT_TRUE(in.UninstallLines.empty());
    EXPECT_EQ((StringList{"Left out of uninstall.bat (cannot be written safely): C:\\data\\???.tvd",
                          "Left out of uninstall.bat (cannot be written safely): C:\\a*\\"}),
              log);
}

TEST_F(InstallerFixture, ScriptWithNonAsciiPathsRemovesExactlyThoseFilesWhenCmdRunsIt) {
    inst.InstallPath = t / "Caf\xe9\\";
    CreateDirectoryA(inst.InstallPath.c_str(), nullptr);
    const std::string profile = t / "Zo\xeb\\";
    CreateDirectoryA(profile.c_str(), nullptr);
    WriteText(Src("a.exe"), "a");
    EXPECT_TRUE(inst.InstallFile("a.exe"));
    inst.CreateShortcut(profile, "", "Tempovar.lnk", "a.exe", "\"Tempovar\"");
    ASSERT_TRUE(PathExists(profile + "Tempovar.lnk"));
    WriteText(profile + "mine.txt", "not the installer's");
    // What a misread name could point at instead.
    CreateDirectoryA((t / "Caf\x82").c_str(), nullptr);
    WriteText(t / "Caf\x82\\a.exe", "decoy");
    inst.WriteUninstaller();
    RunAndWait("cmd.exe /c uninstall.bat", inst.InstallPath);
    EXPECT_FALSE(PathExists(inst.InstallPath + "a.exe"));
    EXPECT_FALSE(PathExists(profile + "Tempovar.lnk"));
    EXPECT_FALSE(PathExists(inst.InstallPath + "uninstall.bat"));
    EXPECT_EQ("not the installer's", ReadText(profile + "mine.txt"));
    EXPECT_EQ("decoy", ReadText(t / "Caf\x82\\a.exe"));
}

TEST_F(InstallerFixture, MoveIntoDataRenamesAndLogsAsACopyAndDelete) {
    MakeInstallFolder();
    WriteText(Dst("tvclocks.tvd"), "clocks");
    CreateDirectoryA(Dst("data").c_str(), nullptr);
    WriteText(Dst("data\\tvclocks.tvd"), "older");
    MakeReadOnly(Dst("data\\tvclocks.tvd"));
    EXPECT_TRUE(inst.MoveInstalledFile("tvclocks.tvd", "data\\"));
    EXPECT_EQ("clocks", ReadText(Dst("data\\tvclocks.tvd")));
    EXPECT_FALSE(PathExists(Dst("tvclocks.tvd")));
    EXPECT_EQ((StringList{"Moving File: tvclocks.tvd to data\\tvclocks.tvd",
                          "Copy File: tvclocks.tvd to data\\tvclocks.tvd  OK", "Deleting File: tvclocks.tvd  OK"}),
              log);
}
