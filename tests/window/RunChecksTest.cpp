// The checks a run makes before it changes anything, its exit codes, and the
// unattended options as the window shows them.
#include "RunFixture.h"

#include "engine/InstallRecord.h"
#include "ui/Accessible.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/PlatformError.h"
#include "setup/InstallRun.h"
#include "setup/SetupMain.h"

#include <algorithm>
#include <thread>

using plat::StringList;
using State = TFSetup::State;

TEST_F(RunFixture, UnsuitableInstallFoldersAreRefusedBeforeAnythingIsCreated) {
    // Every kind of unsuitable folder is a case of the checks' own test
    // (tests/setup/RunChecksTest.cpp); here what the window does with one.
    const std::string windows = plat::WindowsFolder();
    struct Case { std::string field, why, created; };
    const Case cases[] = {
        {"C:\\", "Will not install into the root of a drive: C:\\", ""},
        {"\\\\?\\" + windows + "\\tvq", "Will not install into the Windows folder: " + windows + "\\tvq\\",
         windows + "\\tvq"},
    };
    TFSetup& f = OpenForRun();
    for (const auto& c : cases) {
        errors.clear();
        f.eInstallPath.SetFieldText(c.field);
        f.sbGo.Click();
        EXPECT_EQ((StringList{c.why + ".\r\rChoose another Tempovar Location under Advanced Options."}), errors)
            << c.field << ": a box says why and what to do";
        EXPECT_EQ((StringList{"Starting Install", c.why, "Install Terminated!"}), LogMessages()) << c.field;
        EXPECT_EQ(State::Advanced, f.CurrentState()) << c.field << ": the field is shown";
        EXPECT_EQ(f.eInstallPath.EditHwnd(), GetFocus()) << c.field;
        EXPECT_EQ(ExitCode::Failure, f.ExitCode()) << c.field;
        if (!c.created.empty()) {
            EXPECT_FALSE(PathExists(c.created)) << c.field;
        }
    }
    EXPECT_FALSE(PathExists(group)) << "no program group either";
}

TEST_F(RunFixture, ARelativeInstallFolderIsTakenFromTheCurrentFolder) {
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(t.path().c_str());
    TFSetup& f = Open({"--sourcepath", pac, "--destination", "Tempovar"});
    f.eProgramGroup.SetFieldText(group);
    f.sbGo.Click();
    SetCurrentDirectoryA(saved);
    ASSERT_TRUE(errors.empty()) << errors[0];
    const std::string absolute = t / "Tempovar\\";
    EXPECT_EQ(t / "Tempovar\\", f.eInstallPath.FieldText()) << "the field shows the full path";
    EXPECT_EQ(absolute, f.Installer().InstallPath);
    StringList script = plat::LoadLinesFromFile(absolute + "uninstall.bat");
    EXPECT_EQ(Del(absolute + "tempovar.exe"), script.at(7)); // after the head and its question
    EXPECT_EQ(LastLine(absolute), script.back());
    EXPECT_EQ("Install Complete\rYou may review a log of this install later in:\r" + absolute + "install.log",
              f.lIntro.Text());
}

TEST_F(RunFixture, FoldersOfWindowsOwnAreNeverTheProgramGroup) {
    // Each kind is a case of the checks' own test; here the window's box.
    const std::string cases[] = {GetStartupFolder(false), "C:\\"};
    for (const auto& g : cases) {
        errors.clear();
        TFSetup& f = OpenForRun();
        f.eProgramGroup.SetFieldText(g);
        f.sbGo.Click();
        const std::string why = "Will not use this folder as the program group: " + g;
        EXPECT_EQ((StringList{why + ".\r\rChoose another Program Group under Advanced Options, or clear "
                                    "Create/Update Program Group."}),
                  errors)
            << g;
        EXPECT_EQ((StringList{"Starting Install", why, "Install Terminated!"}), LogMessages()) << g;
        EXPECT_EQ(ExitCode::Failure, f.ExitCode()) << g;
        EXPECT_FALSE(PathExists(inst)) << g << ": refused before anything is created";
        EXPECT_FALSE(PathExists(AddTrailingSlash(g) + "UnInstall Tempovar.lnk")) << g;
        form.reset();
    }
}

TEST_F(RunFixture, FilesTempovarDidNotInstallAreReplacedOnlyWhenTheUserSaysSo) {
    CreateDirectoryA(inst.c_str(), nullptr);
    WriteText(inst + "Readme.txt", "the user's own notes");
    CreateDirectoryA((inst + "sounds").c_str(), nullptr);
    WriteText(inst + "sounds\\sounds.dat", "the user's sounds");
    WriteText(inst + "tempovar.conf", "the user's settings"); // moved and installed: named once
    TFSetup& f = OpenForRun();
    std::string asked;
    f.confirmReplace = [&](const std::string& folder, const std::string& names) {
        asked = folder + ": " + names;
        return false;
    };
    f.sbGo.Click();
    EXPECT_NE(std::string::npos, asked.find(inst + "Readme.txt")) << asked;
    EXPECT_NE(std::string::npos, asked.find(inst + "sounds\\sounds.dat")) << asked;
    const size_t conf = asked.find(inst + "tempovar.conf");
    EXPECT_TRUE(conf != std::string::npos && asked.find(inst + "tempovar.conf", conf + 1) == std::string::npos) << asked;
    EXPECT_EQ(StringList{}, errors) << "the user's own No needs no error box";
    const StringList refused = LogMessages();
    EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [](const std::string& m) {
        return m.rfind("Will not replace files that Tempovar did not install: ", 0) == 0;
    }));
    EXPECT_EQ("the user's own notes", ReadText(inst + "Readme.txt"));
    EXPECT_EQ("the user's sounds", ReadText(inst + "sounds\\sounds.dat"));
    EXPECT_FALSE(PathExists(inst + "tempovar.exe"));
    EXPECT_FALSE(PathExists(inst + "uninstall.bat"));
    EXPECT_EQ(ExitCode::UserExit, f.ExitCode()) << "the user said No: closing the window now ends with 1602";
    // Yes: the install goes ahead and says so in its log.
    errors.clear();
    f.confirmReplace = [](const std::string&, const std::string&) { return true; };
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_EQ("payload Readme.txt", ReadText(inst + "Readme.txt"));
    const StringList msgs = LogMessages();
    EXPECT_TRUE(std::any_of(msgs.begin(), msgs.end(), [](const std::string& m) {
        return m.rfind("Replacing files that Tempovar did not install, as the user agreed: ", 0) == 0;
    }));
}

TEST_F(RunFixture, WhatTheChecksListedIsWhatIsCopied) {
    // The payload as released, with its list; files that appear in its
    // folders once the checks have passed (while the user is asked, a share
    // being updated) were checked by nobody: they are not copied.
    WriteManifest(pac);
    CreateDirectoryA(inst.c_str(), nullptr);
    WriteText(inst + "Readme.txt", "the user's own notes");
    TFSetup& f = OpenForRun();
    f.confirmReplace = [&](const std::string&, const std::string&) {
        WriteText(pac + "data\\late.dat", "not released");
        WriteText(pac + "map\\late.dat", "not released");
        return true;
    };
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    const StringList msgs = LogMessages();
    EXPECT_NE(msgs.end(), std::find(msgs.begin(), msgs.end(), "Checked the installation files: 16 file(s) as released"));
    EXPECT_EQ("payload data", ReadText(inst + "data\\data.dat"));
    EXPECT_EQ("payload map", ReadText(inst + "map\\map.dat"));
    for (const char* late : {"data\\late.dat", "map\\late.dat"}) {
        EXPECT_FALSE(PathExists(inst + late)) << late;
        const std::string script = ReadText(inst + "uninstall.bat");
        EXPECT_EQ(std::string::npos, script.find(late)) << script;
    }
}

TEST_F(RunFixture, AnotherProgramsShortcutOfTheSameNameIsKept) {
    // "Clock Server.lnk" of another program, in the group this install uses.
    plat::CreateFolderChain(group);
    plat::CreateFolderChain(t / "other");
    WriteText(t / "other\\clock.exe", "another program");
    CreateLink(group + "Clock Server.lnk", t / "other\\clock.exe", "\"Clock\"", "", t / "other", 0, t / "other\\clock.exe", 0);
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    EXPECT_EQ(t / "other\\clock.exe", plat::ReadShellLinkTarget(group + "Clock Server.lnk"));
    for (const auto& l : plat::LoadLinesFromFile(inst + "uninstall.bat"))
        EXPECT_EQ(std::string::npos, l.find("Clock Server.lnk")) << l;
    const StringList msgs = LogMessages();
    EXPECT_NE(msgs.end(), std::find(msgs.begin(), msgs.end(),
                                    "Keeping Shortcut: " + group + "Clock Server.lnk leads to " + t / "other\\clock.exe"));
    EXPECT_EQ(inst + "tempovar.exe", plat::ReadShellLinkTarget(group + "Tempovar.lnk"));
}

TEST_F(RunFixture, ChecksThatStopTheRunShowTheBoxAndChangeNothing) {
    // A first install, then a new payload that the refused runs must not bring in.
    Open({"--sourcepath", pac, "--destination", inst}).sbGo.Click();
    ASSERT_TRUE(errors.empty());
    form.reset();
    const StringList scriptBefore = plat::LoadLinesFromFile(inst + "uninstall.bat");
    for (const auto& f : kPlanFiles) WriteText(pac + f.name, "payload v2");

    struct Case {
        const char* what;
        std::function<std::function<void()>()> arrange; // returns the undo
        int exitCode;
        std::string why;
        std::string next; // what the box says to do, after the reason
    };
    const std::string closeIt = "\r\rClose that program, then press Go again. Started with --close-applications, "
                                "setup asks the programs that run from the install folder to close, and starts them "
                                "again afterwards.";
    const Case cases[] = {
        {"program running from the install folder",
         [&] {
             auto held = std::make_shared<plat::FileHandle>(HoldExclusively(inst + "tempovar.exe"));
             return [held] { held->reset(); };
         },
         ExitCode::FileInUse, "File in use, close the program that holds it: " + inst + "tempovar.exe", closeIt},
        {"data file of a replaced folder held open",
         [&] {
             auto held = std::make_shared<plat::FileHandle>(HoldExclusively(inst + "map\\map.dat"));
             return [held] { held->reset(); };
         },
         ExitCode::FileInUse, "File in use, close the program that holds it: " + inst + "map\\map.dat", closeIt},
        {"payload without tempovar.exe",
         [&] {
             MoveFileA((pac + "tempovar.exe").c_str(), (pac + "moved.exe").c_str());
             return [&] { MoveFileA((pac + "moved.exe").c_str(), (pac + "tempovar.exe").c_str()); };
         },
         ExitCode::NoPayload, "Installation files not found: " + pac + "tempovar.exe",
         "\r\rPut setup.exe beside the installation files, or start it with --sourcepath and the folder that holds "
         "them."},
        {"another run under way",
         [&] {
             // Held by another thread, as another process would.
             auto release = std::make_shared<plat::FileHandle>(CreateEventA(nullptr, TRUE, FALSE, nullptr));
             auto held = std::make_shared<plat::FileHandle>(CreateEventA(nullptr, TRUE, FALSE, nullptr));
             auto holder = std::make_shared<std::thread>([release, held] {
                 auto lock = plat::MachineLock::TryAcquire(kRunMutexName);
                 SetEvent(held->get());
                 WaitForSingleObject(release->get(), INFINITE);
             });
             WaitForSingleObject(held->get(), 10000);
             return [release, holder] {
                 SetEvent(release->get());
                 holder->join();
             };
         },
         ExitCode::AnotherRun, "Another Tempovar setup is running: try again when it has finished", ""},
    };
    for (const auto& c : cases) {
        errors.clear();
        TFSetup& f = Open({"--sourcepath", pac, "--destination", inst});
        auto undo = c.arrange();
        f.sbGo.Click();
        undo();
        EXPECT_EQ((StringList{c.why + "." + c.next}), errors) << c.what;
        EXPECT_EQ((StringList{"Starting Install", c.why, "Install Terminated!"}), LogMessages()) << c.what;
        EXPECT_EQ(c.exitCode, f.ExitCode()) << c.what;
        EXPECT_EQ(State::Initial, f.CurrentState()) << c.what;
        for (const auto& file : kPlanFiles)
            EXPECT_EQ(std::string("payload ") + file.name, ReadText(inst + file.name)) << c.what;
        EXPECT_EQ(scriptBefore, plat::LoadLinesFromFile(inst + "uninstall.bat")) << c.what;
        form.reset();
    }
    // Nothing held that the run changes: a kept settings file held open
    // stops nothing, and the same window's Go now installs.
    errors.clear();
    WriteText(inst + "data\\tempovar.conf", "the user's settings");
    plat::FileHandle settings = HoldExclusively(inst + "data\\tempovar.conf");
    TFSetup& f = Open({"--sourcepath", pac, "--destination", inst});
    f.sbGo.Click();
    settings.reset();
    EXPECT_EQ("the user's settings", ReadText(inst + "data\\tempovar.conf"));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    EXPECT_EQ("payload v2", ReadText(inst + "tempovar.exe"));
}

TEST_F(RunFixture, FailedCopiesNeverReadAsSuccess) {
    DeleteFileA((pac + "tvlib.dll").c_str());
    DeleteFileA((pac + "Readme.txt").c_str());
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_EQ("Install finished with errors\r2 files could not be copied.\rYou may review a log of this install later "
              "in:\r" + inst + "install.log",
              f.lIntro.Text());
    EXPECT_EQ(ExitCode::Failure, f.ExitCode());
    EXPECT_EQ("Finished Install", LogMessages().back());
}

TEST_F(RunFixture, ShortcutsNotMadeAndALogNotSavedNeverReadAsSuccess) {
    // The log's file is held by another program when the finished run saves it.
    const std::string extra = t / "run.log";
    WriteText(extra, "held");
    plat::FileHandle held = HoldExclusively(extra);
    TFSetup& f = Open({"--sourcepath", pac, "--destination", inst, "--log", extra, "--no-desktop", "--no-startup"});
    f.eProgramGroup.SetFieldText("Q:\\Menu\\"); // a drive that does not exist
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_EQ("Install finished with errors\r7 shortcuts could not be made.\rYou may review a log of this install "
              "later in:\r" + inst + "install.log\rThe log could not be saved to " + extra,
              f.lIntro.Text());
    EXPECT_EQ(ExitCode::Failure, f.ExitCode());
    for (const auto& l : plat::LoadLinesFromFile(inst + "uninstall.bat"))
        EXPECT_EQ(std::string::npos, l.find(".lnk")) << "a line for a link that does not exist: " << l;
    const StringList msgs = LogMessages();
    EXPECT_NE(msgs.end(), std::find(msgs.begin(), msgs.end(), "Could not create shortcut: Q:\\Menu\\Tempovar.lnk"));
    held.reset();
    EXPECT_EQ("held", ReadText(extra));
}

TEST_F(RunFixture, AReadOnlyPayloadFileInstallsWritableAndIsReplacedNextTime) {
    SetFileAttributesA((pac + "tempovar.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    OpenForRun().sbGo.Click();
    ASSERT_TRUE(errors.empty());
    EXPECT_FALSE(GetFileAttributesA((inst + "tempovar.exe").c_str()) & FILE_ATTRIBUTE_READONLY);
    form.reset();
    SetFileAttributesA((pac + "tempovar.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteText(pac + "tempovar.exe", "payload v2");
    SetFileAttributesA((pac + "tempovar.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    EXPECT_EQ("payload v2", ReadText(inst + "tempovar.exe"));
    SetFileAttributesA((pac + "tempovar.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RunFixture, TheRequestedLogKeepsEveryRunWithItsCommandLineAndExitCode) {
    const std::string extra = t / "logs\\run.log";
    CreateDirectoryA((t / "logs").c_str(), nullptr);
    WriteText(t / "blocker", "a file");
    TFSetup& f = Open({"--sourcepath", pac, "--destination", t / "blocker\\inst", "--log", extra});
    f.sbGo.Click();
    // A run that ends early is kept too, between its command line and its code.
    const StringList first = f.mLog.Lines();
    StringList expected = plat::LoadLinesFromFile(extra);
    ASSERT_EQ(first.size() + 2, expected.size());
    EXPECT_EQ(std::string("Tempovar setup 6.0.0, command line: ") + GetCommandLineA(), Message(expected.front()));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin() + 1));
    EXPECT_EQ("Exit code: 1603", Message(expected.back()));
    // The user's second try is appended: the first stays for the admin.
    f.eInstallPath.SetFieldText(inst);
    f.eProgramGroup.SetFieldText(group);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    const StringList second = plat::LoadLinesFromFile(inst + "install.log");
    const StringList both = plat::LoadLinesFromFile(extra);
    ASSERT_EQ(expected.size() + second.size() + 2, both.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), both.begin()));
    EXPECT_EQ(Message(expected.front()), Message(both[expected.size()]));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), both.begin() + static_cast<std::ptrdiff_t>(expected.size()) + 1));
    EXPECT_EQ("Exit code: 0", Message(both.back()));
}

TEST_F(RunFixture, DeploymentOptionsShowInTheWindow) {
    TFSetup& f = Open({"--no-desktop", "--no-startup", "--no-group", "--group", "D:\\Menu\\TV"});
    EXPECT_FALSE(f.cbDoDesktop.Checked());
    EXPECT_FALSE(f.cbStartWithWindows.Checked());
    EXPECT_FALSE(f.cbDoProgramGroup.Checked());
    EXPECT_EQ("D:\\Menu\\TV\\", f.eProgramGroup.FieldText());
    form.reset();
    TFSetup& all = Open({"--all-users"});
    EXPECT_TRUE(all.cbDoDesktop.Checked() && all.cbStartWithWindows.Checked() && all.cbDoProgramGroup.Checked());
    EXPECT_EQ(GetProgramsFolder(true) + "\\Orvanne\\Tempovar\\", all.eProgramGroup.FieldText());
}

TEST_F(RunFixture, APassiveRunStartsByItselfTakesNoInputAndClosesTheWindow) {
    // As it opens, before the run it has asked for: nothing looks as if it
    // could be chosen or pressed, and the text says why.
    form = std::make_unique<TFSetup>(std::vector<std::string>{"setup.exe", "--passive", "--sourcepath", pac,
                                                              "--destination", inst, "--group", group, "--no-desktop",
                                                              "--no-startup"});
    TFSetup& f = *form;
    for (const plat::Control* c : std::initializer_list<const plat::Control*>{
             &f.cbStartWithWindows, &f.cbDoDesktop, &f.sbGo, &f.sbCancel, &f.sbAdvanced})
        EXPECT_FALSE(c->Enabled()) << c->Text();
    EXPECT_NE(std::string::npos, f.lIntro.Text().find("This install runs by itself")) << f.lIntro.Text();
    EXPECT_EQ(std::string::npos, f.lIntro.Text().find("click Go")) << f.lIntro.Text();
    f.Show();
    Pump();
    EXPECT_FALSE(IsWindowEnabled(f.hwnd()) && IsWindow(f.hwnd())) << "no input while it runs";
    for (int i = 0; i < 100 && IsWindow(f.hwnd()); ++i) {
        Pump();
        Sleep(50);
    }
    EXPECT_FALSE(IsWindow(f.hwnd())) << "the window closes itself";
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    EXPECT_TRUE(PathExists(inst + "install.log"));
    EXPECT_TRUE(PathExists(group + "Tempovar.lnk"));
    EXPECT_FALSE(PathExists(desktop + "Tempovar.lnk"));
}

namespace {

// Refuses the creation of the main window, as a display going away would.
LRESULT CALLBACK RefuseMainWindow(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        const char* cls = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs->lpszClass;
        if (HIWORD(reinterpret_cast<ULONG_PTR>(cls)) && lstrcmpA(cls, "TvForm") == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

} // namespace

TEST_F(WindowFixture, AMainWindowThatCannotBeCreatedGivesTheErrorBoxAndAFailureCode) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseMainWindow, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    const int code = RunSetup(*app, ReadOptions({"setup.exe"}));
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(ExitCode::Failure, code);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].rfind("Cannot create window TvForm", 0)) << errors[0];
    EXPECT_EQ(app->Title(), captions.at(0));
}

TEST_F(RunFixture, FolderTextsWindowsCannotMakeAreRefusedBeforeAnythingIsCreated) {
    // Every kind of text is a case of the checks' own test; here the box and
    // the state a refusal leaves the window in, for each field.
    struct Case {
        std::string text, why;
    };
    const Case installCases[] = {
        {t / "Tempovar v6:beta", "Could not create " + t / "Tempovar v6:beta\\"},
        {"C:", "Will not install into the root of a drive: C:\\"},
    };
    const Case groupCases[] = {
        {t / "Menu v6:beta", "Could not create " + t / "Menu v6:beta\\"},
        {"C:", "Will not use this folder as the program group: C:\\"},
    };
    // Every refusal gets a box with what to do next (before, some were told
    // by the log alone: c.box false).
    auto check = [&](TFSetup& f, const Case& c, const std::string& next) {
        f.sbGo.Click();
        EXPECT_EQ((StringList{"Starting Install", c.why, "Install Terminated!"}), LogMessages()) << c.text;
        EXPECT_EQ(StringList{c.why + ".\r\r" + next}, errors) << c.text;
        EXPECT_EQ(State::Advanced, f.CurrentState()) << c.text;
        EXPECT_EQ(ExitCode::Failure, f.ExitCode()) << c.text;
        for (const char* made : {"inst", "Tempovar v6", "Tempovar", "Tempovar ", "Menu v6", "Menu", "a", "abc"})
            EXPECT_FALSE(PathExists(t / made)) << c.text << ": made " << made;
        EXPECT_FALSE(PathExists(group)) << c.text;
        errors.clear();
    };
    // A refused run leaves Go available: one window tries every text.
    TFSetup& w = OpenForRun();
    for (const auto& c : installCases) {
        w.eInstallPath.SetFieldText(c.text);
        check(w, c, "Choose another Tempovar Location under Advanced Options.");
    }
    w.eInstallPath.SetFieldText(inst);
    for (const auto& c : groupCases) {
        w.eProgramGroup.SetFieldText(c.text);
        check(w, c, "Choose another Program Group under Advanced Options, or clear Create/Update Program Group.");
    }
    // A path pasted with its quotes installs where it names, and the
    // fields show it without them; a blank at the end goes, as Windows
    // drops it.
    TFSetup& f = OpenForRun();
    f.eInstallPath.SetFieldText("\"" + inst + "\"");
    f.eProgramGroup.SetFieldText("\"" + plat::ExcludeTrailingSeparator(group) + " \"");
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_EQ(inst, f.eInstallPath.FieldText());
    EXPECT_EQ(plat::ExcludeTrailingSeparator(group), f.eProgramGroup.FieldText());
    EXPECT_TRUE(PathExists(group + "Tempovar.lnk"));
    EXPECT_EQ(Del(inst + "tempovar.exe"), plat::LoadLinesFromFile(inst + "uninstall.bat").at(7));
}

TEST_F(RunFixture, AFieldIsReadAsTypedNeverAsALookAlike) {
    // Characters the ANSI code page lacks, which its conversion would turn
    // into look-alikes: "Omega", "a/b", "a\\b", and some it has none for.
    TFSetup& f = OpenForRun();
    const std::wstring base = plat::Widen(t.path());
    for (const wchar_t* name : {L"\u03A9mega", L"a\u2215b", L"a\uFF3Cb", L"\u65E5\u672C"}) {
        for (plat::FolderField* field : {&f.eInstallPath, &f.eProgramGroup}) {
            f.eInstallPath.SetFieldText(inst);
            f.eProgramGroup.SetFieldText(group);
            SetWindowTextW(field->EditHwnd(), (base + name).c_str());
            errors.clear();
            f.sbGo.Click();
            ASSERT_EQ(1u, errors.size()) << (field == &f.eInstallPath ? "install folder" : "group");
            EXPECT_NE(std::string::npos, errors[0].find("cannot use the folder as written: " + t.path())) << errors[0];
            EXPECT_NE(std::string::npos, errors[0].find(plat::Format("(U+%04X)", static_cast<unsigned>(name[0] == L'a' ? name[1] : name[0]))))
                << errors[0];
            EXPECT_EQ(State::Advanced, f.CurrentState());
            EXPECT_EQ(field->EditHwnd(), GetFocus()) << "on the field the box is about";
            std::vector<std::string> made;
            for (const auto& e : plat::EnumerateFolder(t / "*"))
                if (e.name != "." && e.name != ".." && e.name != "pac") made.push_back(e.name);
            EXPECT_EQ(std::vector<std::string>{}, made) << errors[0];
        }
    }
}

TEST_F(RunFixture, ARelativeGroupIsTakenFromTheCurrentFolderLikeTheInstallFolder) {
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(t.path().c_str());
    TFSetup& f = Open({"--sourcepath", pac, "--destination", inst});
    f.eProgramGroup.SetFieldText("Menu\\Tempovar");
    f.sbGo.Click();
    SetCurrentDirectoryA(saved);
    ASSERT_TRUE(errors.empty()) << errors[0];
    const std::string absolute = t / "Menu\\Tempovar\\";
    EXPECT_EQ(t / "Menu\\Tempovar", f.eProgramGroup.FieldText());
    EXPECT_TRUE(PathExists(absolute + "Tempovar.lnk"));
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    EXPECT_NE(script.end(), std::find(script.begin(), script.end(), Del(absolute + "Tempovar.lnk")));
    EXPECT_NE(script.end(), std::find(script.begin(), script.end(), Rmdir(absolute)));
    EXPECT_EQ(script.end(), std::find(script.begin(), script.end(), Rmdir("Menu\\Tempovar\\")));
}

TEST_F(RunFixture, ReadOnlyLeftoversOfEarlierRunsAreRemovedAndOnlyThose) {
    OpenForRun().sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    // What a killed run leaves, all read-only: copies in its staging folder
    // and beside their files, as its record names them, and an earlier
    // version's NAME.~tv beside a file the record lists.
    CreateDirectoryA((inst + ".~tv").c_str(), nullptr);
    const std::string leftovers[] = {"tempovar.exe.~tv", ".Readme.txt.~tv", "map\\.map.dat.~tv", ".~tv\\copy-7.~tv"};
    for (const auto& l : leftovers) {
        WriteText(inst + l, "left over");
        SetFileAttributesA((inst + l).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    InstallRecord(inst).Add({{RecordItem::Kind::Folder, inst + ".~tv\\", ""},
                             {RecordItem::Kind::File, inst + ".Readme.txt.~tv", ""},
                             {RecordItem::Kind::File, inst + "map\\.map.dat.~tv", ""}});
    // The user's files of like names.
    const std::string users[] = {"notes.~tv", ".License.txt.~tv", "map\\.mine.~tv"};
    for (const auto& u : users) WriteText(inst + u, "the user's");
    errors.clear();
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    const StringList log = LogMessages();
    for (const auto& l : leftovers) {
        EXPECT_FALSE(PathExists(inst + l)) << l;
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Deleting File: " + l + "  OK")) << l;
    }
    for (const auto& u : users) EXPECT_EQ("the user's", ReadText(inst + u)) << u;
    EXPECT_FALSE(PathExists(inst + ".~tv")) << "the staging folder goes when the run ends";

    // A folder of the staging folder's name that no run made is the user's:
    // left alone, and the copies are made beside their files.
    CreateDirectoryA((inst + ".~tv").c_str(), nullptr);
    WriteText(inst + ".~tv\\mine.~tv", "the user's");
    errors.clear();
    TFSetup& g = OpenForRun();
    g.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Success, g.ExitCode());
    EXPECT_EQ("the user's", ReadText(inst + ".~tv\\mine.~tv"));
    EXPECT_EQ("payload tempovar.exe", ReadText(inst + "tempovar.exe"));
    EXPECT_FALSE(PathExists(inst + ".tempovar.exe.~tv"));
}

TEST_F(RunFixture, PathsUpToWindowsOwnLimitInstallAndAreReplaced) {
    // The install folder's longest planned file, map\<name>, at 259
    // characters (Windows' limit) and at 260.
    std::string folder = t / "deep-";
    folder += std::string(200 - folder.size(), 'd');
    inst = folder + "\\";
    const std::string name = std::string(259 - inst.size() - 4 - 4, 'n') + ".dat";
    WriteText(pac + "map\\" + name, "long v1");
    ASSERT_EQ(259u, (inst + "map\\" + name).size());
    for (const char* version : {"long v1", "long v2"}) {
        WriteText(pac + "map\\" + name, version);
        errors.clear();
        TFSetup& f = OpenForRun();
        f.sbGo.Click();
        ASSERT_TRUE(errors.empty()) << errors[0];
        EXPECT_EQ(ExitCode::Success, f.ExitCode()) << version;
        EXPECT_EQ(version, ReadText(inst + "map\\" + name));
    }
    WriteText(pac + "map\\x" + name, "one more");
    errors.clear();
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    const std::string over = inst + "map\\x" + name;
    ASSERT_EQ(260u, over.size());
    EXPECT_EQ((StringList{"Starting Install", "Path too long for Windows: " + over, "Install Terminated!"}),
              LogMessages());
    EXPECT_EQ(ExitCode::Failure, f.ExitCode());
    EXPECT_EQ("long v2", ReadText(inst + "map\\" + name)) << "nothing changed";
}

TEST_F(RunFixture, LongFolderTextsAndMessagesFitTheWindow) {
    // A field shows the end of a path longer than itself: the folder it names.
    TFSetup& f = OpenForRun();
    const std::string longGroup = group + std::string(60, 'g') + "\\End";
    f.eProgramGroup.SetFieldText(longGroup);
    const HWND edit = f.eProgramGroup.EditHwnd();
    RECT client;
    GetClientRect(edit, &client);
    const LRESULT last = SendMessageA(edit, EM_POSFROMCHAR, longGroup.size() - 1, 0);
    EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the start scrolled out of view";
    EXPECT_GE(static_cast<short>(LOWORD(last)), 0);
    EXPECT_LT(static_cast<short>(LOWORD(last)), client.right) << "the last character in view";

    // Errors and a deep install folder make a long completion message: the
    // buttons go below it, inside their panel.
    DeleteFileA((pac + "tvlib.dll").c_str());
    RemoveTree(pac + "sounds");
    std::string deep = t / "deep";
    while (deep.size() < 231) deep += " folder";
    inst = deep + "\\";
    group = "Q:\\Menu\\"; // a drive that is not there: no shortcut can be made
    errors.clear();
    TFSetup& g = OpenForRun();
    g.sbGo.Click();
    ASSERT_EQ(State::Completed, g.CurrentState());
    RECT text, run, quit, area;
    GetWindowRect(g.lIntro.hwnd(), &text);
    GetWindowRect(g.sbRunAndClose.hwnd(), &run);
    GetWindowRect(g.sbClose.hwnd(), &quit);
    GetWindowRect(g.pControlArea.hwnd(), &area);
    EXPECT_GE(text.bottom - text.top, 104) << "down to where the buttons stand: " << g.lIntro.Text();
    EXPECT_LE(text.bottom, run.top) << g.lIntro.Text();
    EXPECT_EQ(run.top, quit.top);
    EXPECT_LE(run.bottom, area.bottom);
}

TEST_F(RunFixture, ALongPathWithoutBlanksInTheCompletionTextBreaksAtBackslashesAndIsReadWhole) {
    std::string deep = t / "d";
    while (deep.size() < 150) deep += "\\folder_without_blanks";
    inst = deep + "\\";
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(State::Completed, f.CurrentState());
    // Every line fits the label: none is left for Windows' word wrap to cut.
    RECT label;
    GetClientRect(f.lIntro.hwnd(), &label);
    std::vector<std::string> lines(1);
    for (char c : f.lIntro.Text()) {
        if (c == '\r' || c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    for (const auto& line : lines)
        EXPECT_LE(plat::TextExtent(f.lIntro.hwnd(), line, 0, DT_NOPREFIX | DT_SINGLELINE).cx, label.right) << line;
    EXPECT_EQ(std::string::npos, f.lIntro.Text().find(inst + "install.log")) << "the path was not broken";
    // A screen reader hears the path whole.
    EXPECT_NE(std::string::npos, plat::AsSentences(f.lIntro.Text()).find(inst + "install.log"));
}
