/*
 * Runs TInstaller on real folders and compares the files, the log lines and the lists it keeps:
 * UninstallLines, Errors, Skipped and MissingFolders. UninstallLines grows as files are copied, in
 * the order the script will run its commands, and WriteUninstaller saves those lines with its own
 * closing ones as uninstall.bat. The later tests check how paths are quoted, let cmd run a
 * finished script, and read script lines back into the paths they remove.
 */
#include "InstallerFixture.h"

#include "platform/PlatformError.h"
#include "platform/TextFile.h"

using plat::StringList;

TEST(InstallerCreate, StoresFoldersAndStartsEmpty) {
    TInstaller inst("src", "dst", ProductOwnFiles());
    EXPECT_EQ("src", inst.SourcePath);
    EXPECT_EQ("dst", inst.InstallPath);
    EXPECT_TRUE(inst.ProgramGroup.empty());
    EXPECT_TRUE(inst.DesktopPath.empty());
    EXPECT_TRUE(inst.Errors.empty() && inst.Skipped.empty() && inst.UninstallLines.empty());
    // Made without the fixture, so OnLog was never set: logging must then do nothing rather than
    // throw.
    EXPECT_NO_THROW(inst.Log("no handler bound yet"));
}

TEST_F(InstallerFixture, InstallFileCopiesReplacingAndLogs) {
    MakeInstallFolder();
    WriteText(Src("a.exe"), "new");
    WriteText(Dst("a.exe"), "old");
    EXPECT_TRUE(inst.InstallFile("a.exe"));
    EXPECT_EQ("new", ReadText(Dst("a.exe")));
    EXPECT_EQ((StringList{"Copying a.exe to " + Dst("a.exe") + " OK"}), log);
    // A replaced file gets its line just as a new one would: uninstalling deletes it and does not
    // bring the old one back.
    EXPECT_EQ((StringList{Del(Dst("a.exe"))}), inst.UninstallLines);
    EXPECT_TRUE(inst.Errors.empty());
}

TEST_F(InstallerFixture, InstallFileOfMissingPayloadFileIsAnErrorButStillRecorded) {
    MakeInstallFolder();
    EXPECT_FALSE(inst.InstallFile("gone.exe"));
    // With the system's reason for it.
    ASSERT_EQ(1u, log.size());
    // rfind with position 0 tests for a prefix. The reason after it is the system's own text, so
    // only its length and its closing full stop are checked.
    EXPECT_EQ(0u, log[0].rfind("Copying gone.exe to " + Dst("gone.exe") + " FAILED! ", 0)) << log[0];
    EXPECT_GT(log[0].size(), ("Copying gone.exe to " + Dst("gone.exe") + " FAILED! ").size() + 4) << log[0];
    EXPECT_EQ('.', log[0].back()) << log[0];
    EXPECT_EQ((StringList{"Could not create file: " + Dst("gone.exe")}), inst.Errors);
    // The line is recorded though nothing was copied. It does no harm, since its "if exist" skips
    // a file that is not there.
    EXPECT_EQ((StringList{Del(Dst("gone.exe"))}), inst.UninstallLines);
}

TEST_F(InstallerFixture, InstallFileKeepNeverReplacesAnExistingFile) {
    MakeInstallFolder();
    WriteText(Src("user.conf"), "payload");
    WriteText(Dst("user.conf"), "mine");
    // False here means "not copied", which covers both a kept file and a failure. Skipped and
    // Errors tell the two apart.
    EXPECT_FALSE(inst.InstallFileKeep("user.conf"));
    EXPECT_EQ("mine", ReadText(Dst("user.conf")));
    EXPECT_EQ((StringList{"Copying user.conf to " + Dst("user.conf") + " kept: already there"}), log);
    EXPECT_EQ((StringList{"Skipped File: " + Dst("user.conf")}), inst.Skipped);
    EXPECT_TRUE(inst.Errors.empty());
    // A file that was kept is still listed, so the uninstaller removes it along with those that
    // were copied.
    EXPECT_EQ((StringList{Del(Dst("user.conf"))}), inst.UninstallLines);

    // A missing target is copied; a missing source with no target is an error.
    WriteText(Src("fresh.conf"), "payload");
    EXPECT_TRUE(inst.InstallFileKeep("fresh.conf"));
    EXPECT_EQ("payload", ReadText(Dst("fresh.conf")));
    EXPECT_FALSE(inst.InstallFileKeep("gone.conf"));
    EXPECT_EQ((StringList{"Could not create file: " + Dst("gone.conf")}), inst.Errors);
    // Still the one entry from user.conf: neither the fresh copy nor the missing source counts as
    // skipped.
    EXPECT_EQ(1u, inst.Skipped.size());
}

TEST_F(InstallerFixture, DeleteInstalledFileLogsWithTwoBlanks) {
    MakeInstallFolder();
    WriteText(Dst("old.tvd"), "x");
    EXPECT_TRUE(inst.InstalledFileExists("old.tvd"));
    EXPECT_TRUE(inst.DeleteInstalledFile("old.tvd"));
    EXPECT_FALSE(inst.InstalledFileExists("old.tvd"));
    // The file is gone by now, so the second attempt returns false and logs FAILED, without
    // throwing or adding to Errors.
    EXPECT_FALSE(inst.DeleteInstalledFile("old.tvd"));
    EXPECT_EQ((StringList{"Deleting File: old.tvd  OK", "Deleting File: old.tvd  FAILED"}), log);
    EXPECT_TRUE(inst.UninstallLines.empty());
}

// A move is a copy followed by a delete, each with its own log line, and it is the new place that
// the uninstaller gets to know.
TEST_F(InstallerFixture, MoveInstalledFileCreatesTheSubFolderAndReplacesThere) {
    MakeInstallFolder();
    WriteText(Dst("a.tvd"), "a");
    EXPECT_TRUE(inst.MoveInstalledFile("a.tvd", "data\\"));
    EXPECT_EQ("a", ReadText(Dst("data\\a.tvd")));
    EXPECT_FALSE(inst.InstalledFileExists("a.tvd"));

    WriteText(Dst("a.tvd"), "newer");
    EXPECT_TRUE(inst.MoveInstalledFile("a.tvd", "data\\"));
    EXPECT_EQ("newer", ReadText(Dst("data\\a.tvd")));

    EXPECT_EQ((StringList{"Moving File: a.tvd to data\\a.tvd", "Copy File: a.tvd to data\\a.tvd  OK",
                          "Deleting File: a.tvd  OK", "Moving File: a.tvd to data\\a.tvd",
                          "Copy File: a.tvd to data\\a.tvd  OK", "Deleting File: a.tvd  OK"}),
              log);
    // Two moves to one target give two equal lines, as the list is not cleared of duplicates. When
    // the script runs, the second finds no file and its "if exist" passes over it.
    EXPECT_EQ((StringList{Del(Dst("data\\a.tvd")), Del(Dst("data\\a.tvd"))}), inst.UninstallLines);
}

TEST_F(InstallerFixture, MoveOfAbsentFileOnlyLogsItsFirstLine) {
    MakeInstallFolder();
    EXPECT_FALSE(inst.MoveInstalledFile("none.tvd", "data\\"));
    EXPECT_EQ((StringList{"Moving File: none.tvd to data\\none.tvd"}), log);
    EXPECT_TRUE(inst.UninstallLines.empty());
    // The source is looked for before the sub-folder is made, so a move with nothing to do leaves
    // no empty folder behind.
    EXPECT_FALSE(PathExists(Dst("data")));
}

TEST_F(InstallerFixture, MoveThatCannotCopyKeepsTheFile) {
    MakeInstallFolder();
    WriteText(Dst("a.tvd"), "a");
    // A plain file called data takes the name the sub-folder needs, so the copy must fail.
    WriteText(Dst("data"), "a file blocks the folder");
    EXPECT_FALSE(inst.MoveInstalledFile("a.tvd", "data\\"));
    // The delete runs only after a copy that worked. Without that order the only copy of the file
    // would be lost here.
    EXPECT_EQ("a", ReadText(Dst("a.tvd")));
    EXPECT_EQ((StringList{"Moving File: a.tvd to data\\a.tvd", "Copy File: a.tvd to data\\a.tvd  FAILED"}), log);
    EXPECT_EQ((StringList{Del(Dst("data\\a.tvd"))}), inst.UninstallLines);
}

TEST_F(InstallerFixture, CheckInstallPathCreatesOrTerminates) {
    // Neither new nor deep exists yet, so the call has to make the whole chain, not just the last
    // folder.
    inst.InstallPath = t / "new\\deep\\";
    EXPECT_TRUE(inst.CheckInstallPath());
    EXPECT_TRUE(PathExists(t / "new\\deep"));
    EXPECT_TRUE(inst.CheckInstallPath()) << "existing: no message";
    WriteText(t / "blocker", "x");
    // No folder can be made beneath a plain file, which forces the failure whatever rights the
    // test runs with.
    inst.InstallPath = t / "blocker\\sub\\";
    EXPECT_FALSE(inst.CheckInstallPath());
    EXPECT_EQ((StringList{"Install Directory Missing: " + t / "new\\deep\\" + " Created",
                          "Could not create " + t / "blocker\\sub\\", "Install Terminated!"}),
              log);
}

TEST_F(InstallerFixture, InstallFolderCopiesFlatFolderThenRecordsItsRmdir) {
    CreateDirectoryA(Src("map").c_str(), nullptr);
    WriteText(Src("map\\world.map"), "w");
    WriteText(Src("map\\town.map"), "t");
    MakeInstallFolder();
    EXPECT_TRUE(inst.InstallFolder("map\\", true));
    EXPECT_EQ("w", ReadText(Dst("map\\world.map")));
    EXPECT_EQ("t", ReadText(Dst("map\\town.map")));
    // One line for the folder and one for each of its two files. The order of the files is not
    // checked, since it depends on how the file system lists them.
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("Copying Path map\\", log[0]);
    ASSERT_EQ(3u, inst.UninstallLines.size());
    // The folder's line has to come last, as rmdir without /s removes only an empty folder.
    EXPECT_EQ(Rmdir(Dst("map\\")), inst.UninstallLines[2]);
}

TEST_F(InstallerFixture, InstallFolderKeepModeLeavesExistingFiles) {
    CreateDirectoryA(Src("data").c_str(), nullptr);
    WriteText(Src("data\\a.tvd"), "payload");
    MakeInstallFolder();
    CreateDirectoryA(Dst("data").c_str(), nullptr);
    WriteText(Dst("data\\a.tvd"), "mine");
    // False selects keep mode, as InstallFileKeep does for one file. The result is still true: a
    // skipped file does not make the folder fail.
    EXPECT_TRUE(inst.InstallFolder("data\\", false));
    EXPECT_EQ("mine", ReadText(Dst("data\\a.tvd")));
    EXPECT_EQ((StringList{"Skipped File: " + Dst("data\\a.tvd")}), inst.Skipped);
}

TEST_F(InstallerFixture, InstallFolderOfEmptyOrMissingPayloadFolder) {
    MakeInstallFolder();
    CreateDirectoryA(Src("empty").c_str(), nullptr);
    EXPECT_TRUE(inst.InstallFolder("empty\\", true));
    // A missing payload folder still returns true and still gets its target folder and rmdir line.
    // Only the log and MissingFolders show that it was absent.
    EXPECT_TRUE(inst.InstallFolder("missing\\", false));
    EXPECT_TRUE(PathExists(Dst("empty")));
    EXPECT_TRUE(PathExists(Dst("missing")));
    // An empty folder is no fault; a missing one is counted as missing, not as a file.
    EXPECT_EQ((StringList{"Copying Path empty\\", "Copying Path missing\\",
                          "Copying Path missing\\ FAILED! " + Src("missing\\") + " not found"}),
              log);
    // The streamed part is evaluated only when the check fails, so Errors[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(inst.Errors.empty()) << inst.Errors[0];
    EXPECT_EQ((StringList{Src("missing\\")}), inst.MissingFolders);
    EXPECT_EQ((StringList{Rmdir(Dst("empty\\")), Rmdir(Dst("missing\\"))}), inst.UninstallLines);
}

TEST_F(InstallerFixture, InstallFolderCopiesDeeperFoldersAndRemovesThemFirst) {
    CreateDirectoryA(Src("sounds").c_str(), nullptr);
    CreateDirectoryA(Src("sounds\\bells").c_str(), nullptr);
    CreateDirectoryA(Src("sounds\\bells\\old").c_str(), nullptr);
    WriteText(Src("sounds\\bells\\old\\ding.wav"), "d");
    MakeInstallFolder();
    EXPECT_TRUE(inst.InstallFolder("sounds\\", true));
    EXPECT_EQ("d", ReadText(Dst("sounds\\bells\\old\\ding.wav")));
    // Lines run from the inside out: the file, then old, bells and sounds. In any other order
    // rmdir would meet a folder that is not yet empty, and leave it.
    EXPECT_EQ((StringList{Del(Dst("sounds\\bells\\old\\ding.wav")), Rmdir(Dst("sounds\\bells\\old\\")),
                          Rmdir(Dst("sounds\\bells\\")), Rmdir(Dst("sounds\\"))}),
              inst.UninstallLines);
    EXPECT_EQ("Copying sounds\\bells\\old\\ding.wav to " + Dst("sounds\\bells\\old\\ding.wav") + " OK", log.back());
}

TEST_F(InstallerFixture, CreateShortcutLinksIntoTheInstallFolder) {
    MakeInstallFolder();
    WriteText(Dst("tempovar.exe"), "MZ");
    // The target is given relative to the install folder, while the link itself goes into the
    // folder named first.
    EXPECT_TRUE(inst.CreateShortcut(t.path(), "", "Tempovar.lnk", "tempovar.exe", "\"Tempovar\""));
    EXPECT_TRUE(PathExists(t / "Tempovar.lnk"));
    EXPECT_EQ((StringList{Del(t / "Tempovar.lnk")}), inst.UninstallLines);
    EXPECT_TRUE(log.empty());
}

TEST_F(InstallerFixture, WriteUninstallerWithProgramGroup) {
    MakeInstallFolder();
    inst.ProgramGroup = t / "group\\";
    CreateDirectoryA(inst.ProgramGroup.c_str(), nullptr);
    // Parents that installs made go after their folder, innermost first.
    inst.ProgramGroupParents = {t / "g1\\", t / "g2\\"};
    inst.InstallPathParents = {t / "i1\\"};
    // Lines already in the list open the script, and those WriteUninstaller adds follow them.
    inst.AddUninstallLine("REM header");
    inst.WriteUninstaller();
    // The script, the install folder and its parents share the last line:
    // cmd reads no line after the script is gone.
    StringList expected{"REM header", Del(t / "group\\UnInstall Tempovar.lnk"), Rmdir(t / "group\\"),
                        Rmdir(t / "g1\\"), Rmdir(t / "g2\\"),
                        "cd /d \"%TEMP%\" & " + PlainDel(Dst("uninstall.bat")) + " & " + Rmdir(Dst("")) + " & " +
                            Rmdir(t / "i1\\") + " & goto 2>nul & cmd /c exit 0"};
    EXPECT_EQ(plat::StringList(expected), plat::LoadLinesFromFile(Dst("uninstall.bat")));
    // The first line feed must directly follow a carriage return, so the first line ends in CRLF.
    // LoadLinesFromFile gives lines without their ends and so would not show this.
    EXPECT_EQ(ReadText(Dst("uninstall.bat")).find("\n"), ReadText(Dst("uninstall.bat")).find("\r\n") + 1);
    EXPECT_TRUE(PathExists(t / "group\\UnInstall Tempovar.lnk"));
    // The shortcut's own line comes after the save.
    expected.push_back(Del(t / "group\\UnInstall Tempovar.lnk"));
    EXPECT_EQ(expected, inst.UninstallLines);
}

TEST_F(InstallerFixture, WriteUninstallerWithoutGroupEndsWithScriptAndFolder) {
    MakeInstallFolder();
    inst.WriteUninstaller();
    // The cd comes first because Windows does not remove a folder that is a process's current
    // directory. A goto without a label ends the script, its message hidden by 2>nul, while the
    // rest of the line, already read, still runs; "cmd /c exit 0" then leaves an exit code of 0.
    EXPECT_EQ("cd /d \"%TEMP%\" & del \"" + Dst("uninstall.bat") + "\" & rmdir \"" + Dst("") + "\" & goto 2>nul & cmd /c exit 0\r\n",
              ReadText(Dst("uninstall.bat")));
}

TEST_F(InstallerFixture, WriteUninstallerIntoMissingFolderRaises) {
    try {
        // The install folder was not made, and WriteUninstaller does not make it: the error must
        // carry the full path of the script.
        inst.WriteUninstaller();
        FAIL() << "no error raised";
    } catch (const plat::PlatformError& e) {
        EXPECT_EQ("Cannot create file " + Dst("uninstall.bat"), e.what());
    }
}

TEST(UninstallLines, PathsCannotChangeTheCommand) {
    struct Case { const char* path; const char* del; };
    // Within quotes cmd takes & and ^ literally, but it still expands percent signs in a script,
    // so each one is doubled: "100% sure" is written as "100%% sure".
    for (auto c : {Case{"C:\\a b\\x.exe", "\"C:\\a b\\x.exe\""},
                   Case{"C:\\100% sure\\%PATH%.txt", "\"C:\\100%% sure\\%%PATH%%.txt\""},
                   Case{"C:\\a & b\\^x!.txt", "\"C:\\a & b\\^x!.txt\""}}) {
        EXPECT_EQ("if exist " + std::string(c.del) + " del " + c.del, UninstallDelLine(c.path).value_or("<none>"))
            << c.path;
        EXPECT_EQ("del " + std::string(c.del), UninstallPlainDelLine(c.path).value_or("<none>")) << c.path;
    }
    // A quote would end the quoted path and let the rest run as commands, and a line break would
    // start a new line of the script. Such paths, and those with a tab, get no line at all instead
    // of an altered one.
    for (const char* bad : {"C:\\a\" & rd /s /q C:\\ & \".txt", "C:\\line\r\nbreak.txt", "C:\\tab\there"}) {
        EXPECT_FALSE(UninstallDelLine(bad).has_value()) << bad;
        EXPECT_FALSE(UninstallRmdirLine(bad).has_value()) << bad;
    }
    EXPECT_EQ("rmdir \"C:\\50%%\\\"", UninstallRmdirLine("C:\\50%\\").value_or("<none>"));
}

TEST_F(InstallerFixture, ScriptRunByCmdRemovesExactlyItsFilesEvenWithPercentInPaths) {
    inst.InstallPath = t / "50% off %OS% & more\\";
    // Made directly, because MakeInstallFolder would create inst and not the path set above.
    CreateDirectoryA(inst.InstallPath.c_str(), nullptr);
    WriteText(Src("a.exe"), "a");
    EXPECT_TRUE(inst.InstallFile("a.exe"));
    WriteText(inst.InstallPath + "user.txt", "not listed");
    // What an expanded %OS% would name instead.
    std::string decoy = t / "50 off Windows_NT & more\\";
    CreateDirectoryA(decoy.c_str(), nullptr);
    WriteText(decoy + "a.exe", "decoy");
    inst.WriteUninstaller();
    RunAndWait("cmd.exe /c uninstall.bat", inst.InstallPath); // the shortcut starts it there too
    EXPECT_FALSE(PathExists(inst.InstallPath + "a.exe"));
    EXPECT_FALSE(PathExists(inst.InstallPath + "uninstall.bat"));
    // The script deletes only what it lists, so this file stays, and with it the install folder,
    // which rmdir cannot remove while it holds something.
    EXPECT_EQ("not listed", ReadText(inst.InstallPath + "user.txt"));
    EXPECT_EQ("decoy", ReadText(decoy + "a.exe"));
}

TEST(UninstallScript, ReadsBackThePathsItsLinesRemove) {
    struct Case {
        const char* line;
        std::vector<std::pair<bool, std::string>> entries; // folder?, path
    };
    // Doubled percent signs are read back as one, and an & inside quotes does not split a line.
    // The path in an "if exist" line counts once though it stands there twice, and the joined last
    // line gives its three paths in order. Quoted text after other commands, such as cd or reg
    // delete, gives no entry, nor does a path whose closing quote is missing.
    const Case cases[] = {
        {R"(del "C:\a b\Tempovar.lnk")", {{false, R"(C:\a b\Tempovar.lnk)"}}},
        {R"(if exist "C:\a & b\x.exe" del "C:\a & b\x.exe")", {{false, R"(C:\a & b\x.exe)"}}},
        {R"(rmdir "C:\50%% off\")", {{true, R"(C:\50% off\)"}}},
        {R"(cd /d "%TEMP%" & del "C:\i\uninstall.bat" & rmdir "C:\i\" & rmdir "C:\p & q\" & goto 2>nul & cmd /c exit 0)",
         {{false, R"(C:\i\uninstall.bat)"}, {true, R"(C:\i\)"}, {true, R"(C:\p & q\)"}}},
        {"REM Tempovar Uninstaller", {}},
        {R"(reg delete "HKCU\Software\x" /f /reg:32 >nul 2>&1)", {}},
        {R"(del "C:\unterminated)", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<bool, std::string>> got;
        for (const auto& e : ReadUninstallLine(c.line)) got.push_back({e.isFolder, e.path});
        EXPECT_EQ(c.entries, got) << c.line;
    }
}
