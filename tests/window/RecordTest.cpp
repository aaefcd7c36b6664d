// What is Tempovar's own is read from the record the installs keep, never
// guessed from a name: another program's files and shortcuts stay, and a
// cancelled or moved install still has an uninstaller for all it made.
#include "RunFixture.h"

#include "engine/InstallRecord.h"
#include "platform/FileSystem.h"
#include "setup/AppsEntry.h"
#include "setup/InstallRun.h"

#include <shlobj.h>

#include <algorithm>

using plat::StringList;
using State = TFSetup::State;

namespace {

// The comparison covers the whole line, so script checks depend on Del and Rmdir producing exactly
// what setup writes. A negative result alone does not prove that a path is absent in some other
// form.
bool Has(const StringList& list, const std::string& line) {
    return std::find(list.begin(), list.end(), line) != list.end();
}

// The InstallLocation of the Apps & features entry (the 32-bit view, as
// setup writes it); empty when there is none.
std::string EntryLocation(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, kAppsEntryKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return {};
    char value[MAX_PATH * 2] = {};
    // One byte less than the buffer, because registry strings need not end in a null. The zeroed
    // last byte then closes the string; a value longer than 519 bytes fails the query and yields
    // an empty result.
    DWORD size = sizeof value - 1;
    const LONG r = RegQueryValueExA(key, "InstallLocation", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(value) : std::string();
}

// The closing quote after .lnk picks out lines with a quoted shortcut path. The result is text and
// not a flag, so a failed comparison prints the offending lines.
std::string LinkLines(const StringList& script) {
    std::string links;
    for (const auto& l : script)
        if (l.find(".lnk\"") != std::string::npos) links += l + "\n";
    return links;
}

} // namespace

TEST_F(RunFixture, NoFileNameMakesAFolderATempovarInstall) {
    // Another program's log, uninstaller or an empty tempovar.exe beside
    // the user's files: the user is asked, and No keeps every byte.
    for (const char* name : {"install.log", "uninstall.bat", "tempovar.exe", InstallRecord::kFileName}) {
        // The folder is rebuilt for each name, so that each one is tried alone beside the user's
        // file.
        RemoveTree(inst);
        CreateDirectoryA(inst.c_str(), nullptr);
        WriteText(inst + name, "");
        WriteText(inst + "Readme.txt", "the user's own notes");
        errors.clear();
        TFSetup& f = OpenForRun();
        std::string asked;
        // Answers No and keeps the names it was shown. If the question never comes, asked stays
        // empty and the search for Readme.txt below fails.
        f.confirmReplace = [&](const std::string&, const std::string& names) {
            asked = names;
            return false;
        };
        f.sbGo.Click();
        EXPECT_NE(std::string::npos, asked.find(inst + "Readme.txt")) << name << ": " << asked;
        EXPECT_EQ(ExitCode::UserExit, f.ExitCode()) << name << ": the user said No";
        EXPECT_EQ("the user's own notes", ReadText(inst + "Readme.txt")) << name;
        EXPECT_EQ("", ReadText(inst + name)) << name;
    }
    // Yes: the file of the record's name is replaced by a record.
    errors.clear();
    // Uses the folder the last pass left, which holds an empty file with the record's own name.
    // That name therefore has to stay last in the list above.
    TFSetup& f = OpenForRun();
    f.confirmReplace = [](const std::string&, const std::string&) { return true; };
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    // A new InstallRecord is opened on the folder, so this looks at what the run left on disk and
    // not at objects from the run itself.
    EXPECT_TRUE(InstallRecord(inst).Found());
    EXPECT_NE(nullptr, InstallRecord(inst).Find(RecordItem::Kind::File, inst + "tempovar.exe"));
}

TEST_F(RunFixture, AFolderOf55IsMigratedEvenWithoutItsProgram) {
    CreateDirectoryA(inst.c_str(), nullptr);
    // The clocks file in the install folder itself is the sign of the older install here;
    // tempovar.exe is deliberately absent.
    WriteText(inst + "tvclocks.tvd", "the user's clocks");
    WriteText(inst + "Readme.txt", "5.5 readme");
    TFSetup& f = OpenForRun();
    // Throws instead of answering, so a question that should not come cannot pass as a quiet Yes
    // or No.
    f.confirmReplace = [](const std::string&, const std::string&) -> bool { throw std::logic_error("asked"); };
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    EXPECT_EQ("the user's clocks", ReadText(inst + "data\\tvclocks.tvd"));
    EXPECT_EQ("payload Readme.txt", ReadText(inst + "Readme.txt"));
}

TEST_F(RunFixture, ACancelledReRunLeavesAnUninstallerForEverythingEveryRunMade) {
    OpenForRun().sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    // Read into memory now, because the second run writes the same script again.
    const StringList full = plat::LoadLinesFromFile(inst + "uninstall.bat");
    // Cancelled at the first file.
    TFSetup& f = OpenForRun();
    f.confirmCancel = [] { return true; };
    // Posted before the click, the message waits in the queue until the run first handles
    // messages. That places the cancel at the very start without any timing.
    PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
    f.sbGo.Click();
    ASSERT_EQ(ExitCode::UserExit, f.ExitCode());
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    // The first four lines, index 0 to 3, are left out of the comparison. Each later line of the
    // complete script has to appear in the cancelled run's script too, in whatever position.
    for (size_t i = 4; i < full.size(); ++i) EXPECT_TRUE(Has(script, full[i])) << full[i];
    // Sorting a copy brings equal lines together for adjacent_find, so one pass finds a duplicate
    // wherever the two stood in the script.
    StringList sorted = script;
    std::sort(sorted.begin(), sorted.end());
    const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    // The streamed message is evaluated only when the check fails. In that case the iterator
    // points at a real line, so dereferencing it there is valid.
    EXPECT_EQ(sorted.end(), twice) << "no line twice: " << *twice;

    // Under Wine the install folder itself stays, empty (cmd holds the
    // script open while its last line runs).
    RunAndWait("cmd.exe /c uninstall.bat", inst);
    std::vector<TreeEntry> left;
    ListTree(inst, left);
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left[0].relativePath;
    for (const std::string& link : {group + "Tempovar.lnk", desktop + "Tempovar.lnk", startup + "Tempovar.lnk"})
        EXPECT_FALSE(PathExists(link)) << link;
    EXPECT_FALSE(PathExists(group));
}

// Cancelled inside map\: the run had recorded all of map\ (and data\ comes
// later), but named in its script only what it copied before the Yes. What
// the first run made there is still the uninstall's to remove.
TEST_F(RunFixture, ARunCancelledInTheDataStageLeavesAnUninstallerForWhatTheFirstRunMadeThere) {
    // The counts leave room for the cancel: it comes soon after 200 files, far from the end of the
    // 1500 tiles.
    AddPayloadFiles("map\\tile%04d.map", 1500);
    AddPayloadFiles("data\\record%04d.dat", 20);
    OpenForRun().sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    TFSetup& f = OpenForRun();
    // Answers No and posts the next close request until more than 200 files are done, so the
    // question keeps coming back. At 200 the answer is still No, at 201 it is Yes.
    f.confirmCancel = [&] {
        if (f.Installer().Progress.files > 200) return true;
        PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
        return false;
    };
    // Starts the chain; without this first message confirmCancel would not be asked and the run
    // would complete.
    PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(ExitCode::UserExit, f.ExitCode());
    const StringList msgs = LogMessages();
    // Guards the premise of the test. Had the run reached data\, its own copying could have put
    // those names in the script.
    ASSERT_EQ(msgs.end(), std::find(msgs.begin(), msgs.end(), "Copying Path data\\")) << "stopped within map\\";
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    StringList sorted = script;
    std::sort(sorted.begin(), sorted.end());
    const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), twice) << "no line twice: " << *twice;
    // The files are numbered from zero, so these are the highest of the 1500 tiles and the 20
    // records. The data file at least can only be known from the first install.
    for (const char* name : {"map\\tile1499.map", "data\\record0019.dat"})
        EXPECT_TRUE(Has(script, Del(inst + name))) << name;
    EXPECT_TRUE(Has(script, Rmdir(inst + "data\\")));

    RunAndWait("cmd.exe /c uninstall.bat", inst);
    std::vector<TreeEntry> left;
    ListTree(inst, left);
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left[0].relativePath;
}

TEST_F(RunFixture, ShortcutsNoRecordListsAreAnotherProgramsWhereverTheyLead) {
    plat::CreateFolderChain(group);
    plat::CreateFolderChain(inst + "tools");
    WriteText(inst + "tools\\clock.exe", "another program, inside our folder");
    // The shortcut has one of our names and leads into our install folder, yet no record lists it.
    // Neither sign may be taken as proof of ownership.
    CreateLink(group + "Clock Server.lnk", inst + "tools\\clock.exe", "", "", inst + "tools", 0, "", 0);
    CreateLink(group + "Lap Timer.lnk", "", "\"advertised\"", "", "", 0, "", 0); // no file target
    // Confirms that a shortcut without a file target could be saved at all; otherwise the checks
    // on it below would be about nothing.
    ASSERT_TRUE(PathExists(group + "Lap Timer.lnk"));
    TFSetup& f = OpenForRun();
    f.confirmReplace = [](const std::string&, const std::string&) { return true; };
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(inst + "tools\\clock.exe", plat::ReadShellLinkTarget(group + "Clock Server.lnk"));
    EXPECT_EQ("", plat::ReadShellLinkTarget(group + "Lap Timer.lnk"));
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    EXPECT_FALSE(Has(script, Del(group + "Clock Server.lnk")));
    EXPECT_FALSE(Has(script, Del(group + "Lap Timer.lnk")));
    // The next run keeps them too.
    TFSetup& g = OpenForRun();
    // The folder now has a record of our own install. The foreign shortcuts must not have slipped
    // into it during the first run.
    g.sbGo.Click();
    EXPECT_EQ(inst + "tools\\clock.exe", plat::ReadShellLinkTarget(group + "Clock Server.lnk"));
    EXPECT_TRUE(PathExists(group + "Lap Timer.lnk"));
}

TEST_F(RunFixture, AnInstallMovedElsewhereTakesItsShortcutsAlong) {
    OpenForRun().sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    const std::string a = inst;
    // The first install stays where it is and a second one goes to another folder. Both then
    // exist, unlike after a renamed folder, and they compete for the same shortcuts.
    inst = t / "B\\";
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    const StringList msgs = LogMessages();
    EXPECT_TRUE(Has(msgs, "Taking over Shortcut: " + desktop + "Tempovar.lnk from " + a));
    for (const std::string& link : {group + "Tempovar.lnk", desktop + "Tempovar.lnk", startup + "Tempovar.lnk"}) {
        EXPECT_EQ(inst + "tempovar.exe", plat::ReadShellLinkTarget(link)) << link;
        EXPECT_TRUE(Has(plat::LoadLinesFromFile(inst + "uninstall.bat"), Del(link))) << link;
    }
    // The run into B must also have changed the script in A, or A's uninstall would delete
    // shortcuts that now lead to B.
    EXPECT_EQ("", LinkLines(plat::LoadLinesFromFile(a + "uninstall.bat")))
        << "A's uninstall no longer removes B's shortcuts";
    // Uninstalling A leaves B whole.
    RunAndWait("cmd.exe /c uninstall.bat", a);
    EXPECT_FALSE(PathExists(a + "tempovar.exe"));
    for (const std::string& link : {group + "Tempovar.lnk", desktop + "Tempovar.lnk", startup + "Tempovar.lnk"})
        EXPECT_EQ(inst + "tempovar.exe", plat::ReadShellLinkTarget(link)) << link;
}

TEST_F(RunFixture, FoldersOfTheShellAreNeitherInstallFolderNorGroup) {
    std::vector<std::string> folders;
    for (int csidl : {CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_SENDTO, CSIDL_PROFILE, CSIDL_COMMON_APPDATA,
                      CSIDL_COMMON_DOCUMENTS, CSIDL_STARTUP, CSIDL_DESKTOPDIRECTORY}) {
        // SpecialFolderPath throws for a folder this system lacks. Such a folder is skipped, and
        // the check below requires that at least six of the eight were found.
        try {
            folders.push_back(plat::SpecialFolderPath(csidl));
        } catch (const std::exception&) {
            // not on this system
        }
    }
    ASSERT_GE(folders.size(), 6u);
    // Named another way, and a folder that holds the profiles.
    const std::string shown = plat::SpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
    // Spells the desktop folder by a detour: D:\Desk becomes D:\Desk\..\Desk. Comparing the text
    // alone would miss that both are the same folder.
    folders.push_back(shown + "\\..\\" + shown.substr(shown.find_last_of('\\') + 1));
    folders.push_back(plat::ParentFolder(plat::SpecialFolderPath(CSIDL_PROFILE)));
    TFSetup& f = OpenForRun();
    for (const auto& folder : folders) {
        const std::string full = plat::FullPath(folder);
        // Each folder is tried in two rounds, first as the install folder with a good group, then
        // as the group with a good install folder. A refusal can thus be traced to one field.
        f.eInstallPath.SetFieldText(folder);
        f.eProgramGroup.SetFieldText(group);
        f.sbGo.Click();
        // Comparing the complete log shows that the run ended at the refusal and logged no work in
        // between. The message names the resolved path, not the spelling typed in.
        EXPECT_EQ((StringList{"Starting Install",
                              "Will not install into a folder of the shell or of Windows: " + AddTrailingSlash(full),
                              "Install Terminated!"}),
                  LogMessages())
            << folder;
        f.eInstallPath.SetFieldText(inst);
        f.eProgramGroup.SetFieldText(folder);
        // Cleared between the two rounds, so that the comparison below sees just the message about
        // the group.
        errors.clear();
        f.sbGo.Click();
        const std::string why = "Will not use this folder as the program group: " + full;
        EXPECT_EQ((StringList{why + ".\r\rChoose another Program Group under Advanced Options, or clear "
                                    "Create/Update Program Group."}),
                  errors)
            << folder;
        EXPECT_EQ(ExitCode::Failure, f.ExitCode()) << folder;
        EXPECT_FALSE(PathExists(AddTrailingSlash(full) + "tempovar.exe")) << folder;
        EXPECT_FALSE(PathExists(AddTrailingSlash(full) + "Tempovar.lnk")) << folder;
    }
    // The good install folder was given in each second round, so its absence shows that a refused
    // group stops the run before the folder is made.
    EXPECT_FALSE(PathExists(inst));
    EXPECT_EQ(State::Advanced, f.CurrentState()) << "the fields the boxes are about are shown";
}

TEST_F(RunFixture, ARunOverAnInstallForAllUsersKeepsItsScopeAndEntry) {
    const std::string common[] = {AddTrailingSlash(GetDesktopFolder(true)) + "Tempovar.lnk",
                                  AddTrailingSlash(GetStartupFolder(true)) + "Tempovar.lnk"};
    // Holds a pointer to the array above, which is declared first and so outlives this object. The
    // destructor clears the machine-wide shortcuts and entry even when an ASSERT ends the test
    // early.
    struct Cleanup {
        const std::string* links;
        ~Cleanup() {
            for (int i = 0; i < 2; ++i) DeleteFileA(links[i].c_str());
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kAppsEntryKey, KEY_WOW64_32KEY, 0);
        }
    } cleanup{common};
    // The first install gets its scope and its entry from the command line. The second run below
    // names neither, so it can learn them only from what this one left.
    TFSetup& fleet = Open({"--sourcepath", pac, "--destination", inst, "--all-users", "--register"});
    fleet.eProgramGroup.SetFieldText(group);
    fleet.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(ExitCode::Success, fleet.ExitCode());
    // A double-click and Go.
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    const StringList msgs = LogMessages();
    EXPECT_TRUE(Has(msgs, "Keeping what the install in this folder was made with: shortcuts for all users, the Apps & "
                          "features entry."));
    for (const auto& link : common) EXPECT_EQ(inst + "tempovar.exe", plat::ReadShellLinkTarget(link)) << link;
    // Falling back to the default scope would have put a second shortcut on this user's own
    // desktop.
    EXPECT_FALSE(PathExists(desktop + "Tempovar.lnk")) << "no second shortcut for this user";
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    // Only a part of the script line, searched with find, so the command may have a condition or
    // other text around it.
    const std::string removeEntry =
        "reg delete \"HKLM\\" + std::string(kAppsEntryKey) + "\" /f /reg:32 >nul 2>&1";
    EXPECT_TRUE(std::any_of(script.begin(), script.end(),
                            [&](const std::string& l) { return l.find(removeEntry) != std::string::npos; }))
        << "the uninstall still removes the machine's entry";
    for (const auto& link : common) EXPECT_TRUE(Has(script, Del(link))) << link;
}

TEST_F(RunFixture, ALogNamingTheUninstallerByItsShortNameIsRefused) {
    OpenForRun().sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    const std::string script = inst + "uninstall.bat";
    const std::string shortName = plat::ShortPath(script);
    ASSERT_FALSE(shortName.empty());
    // Makes sure the two spellings count as different paths. The name before the dot has nine
    // letters, one more than a short name allows, so an 8.3 form has to differ.
    ASSERT_FALSE(SamePath(script, shortName)) << shortName;
    const std::string before = ReadText(script);
    errors.clear();
    TFSetup& f = Open({"--sourcepath", pac, "--destination", inst, "--log", shortName});
    f.eProgramGroup.SetFieldText(group);
    f.sbGo.Click();
    EXPECT_EQ(ExitCode::BadCommandLine, f.ExitCode());
    // The refusal has to come before the log is opened for writing, since that would already have
    // changed the script.
    EXPECT_EQ(before, ReadText(script));
}

TEST_F(RunFixture, TheEntryBelongsToTheInstallItDescribesAndStaysWhileTheProgramDoes) {
    struct Cleanup {
        // Both installs use this one key of the current user, so a single delete cleans up after
        // either.
        ~Cleanup() { RegDeleteKeyExA(HKEY_CURRENT_USER, kAppsEntryKey, KEY_WOW64_32KEY, 0); }
    } cleanup;
    const std::string a = t / "A\\", b = t / "B\\";
    // The order matters: there is one entry for two installs, and B, installed last, must be the
    // one it describes. Shortcuts are switched off so that the entry is all they share.
    for (const std::string& folder : {a, b}) {
        errors.clear();
        TFSetup& f = Open({"--sourcepath", pac, "--destination", folder, "--register", "--no-group", "--no-desktop",
                           "--no-startup"});
        f.sbGo.Click();
        ASSERT_TRUE(errors.empty()) << errors[0];
        ASSERT_EQ(ExitCode::Success, f.ExitCode());
    }
    ASSERT_EQ(b, EntryLocation(HKEY_CURRENT_USER));
    // Uninstalling A leaves the entry that describes B.
    RunAndWait("cmd.exe /c uninstall.bat", a);
    EXPECT_FALSE(PathExists(a + "tempovar.exe"));
    // A's script has to check whose location the entry holds before it removes anything, because
    // the key's name is the same for both.
    EXPECT_EQ(b, EntryLocation(HKEY_CURRENT_USER));
    // Uninstalling B while its program holds tempovar.exe keeps the entry.
    {
        // The exclusive hold stands in for a running program: the script cannot delete the file,
        // and the handle is released at the end of this block.
        plat::FileHandle running = HoldExclusively(b + "tempovar.exe");
        RunAndWait("cmd.exe /c uninstall.bat", b);
        EXPECT_TRUE(PathExists(b + "tempovar.exe"));
        EXPECT_EQ(b, EntryLocation(HKEY_CURRENT_USER)) << "detection still finds the install";
    }
}
