// Replacing, saving and scripting that never lose or corrupt a file.
#include <gtest/gtest.h>

#include "InstallerFixture.h"
#include "TestFolder.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"
#include "engine/OrvString.h"

#include <atomic>
#include <thread>

using namespace plat;

namespace {

// A missing file gives INVALID_FILE_ATTRIBUTES, which has every bit set, so without the first test
// it would count as read-only.
bool ReadOnly(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// Sets read-only as the whole attribute value, so a hidden mark set before is lost, and a failure
// goes unreported.
void MakeReadOnly(const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); }

// The buffer starts with one wide character for each ANSI byte, which is enough room, and is then
// cut to the count the conversion returns. An empty string stays empty.
std::wstring ToWideForTest(const std::string& ansi) {
    std::wstring w(ansi.size(), L'\0');
    w.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), static_cast<int>(w.size()))));
    return w;
}

} // namespace

TEST(SafeCopy, ReplacesThroughATemporaryNameAndNeverLeavesItBehind) {
    // One row of the table. The source holds "new" and the target "old", so the text found
    // afterwards tells which of the two files survived.
    struct Case {
        const char* what;
        // taken: a file already has the temporary's name (the user's, or a
        // leftover the run's record did not clear); it stays as it is.
        bool sourceExists, sourceReadOnly, targetExists, targetReadOnly, taken, failIfExists;
        bool ok;
        const char* target; // content afterwards, "<missing>" for none
    };
    const Case cases[] = {
        {"new file", true, false, false, false, false, false, true, "new"},
        {"new file from a read-only source", true, true, false, false, false, false, true, "new"},
        {"replace", true, false, true, false, false, false, true, "new"},
        {"replace a read-only target", true, true, true, true, false, false, true, "new"},
        {"replace beside a read-only file of the temporary's name", true, false, true, false, true, false, true, "new"},
        {"new file beside a file of the temporary's name", true, false, false, false, true, false, true, "new"},
        {"missing source keeps the old file", false, false, true, false, false, false, false, "old"},
        {"missing source makes no new file", false, false, false, false, false, false, false, "<missing>"},
        {"keep mode leaves an existing file", true, false, true, false, false, true, false, "old"},
    };
    for (const auto& c : cases) {
        TestFolder t;
        // Each row gets its own folder, so no file or attribute carries over into the next.
        const std::string src = t / "src.exe", dst = t / "dst.exe";
        if (c.sourceExists) WriteText(src, "new");
        if (c.sourceReadOnly) MakeReadOnly(src);
        if (c.targetExists) WriteText(dst, "old");
        if (c.targetReadOnly) MakeReadOnly(dst);
        if (c.taken) {
            // Another text, and read-only as well: a copy that borrowed this name would have to
            // change the file, and the text check below would show it.
            WriteText(TemporaryCopyName(dst), "someone's");
            MakeReadOnly(TemporaryCopyName(dst));
        }
        EXPECT_EQ(c.ok, CopyFileTo(src, dst, c.failIfExists)) << c.what;
        EXPECT_EQ(c.target, ReadText(dst)) << c.what;
        if (c.ok) {
            EXPECT_FALSE(ReadOnly(dst)) << c.what << ": an installed copy is never read-only";
        }
        EXPECT_EQ(c.taken ? "someone's" : "<missing>", ReadText(TemporaryCopyName(dst))) << c.what;
        // The copy's own temporary is gone too: the first free name is the
        // one it had.
        EXPECT_EQ(c.taken ? t / ".dst.exe.1.~tv" : TemporaryCopyName(dst), FreeTemporaryName(dst)) << c.what;
    }
}

TEST(SafeCopy, TheCopyHoldsEveryByteTheTimeOfLastChangeAndTheHiddenMark) {
    // Larger than one chunk of the copy, and not a multiple of it.
    std::string big;
    // Running numbers instead of one repeated character, so that a chunk written twice, dropped or
    // put in the wrong place changes the content. The loop may overshoot the size, and the resize
    // cuts it to exactly 200001 bytes.
    for (int i = 0; big.size() < 200001; ++i) big += std::to_string(i) + ',';
    big.resize(200001);
    // A zero byte near the start would end the content early in any step that took it for a C
    // string.
    big[100] = '\0';
    // With true the target name is free and the copy makes a new file; with false it replaces
    // "old". Content, time and attributes have to come out the same both ways.
    for (bool failIfExists : {true, false}) {
        TestFolder t;
        const std::string src = t / "src.dat", dst = t / "dst.dat";
        WriteText(src, big);
        if (!failIfExists) WriteText(dst, "old");
        FILETIME old{};
        old.dwHighDateTime = 0x01D00000; // in 2014
        {
            FileHandle h(CreateFileA(src.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            // The two null pointers leave the creation and access times alone; only the time of
            // last change is set and compared.
            ASSERT_TRUE(h && SetFileTime(h.get(), nullptr, nullptr, &old));
        }
        // Both marks are set on the source so that one copy shows the difference: hidden is
        // carried over, read-only is not.
        SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
        ASSERT_TRUE(CopyFileTo(src, dst, failIfExists)) << failIfExists;
        // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both 200 KB strings on a failure.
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
        // The source stays readable, so it is the held target that makes the copy fail. The inner
        // block ends the hold before the checks, which have to open the same file.
        FileHandle held = HoldExclusively(t / "dst");
        ASSERT_TRUE(held);
        EXPECT_FALSE(CopyFileTo(t / "src", t / "dst", false));
    }
    EXPECT_EQ("old", ReadText(t / "dst"));
    EXPECT_TRUE(ReadOnly(t / "dst")) << "the attribute is put back when the replacement fails";
    EXPECT_FALSE(PathExists(TemporaryCopyName(t / "dst")));
}

TEST(SafeSave, AFileNamedLikeTheTemporaryOrTheProbeStaysAsItIs) {
    TestFolder t;
    const std::string temp = TemporaryCopyName(t / "setup.log");
    WriteText(temp, "the user's");
    // Asked before setup.log exists, and before the save, so the checks below cover both calls:
    // neither may use, overwrite or remove the user's file.
    EXPECT_TRUE(CanWriteFile(t / "setup.log"));
    SaveLinesToFile({"saved"}, t / "setup.log");
    EXPECT_EQ("saved\r\n", ReadText(t / "setup.log"));
    EXPECT_EQ("the user's", ReadText(temp));
    // The user's file still has the first name, so the next free one is number 1. A file left
    // there by the probe or the save would make the answer a different name.
    EXPECT_EQ(t / ".setup.log.1.~tv", FreeTemporaryName(t / "setup.log")) << "a temporary was left behind";
}

TEST(SafeSave, AFailedSaveLeavesThePreviousFileWhole) {
    TestFolder t;
    SaveLinesToFile({"previous"}, t / "uninstall.bat");
    {
        FileHandle held = HoldExclusively(t / "uninstall.bat");
        try {
            SaveLinesToFile({"next"}, t / "uninstall.bat");
            // FAIL leaves the test function by a return, not by an exception, so the handler below
            // doesn't swallow it. Without this line a save that raised nothing would go unnoticed
            // here.
            FAIL() << "no error raised";
        } catch (const PlatformError& e) {
            // The slash binds tighter than the plus, so the folder and the name are joined first
            // and the message text is put in front of the full path.
            EXPECT_EQ("Cannot create file " + t / "uninstall.bat", e.what());
        }
    }
    EXPECT_EQ("previous\r\n", ReadText(t / "uninstall.bat"));
    EXPECT_FALSE(PathExists(TemporaryCopyName(t / "uninstall.bat")));
    // The same save works once the hold has ended, so the failed one left nothing behind that
    // blocks the next.
    SaveLinesToFile({"next"}, t / "uninstall.bat");
    EXPECT_EQ("next\r\n", ReadText(t / "uninstall.bat"));
}

TEST(SafeSave, ConsoleCodePageTextIsWhatCmdReads) {
    TestFolder t;
    // "Café" in the ANSI code page (1252: e9) and in the console's (437: 82).
    ASSERT_EQ(1252u, GetACP());
    // The bytes expected below hold only for this pair of code pages. On a machine set up
    // otherwise the test stops here with a failure, before it compares anything.
    ASSERT_EQ(437u, GetOEMCP());
    // Each line is given in the ANSI code page and converted on the way to the file: byte e9 goes
    // in and 82 comes out, while the plain ASCII around it stays the same.
    SaveLinesToFile({"del \"C:\\Caf\xe9\\x\""}, t / "a.bat", CodePage::Console);
    EXPECT_EQ("del \"C:\\Caf\x82\\x\"\r\n", ReadText(t / "a.bat"));
    EXPECT_TRUE(FitsConsoleCodePage("C:\\Zo\xeb"));
    // The escape ends at the u, which is no hex digit, so the string holds the single byte 80, the
    // euro sign in 1252.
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
        // Shares reading only, so a second program could still read the file but not write or
        // delete it, which is what a replacement needs.
        FileHandle reader(CreateFileA((t / "f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        EXPECT_TRUE(FileInUse(t / "f")) << "a reader that denies writing holds it too";
    }
    {
        // Shares reading, writing and deleting, so this open handle stands in nobody's way and
        // must not count as use.
        FileHandle sharer(CreateFileA((t / "f").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
        EXPECT_FALSE(FileInUse(t / "f"));
    }
    MakeReadOnly(t / "f");
    // Opening a read-only file for writing fails too, but with access denied and not with a
    // sharing violation. A check that took every failed open for use would go wrong here, and for
    // the missing file below.
    EXPECT_FALSE(FileInUse(t / "f")) << "read-only is no use by another program";
    EXPECT_FALSE(FileInUse(t / "missing"));
}

TEST(FileServices, OneMachineLockAtATime) {
    // The process id keeps two test runs at the same time from taking each other's lock.
    const std::string name = "Local\\TempovarTestLock" + std::to_string(GetCurrentProcessId());
    auto first = MachineLock::TryAcquire(name);
    ASSERT_TRUE(first);
    // Starts as true, so the first check passes only if the thread really ran and was refused.
    bool otherGotIt = true;
    // The second try comes from another thread because a lock owned by a thread, as a Windows
    // mutex is, would let its owner in again. Joining at once makes it safe to read the flag, and
    // a lock won here is released as soon as the comparison is done.
    std::thread([&] { otherGotIt = MachineLock::TryAcquire(name) != nullptr; }).join();
    EXPECT_FALSE(otherGotIt);
    first.reset();
    std::thread([&] { otherGotIt = MachineLock::TryAcquire(name) != nullptr; }).join();
    EXPECT_TRUE(otherGotIt) << "released with its holder";
}

TEST(FileServices, FullPathAndWindowsFolder) {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // A relative name is completed from the working folder. The expected text adds its own
    // backslash, so the working folder must not be a drive's root, whose name already ends in one.
    EXPECT_EQ(std::string(cwd) + "\\Tempovar", FullPath("Tempovar"));
    // Two backslashes at the end become one, but the last one stays, so the result still reads as
    // a folder.
    EXPECT_EQ("C:\\Temp Dir\\", FullPath("C:\\Temp Dir\\\\"));
    EXPECT_EQ("", FullPath(""));
    char win[MAX_PATH];
    GetWindowsDirectoryA(win, MAX_PATH);
    EXPECT_EQ(win, WindowsFolder());
}

TEST(UninstallLines, WildcardsAndCharactersCmdCannotReadGiveNoLineButALogEntry) {
    for (const char* bad : {"C:\\data\\???.tvd", "C:\\a*\\x", "C:\\\x80uro\\x"})
        EXPECT_FALSE(UninstallDelLine(bad).has_value()) << bad;
    EXPECT_EQ("del \"C:\\Caf\xe9\\x\"", UninstallPlainDelLine("C:\\Caf\xe9\\x").value_or("<none>"));

    TInstaller in("s\\", "d\\", ProductOwnFiles());
    StringList log;
    // The callback holds a reference to the list, so the list has to live as long as the installer
    // may log.
    in.OnLog = [&](const std::string& m) { log.push_back(m); };
    in.AddUninstallDel("C:\\data\\???.tvd");
    in.AddUninstallRmdir("C:\\a*\\");
    // A refused path is not an error for the caller: it adds no line, and the log is the only
    // place that tells of it.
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
    // Byte 82 is é in the console's code page but a low quotation mark in the ANSI one. If cmd
    // took the script's bytes for ANSI, its delete command would hit this file and leave the
    // installed one.
    WriteText(t / "Caf\x82\\a.exe", "decoy");
    // Comes after the install and the shortcut, since the script can only name what has been
    // recorded by then.
    inst.WriteUninstaller();
    // The script is named without a folder, so cmd finds it through the working folder passed
    // here.
    RunAndWait("cmd.exe /c uninstall.bat", inst.InstallPath);
    EXPECT_FALSE(PathExists(inst.InstallPath + "a.exe"));
    EXPECT_FALSE(PathExists(profile + "Tempovar.lnk"));
    EXPECT_FALSE(PathExists(inst.InstallPath + "uninstall.bat"));
    // The profile folder held a shortcut and a file of the user's; only the shortcut may go.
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

TEST(ShortNames, PathsOutsideTheCodePagesAreUsedThroughTheirShortForm) {
    TestFolder t;
    // A user name such as Дмитрий, which the ANSI code page (1252) cannot hold.
    const std::wstring wide = ToWideForTest(t.path()) + L"\x0414\x043c\x0438\x0442\x0440\x0438\x0439";
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
    // The folder has to exist before this call, because a short name belongs to an entry on the
    // disk and cannot be worked out from the text alone.
    const std::string ansi = plat::AnsiPath(wide);
    EXPECT_FALSE(ansi.empty());
    EXPECT_TRUE(!ansi.empty() && plat::FolderExists(ansi)) << ansi;
    // Removed through the wide name, as the ANSI functions cannot spell the Cyrillic letters.
    RemoveDirectoryW(wide.c_str());

    // "Ørsted Œuvre" is in 1252 but not in the console's 437: the script
    // names it by its short form, which names the same file.
    const std::string folder = t / "\xd8rsted \x8cuvre";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    WriteText(folder + "\\tempovar.exe", "MZ");
    // Where the console's code page can hold the name, no short form is needed and there is
    // nothing to check.
    if (!plat::FitsConsoleCodePage(folder)) {
        const auto line = UninstallDelLine(folder + "\\tempovar.exe");
        ASSERT_TRUE(line.has_value());
        const auto entries = ReadUninstallLine(*line);
        // Must stop the test on a wrong count, since the next lines read the first entry.
        ASSERT_EQ(1u, entries.size());
        EXPECT_TRUE(plat::FitsConsoleCodePage(entries[0].path)) << entries[0].path;
        EXPECT_TRUE(plat::FileExists(entries[0].path)) << entries[0].path;
    }
}

TEST(SafeCopy, TemporaryNamesNeverTakeAPayloadFilesPlace) {
    // Dot-named, which no copied payload file can be.
    EXPECT_EQ("C:\\i\\map\\.a.dat.~tv", TemporaryCopyName("C:\\i\\map\\a.dat"));
    // Only the last part of the path changes: a.dat gets a dot in front and .~tv behind. The
    // temporary thus lies in its target's folder, where giving it the final name is a rename
    // within one volume.
    EXPECT_EQ(".a.dat.~tv", TemporaryCopyName("a.dat"));
    // A payload holding a name of the earlier temporary form, reinstalled
    // again and again with copies on two threads: both files keep their bytes.
    TestFolder t;
    TInstaller in(t / "pac\\", t / "inst\\", ProductOwnFiles());
    CreateDirectoryA((t / "pac").c_str(), nullptr);
    CreateDirectoryA((t / "pac\\map").c_str(), nullptr);
    CreateDirectoryA((t / "inst").c_str(), nullptr);
    // Each text carries its number, so a mix-up between two pairs is found as well as one inside a
    // pair.
    for (int i = 0; i < 50; ++i) {
        WriteText(t / ("pac\\map\\f" + std::to_string(i) + ".dat"), "file " + std::to_string(i));
        WriteText(t / ("pac\\map\\f" + std::to_string(i) + ".dat.~tv"), "payload's own " + std::to_string(i));
    }
    in.CopyThreads = 2;
    // The first round makes new files, and the five after it replace existing ones. The checks run
    // in each round, so a failure names the round where it first appeared.
    for (int round = 0; round < 6; ++round) {
        in.InstallFolder("map\\", true);
        for (int i = 0; i < 50; ++i) {
            const std::string n = t / ("inst\\map\\f" + std::to_string(i) + ".dat");
            ASSERT_EQ("file " + std::to_string(i), ReadText(n)) << round;
            ASSERT_EQ("payload's own " + std::to_string(i), ReadText(n + ".~tv")) << round;
        }
    }
    EXPECT_TRUE(in.Errors.empty());
}

TEST(SafeCopy, ASourceThatChangesWhileItIsReadFailsAndTheOldFileStaysWhole) {
    TestFolder t;
    const std::string src = t / "big.map", dst = t / "big-installed.map";
    // 32 MB, so that the copy takes long enough for several changes of the time to fall inside it.
    WriteText(src, std::string(32 << 20, 'n'));
    WriteText(dst, "old");
    // Another writer keeps changing the source's time of last change, as a
    // share being updated would; attribute access shares with any reader.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        FileHandle h(CreateFileA(src.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
        FILETIME ft{};
        for (DWORD i = 1; !done; ++i) {
            ft.dwHighDateTime = 0x01D00000;
            // Steps of 100000 units of 100 ns, so each pass moves the time by 10 ms. The product
            // wraps after about 43,000 passes, which does no harm: it only has to differ from the
            // value before.
            ft.dwLowDateTime = i * 100000;
            SetFileTime(h.get(), nullptr, nullptr, &ft);
            Sleep(1);
        }
    });
    const bool copied = CopyFileTo(src, dst, false);
    // The writer must be stopped and joined before the last copy, which needs a source that holds
    // still, and before its thread object goes out of scope, which would end the program.
    done = true;
    writer.join();
    EXPECT_FALSE(copied);
    EXPECT_EQ("old", ReadText(dst));
    EXPECT_FALSE(PathExists(TemporaryCopyName(dst)));
    // Left alone, the same source copies.
    EXPECT_TRUE(CopyFileTo(src, dst, false));
}

TEST(SafeSave, AReadOnlyPreviousFileIsReplacedAndUtf8ConsolesGetTheScript) {
    TestFolder t;
    SaveLinesToFile({"previous"}, t / "install.log");
    MakeReadOnly(t / "install.log");
    SaveLinesToFile({"next"}, t / "install.log");
    EXPECT_EQ("next\r\n", ReadText(t / "install.log"));
    // "Café" for a console set to UTF-8 (65001), where the usual flags of
    // the conversion are invalid.
    std::string out;
    // One ANSI byte, e9, becomes the two bytes c3 a9, so the result is longer than the input and
    // its size cannot be taken from it.
    ASSERT_TRUE(ToCodePage("del \"C:\\Caf\xe9\"", 65001, out));
    EXPECT_EQ("del \"C:\\Caf\xc3\xa9\"", out);
    EXPECT_FALSE(ToCodePage("C:\\\x80uro", 437, out)) << "437 has no euro sign";
}

TEST(FileServices, FinalPathsTakeOffDevicePrefixesAndResolveDots) {
    const std::string windows = WindowsFolder();
    EXPECT_TRUE(SamePath(windows + "\\tvq", FinalPath("\\\\?\\" + windows + "\\tvq"))) << FinalPath("\\\\?\\" + windows + "\\tvq");
    EXPECT_TRUE(SamePath(windows + "\\tvd\\", FinalPath("\\\\.\\" + windows + "\\tvd\\")));
    TestFolder t;
    // Cutting three characters turns C:\Windows into Windows. The seven steps up lead from the
    // test folder to the drive's root, where any steps too many are dropped, so the test folder
    // must be on the drive of Windows.
    EXPECT_TRUE(SamePath(windows + "\\x\\", FinalPath(t / ("..\\..\\..\\..\\..\\..\\..\\" + windows.substr(3) + "\\x\\"))));
    EXPECT_TRUE(SamePath("C:\\", FinalPath("C:\\")));
}

TEST(SafeCopy, ANewFileAppearsUnderItsNameOnlyWhole) {
    TestFolder t;
    const std::string src = t / "big.map", dst = t / "big-installed.map";
    const std::string payload(24 << 20, 'p');
    WriteText(src, payload);
    // Whenever the name is there during the copy, the whole file is.
    std::atomic<bool> done{false};
    std::atomic<int> seenPartial{0};
    std::thread watcher([&] {
        while (!done) {
            WIN32_FILE_ATTRIBUTE_DATA d;
            // A missing file is not counted, only one that is there with another size. The low
            // half of the size is enough, as 24 MB is far below 4 GB.
            if (GetFileAttributesExA(dst.c_str(), GetFileExInfoStandard, &d) && d.nFileSizeLow != payload.size())
                ++seenPartial;
        }
    });
    EXPECT_TRUE(CopyFileTo(src, dst, false));
    done = true;
    watcher.join();
    EXPECT_EQ(0, seenPartial.load());
    // What a run killed during the copy leaves: part of the file under the
    // temporary name only (the next run's record clears it). A copy meanwhile
    // takes another name and leaves that file alone.
    DeleteFileA(dst.c_str());
    WriteText(TemporaryCopyName(dst), payload.substr(0, 1000));
    // Keep mode looks at the final name alone, which is free again, so the leftover under the
    // temporary name doesn't make the copy fail.
    EXPECT_TRUE(CopyFileTo(src, dst, true));
    EXPECT_TRUE(ReadText(dst) == payload);
    EXPECT_EQ(1000u, ReadText(TemporaryCopyName(dst)).size());
}
