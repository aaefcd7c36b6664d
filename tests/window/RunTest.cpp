#include "RunFixture.h"

#include <oleacc.h>

#include "engine/OrvFiles.h"
#include "engine/OrvString.h"
#include "platform/FileSystem.h"
#include "platform/LocalTime.h"
#include "platform/TextFile.h"
#include "engine/InstallRecord.h"
#include "setup/LogBatcher.h"
#include "setup/ProductVersion.h"
#include "setup/ProgressView.h"

#include <algorithm>
#include <regex>

using plat::StringList;
using State = TFSetup::State;

TEST_F(RunFixture, FullRunWritesTheScriptLogAndCompletedState) {
    TFSetup& f = OpenForRun();
    f.mLog.SetText("typed before Go");
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());

    SYSTEMTIME now;
    GetLocalTime(&now);
    StringList expected{"REM Tempovar Uninstaller",
                        "REM Created by Tempovar setup during install on " + plat::FormatIsoDate(now),
                        "SETLOCAL DisableDelayedExpansion", "TITLE Removing Tempovar", "CLS"};
    // An interactive uninstall asks first, naming the users' data.
    expected.push_back("if \"%~1\"==\"/ask\" (set TEMPOVAR_REMOVE=N& set /p \"TEMPOVAR_REMOVE=Remove Tempovar from " + inst +
                       ", with the data in " + inst + "data\\? [Y/N] \") else set TEMPOVAR_REMOVE=Y");
    expected.push_back("if /i not \"%TEMPOVAR_REMOVE:\"=%\"==\"Y\" exit /b 1602");
    // Where a program stays (it runs), the uninstall stops: at once after
    // Tempovar's own line, and before the log, the script and the record go.
    auto held = [](const std::string& file) {
        return "(echo " + file + " could not be removed: close the program that holds it, then run the uninstall "
                                 "again.& (if \"%~1\"==\"/ask\" pause) & exit /b 32)";
    };
    std::string programs;
    for (const char* n : {"tempovar.exe", "tvsync.exe", "tvtimer.exe", "tvlib.dll"}) {
        expected.push_back(Del(inst + n));
        if (expected.size() == 8) expected.push_back("if exist \"" + inst + n + "\" " + held("\"" + inst + n + "\""));
    }
    for (const char* n : {"tempovar.exe", "tvsync.exe", "tvtimer.exe", "tvlib.dll", "tvshift.exe", "TVPlaces.exe",
                          "tvserver.exe"})
        programs += std::string(programs.empty() ? "" : " ") + "\"" + inst + n + "\"";
    expected.push_back(Del(group + "Tempovar.lnk"));
    expected.push_back(Del(group + "Lap Timer.lnk"));
    expected.push_back(Del(desktop + "Tempovar.lnk"));
    expected.push_back(Del(startup + "Tempovar.lnk"));
    for (const char* n : {"tvshift.exe", "TVPlaces.exe", "tvserver.exe"}) expected.push_back(Del(inst + n));
    for (const char* n : {"Shift Editor.lnk", "Places Editor.lnk", "Clock Server.lnk"}) expected.push_back(Del(group + n));
    for (const char* d : {"map", "sounds", "loc-data", "user-data", "data"}) {
        expected.push_back(Del(inst + d + "\\" + d + ".dat"));
        expected.push_back(Rmdir(inst + d + "\\"));
    }
    for (const char* n : {"Readme.txt", "tempovar.conf", "License.txt", "UserGuide.pdf"})
        expected.push_back(Del(inst + n));
    expected.push_back(Del(group + "Tempovar User Guide.lnk"));
    expected.push_back("for %%f in (" + programs + ") do if exist %%f " + held("%%f"));
    expected.push_back(Del(inst + "install.log"));
    expected.push_back(Del(group + "UnInstall Tempovar.lnk"));
    expected.push_back(Rmdir(group));
    // The group's parents that the run made.
    expected.push_back(Rmdir(t / "Start Menu\\Orvanne\\"));
    expected.push_back(Rmdir(t / "Start Menu\\"));
    // The temporaries of the run's own saves, should one be killed.
    for (const auto& l : OwnTemporaryLines(inst)) expected.push_back(l);
    expected.push_back(LastLine(inst));
    ASSERT_EQ(47u, expected.size());
    EXPECT_EQ(expected, plat::LoadLinesFromFile(inst + "uninstall.bat"));

    // install.log holds exactly the view's lines, and the view shows their end.
    StringList view = f.mLog.Lines();
    EXPECT_EQ(view, plat::LoadLinesFromFile(inst + "install.log"));
    const auto rows = SendMessageA(f.mLog.hwnd(), EM_GETLINECOUNT, 0, 0);
    const auto firstRow = SendMessageA(f.mLog.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GE(firstRow + f.mLog.VisibleLines(), rows - 1) << "first row shown " << firstRow << " of " << rows;
    StringList msgs = LogMessages();
    ASSERT_GT(msgs.size(), 10u);
    EXPECT_EQ("Starting Install", msgs[0]);
    EXPECT_EQ("The installation files were not checked: " + t / "pac\\ has no payload.sha256", msgs[1]);
    EXPECT_EQ("Install Directory Missing: " + inst + " Created", msgs[2]);
    EXPECT_EQ("Program Group: " + group, msgs[3]);
    EXPECT_EQ("Desktop:       " + desktop, msgs[4]);
    EXPECT_EQ(std::string(58, '='), msgs[5]);
    EXPECT_EQ("Installing Application:", msgs[6]);
    EXPECT_EQ("Finished Install", msgs.back());
    for (const char* m : {"Installing Tools:", "Upgrades:", "Upgrading from Tempovar 5.5", "Installing Data:",
                          "Copying Path map\\", "Creating Un-Installer"})
        EXPECT_NE(msgs.end(), std::find(msgs.begin(), msgs.end(), m)) << m;
    EXPECT_EQ(msgs.end(), std::find(msgs.begin(), msgs.end(), "typed before Go"));

    for (const char* n : {"Tempovar.lnk", "Lap Timer.lnk", "Shift Editor.lnk", "Places Editor.lnk", "Clock Server.lnk",
                          "Tempovar User Guide.lnk", "UnInstall Tempovar.lnk"})
        EXPECT_TRUE(PathExists(group + n)) << n;
    EXPECT_TRUE(PathExists(desktop + "Tempovar.lnk"));
    EXPECT_TRUE(PathExists(startup + "Tempovar.lnk"));
    EXPECT_EQ("payload data", ReadText(inst + "data\\data.dat"));
    EXPECT_EQ("payload tempovar.conf", ReadText(inst + "tempovar.conf"));

    EXPECT_EQ("Install Complete\rYou may review a log of this install later in:\r" + inst + "install.log",
              f.lIntro.Text());
    for (plat::Control* c : std::initializer_list<plat::Control*>{&f.sbCancel, &f.sbGo, &f.cbStartWithWindows,
                                                                  &f.cbDoDesktop, &f.pAdvanced, &f.sbAdvanced})
        EXPECT_FALSE(c->Visible());
    EXPECT_TRUE(f.sbClose.Visible() && f.sbRunAndClose.Visible());

    // Typing in the view afterwards does not reach the saved log.
    f.mLog.Append("typed after the run\r\n");
    EXPECT_EQ(view, plat::LoadLinesFromFile(inst + "install.log"));
}

TEST_F(RunFixture, WithAllBoxesClearNoShortcutsAreMade) {
    TFSetup& f = OpenForRun();
    f.cbDoProgramGroup.SetChecked(false);
    f.cbDoDesktop.SetChecked(false);
    f.cbStartWithWindows.SetChecked(false);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    EXPECT_FALSE(PathExists(t / "Start Menu"));
    EXPECT_FALSE(PathExists(desktop + "Tempovar.lnk"));
    EXPECT_FALSE(PathExists(startup + "Tempovar.lnk"));
    StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    for (const auto& l : script) EXPECT_EQ(std::string::npos, l.find(".lnk")) << l;
    // Head and question, programs and their two checks, folders, documents, the log, the own saves'
    // temporaries, the last line.
    EXPECT_EQ(7u + 7 + 2 + 10 + 4 + 1 + 3 + 1, script.size());
    StringList msgs = LogMessages();
    EXPECT_EQ("Desktop:       " + desktop, msgs[3]) << "logged even without a desktop shortcut";
    for (const auto& file : kPlanFiles) EXPECT_TRUE(PathExists(inst + file.name)) << file.name;
}

TEST_F(RunFixture, GroupFieldWithoutFinalSeparatorStillHoldsTheShortcuts) {
    TFSetup& f = OpenForRun();
    // Cuts the final backslash. Joined as it stands, the field would give "TempovarTempovar.lnk"
    // beside the group instead of a link inside it.
    f.eProgramGroup.SetFieldText(group.substr(0, group.size() - 1));
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(group, f.Installer().ProgramGroup);
    EXPECT_TRUE(PathExists(group + "Tempovar.lnk"));
}

TEST_F(RunFixture, UnusableInstallFolderStopsTheRunAndKeepsGoAvailable) {
    TFSetup& f = OpenForRun();
    f.sbAdvancedClick();
    WriteText(t / "blocker", "a file");
    f.eInstallPath.SetFieldText(t / "blocker\\inst");
    f.sbGo.Click();
    EXPECT_TRUE(errors.empty());
    // Past the checks: the folder cannot be made.
    EXPECT_EQ((StringList{"Starting Install", "The installation files were not checked: " + pac + " has no payload.sha256",
                          "Could not create " + t / "blocker\\inst\\", "Install Terminated!"}),
              LogMessages());
    EXPECT_EQ(State::Advanced, f.CurrentState());
    EXPECT_TRUE(f.sbGo.Visible());
    EXPECT_FALSE(PathExists(t / "blocker\\inst\\install.log"));

    // The user corrects the folder: the second run's script is its own.
    f.eInstallPath.SetFieldText(inst);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    EXPECT_EQ(47u, script.size());
    EXPECT_EQ(1, std::count(script.begin(), script.end(), "REM Tempovar Uninstaller"));
}

TEST_F(RunFixture, EmptyGroupFieldRaisesAndStopsTheRun) {
    TFSetup& f = OpenForRun();
    f.eProgramGroup.SetFieldText("");
    f.sbGo.Click();
    EXPECT_EQ((StringList{"Unable to create directory."}), errors);
    EXPECT_EQ(State::Advanced, f.CurrentState()) << "the field it is about is shown";
    EXPECT_FALSE(PathExists(inst)) << "checked before anything is created";
    EXPECT_EQ((StringList{"Starting Install"}), LogMessages()) << "lines logged before the error are shown";
}

TEST_F(RunFixture, SecondInstallKeepsTheUsersData) {
    {
        // The reference is kept in a block of its own because it points into the form that is
        // destroyed before the second window opens.
        TFSetup& f = OpenForRun();
        f.sbGo.Click();
        ASSERT_TRUE(errors.empty());
    }
    // The user's own data and settings, made after the first install.
    WriteText(inst + "data\\data.dat", "user changed this");
    WriteText(inst + "data\\tempovar.conf", "user settings");
    form.reset();
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ("user changed this", ReadText(inst + "data\\data.dat"));
    EXPECT_EQ("user settings", ReadText(inst + "data\\tempovar.conf"));
    StringList msgs = LogMessages();
    EXPECT_NE(msgs.end(), std::find(msgs.begin(), msgs.end(),
                                    "Copying data\\data.dat to " + inst + "data\\data.dat kept: already there"));
    EXPECT_NE(msgs.end(),
              std::find(msgs.begin(), msgs.end(), "Copying tempovar.conf to " + inst + "tempovar.conf kept: already there"));
    EXPECT_EQ((StringList{"Skipped File: " + inst + "data\\data.dat", "Skipped File: " + inst + "tempovar.conf"}),
              f.Installer().Skipped);
}

TEST_F(RunFixture, UpgradeFrom55MovesDataBeforeTheDataStage) {
    CreateDirectoryA(inst.c_str(), nullptr);
    WriteText(inst + "tempovar.exe", "5.5 program"); // a 5.5 install: its files are the install's
    WriteText(inst + "tempovar.conf", "5.5 settings");
    WriteText(inst + "tvclocks.tvd", "5.5 clocks");
    WriteText(inst + "help.pdf", "obsolete");
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    // The user's settings win over the payload in data\, while the name they left free in the
    // install folder takes the payload's copy.
    EXPECT_EQ("5.5 settings", ReadText(inst + "data\\tempovar.conf"));
    EXPECT_EQ("5.5 clocks", ReadText(inst + "data\\tvclocks.tvd"));
    EXPECT_EQ("payload tempovar.conf", ReadText(inst + "tempovar.conf"));
    EXPECT_FALSE(PathExists(inst + "help.pdf"));
    StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    EXPECT_NE(script.end(), std::find(script.begin(), script.end(), Del(inst + "data\\tvclocks.tvd")));
}

// Calls the stages directly, without Go, so the folders and paths that they rely on are set up by
// hand first. The boxes change between the calls to show that each stage reads them when it runs.
TEST_F(RunFixture, StagesAloneFollowTheirBoxes) {
    TFSetup& f = OpenForRun();
    TInstaller& in = f.Installer();
    CreateDirectoryA(inst.c_str(), nullptr);
    plat::CreateFolderChain(group);
    in.ProgramGroup = group;
    in.DesktopPath = desktop;
    f.cbDoProgramGroup.SetChecked(true);
    f.cbDoDesktop.SetChecked(false);
    f.cbStartWithWindows.SetChecked(true);
    EXPECT_TRUE(f.InstallApplication());
    EXPECT_TRUE(PathExists(group + "Lap Timer.lnk"));
    EXPECT_FALSE(PathExists(desktop + "Tempovar.lnk"));
    EXPECT_TRUE(PathExists(startup + "Tempovar.lnk"));
    // Cleared after the application stage has made its links: the tools are still copied, but from
    // here on no link joins the group.
    f.cbDoProgramGroup.SetChecked(false);
    EXPECT_TRUE(f.InstallTools());
    EXPECT_FALSE(PathExists(group + "Shift Editor.lnk"));
    EXPECT_TRUE(PathExists(inst + "TVPlaces.exe"));
    EXPECT_TRUE(f.RunUpgrades());
    EXPECT_TRUE(f.InstallData());
    EXPECT_FALSE(PathExists(group + "Tempovar User Guide.lnk"));
    EXPECT_EQ("payload user-data", ReadText(inst + "user-data\\user-data.dat"));
}

TEST(LogTime, PatternUsesTheLocaleSeparator) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 14;
    t.wMinute = 5;
    t.wSecond = 9;
    // Single digits are padded to two, as in 03, 07 and 09, and the separator given applies to the
    // time only. Message in the fixture relies on this width, and on colons, to cut the stamp off.
    EXPECT_EQ("20260307-14:05:09", plat::FormatLogTime(t, ":"));
    EXPECT_EQ("20260307-14.05.09", plat::FormatLogTime(t, "."));
    EXPECT_EQ("2026-03-07", plat::FormatIsoDate(t));
}

TEST(LogBatching, HandsOverAtMostEvery100msBacksOffWhenSlowButNoLineWaitsASecond) {
    double now = 0;
    // The batcher reads the time through this function, so the test moves the clock by assigning
    // to now and never has to wait.
    LogBatcher b([&] { return now; });
    b.Add("one");
    EXPECT_FALSE(b.FlushDue());
    now = 0.1;
    EXPECT_TRUE(b.FlushDue());
    EXPECT_EQ("one\r\n", b.TakePending());
    EXPECT_FALSE(b.FlushDue()) << "nothing pending";
    now = 0.104; // a quick hand-over: the next may follow 100 ms later
    // The hand-over ran from 0.1 to 0.104. Twenty times 0.004 s is 0.08 s, below the 100 ms
    // minimum, so the next is due 100 ms after the end, at 0.204: not yet at 0.2, but at 0.205.
    b.FlushDone(0.1);
    b.Add("two");
    now = 0.2;
    EXPECT_FALSE(b.FlushDue());
    now = 0.205;
    EXPECT_TRUE(b.FlushDue());
    b.TakePending();
    now = 0.305; // this one took 0.1 s: 20 times that would be 2 s, but the limit stays below a second
    b.FlushDone(0.205);
    b.Add("three");
    ASSERT_LT(LogBatcher::kMaxInterval, 1.0);
    now = 0.305 + LogBatcher::kMaxInterval - 0.01;
    EXPECT_FALSE(b.FlushDue());
    now = 0.305 + LogBatcher::kMaxInterval + 0.01;
    EXPECT_TRUE(b.FlushDue());
    // The sum of both hand-overs: 0.004 s for the first and 0.1 s for the second.
    EXPECT_NEAR(0.104, b.ViewSeconds(), 1e-9);
    // A line's wait ends when its hand-over is done, not when it starts. "one" waited only 0.104
    // s, from 0 to 0.104, so "two" holds the longest wait.
    EXPECT_NEAR(0.201, b.LongestWait(), 1e-9) << "\"two\" waited from 0.104 to 0.305";
}

// During a run the view shows its last lines; a failure that scrolls out of
// them stays above them, and the wheel scrolls back to it while the run goes
// on. After the run the view is the whole log.
TEST_F(RunFixture, DuringARunAFailureStaysInTheViewAndTheWheelScrollsBackToIt) {
    AddPayloadFiles("map\\tile%04d.map", 1500);
    // A folder where a file goes: its copy fails, early in map\.
    plat::CreateFolderChain(inst + "map\\tile0003.map\\");
    TFSetup& f = OpenForRun();
    f.confirmReplace = [](const std::string&, const std::string&) { return true; };
    std::string midRun;
    LRESULT scrolledTo = -1, rows = 0, shownAfter = -1;
    bool wheeled = false;
    // Asked on every close request: the answer is No, and each No is
    // followed by a new request, so the test looks in while the run goes.
    f.confirmCancel = [&] {
        const size_t files = f.Installer().Progress.files;
        if (files > 500 && !wheeled) {
            f.FlushLog();
            midRun = f.mLog.Text();
            RECT r{};
            GetWindowRect(f.mLog.hwnd(), &r);
            PostMessageA(f.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(r.left + 20, r.top + 20));
            wheeled = true;
        } else if (wheeled && scrolledTo < 0) {
            scrolledTo = SendMessageA(f.mLog.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
        } else if (scrolledTo >= 0 && files > 1200 && shownAfter < 0) {
            f.FlushLog();
            shownAfter = SendMessageA(f.mLog.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
            rows = SendMessageA(f.mLog.hwnd(), EM_GETLINECOUNT, 0, 0);
        }
        if (shownAfter < 0) PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
        return false;
    };
    PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ExitCode::Failure, f.ExitCode()) << "one copy failed";
    const std::string failed = "Copying map\\tile0003.map to " + inst + "map\\tile0003.map FAILED!";
    // The failure first, then the last lines.
    const StringList shown = plat::SplitLines(midRun);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::string::npos, shown[0].find(failed)) << midRun;
    EXPECT_EQ(std::string::npos, midRun.find("map\\tile0004.map to")) << "the view held more than its last lines";
    // Scrolled back, the view stays there while lines come in below.
    ASSERT_GE(scrolledTo, 0) << "the run ended before the view was looked at again";
    ASSERT_GE(shownAfter, 0) << "the run ended before the view was looked at a third time";
    EXPECT_EQ(scrolledTo, shownAfter);
    EXPECT_LT(shownAfter + f.mLog.VisibleLines(), rows) << "the view went back to the end";

    f.CompleteLogView();
    EXPECT_EQ(plat::LoadLinesFromFile(inst + "install.log"), f.mLog.Lines());
}

// The keys that move through a text scroll the log during a run, wherever
// the focus is (it is on Cancel then); End follows the run again.
TEST_F(RunFixture, DuringARunTheKeysThatMoveThroughATextScrollTheLog) {
    AddPayloadFiles("map\\tile%04d.map", 1500);
    TFSetup& f = OpenForRun();
    struct Step {
        WPARAM key;
        LRESULT shownAfter = -1; // the view's first row, looked at on the next request
        LRESULT rows = 0;
    };
    Step steps[] = {{VK_PRIOR}, {VK_DOWN}, {VK_UP}, {VK_NEXT}, {VK_HOME}, {VK_END}};
    size_t next = 0;
    auto look = [&](Step& s) {
        f.FlushLog();
        s.shownAfter = SendMessageA(f.mLog.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
        s.rows = SendMessageA(f.mLog.hwnd(), EM_GETLINECOUNT, 0, 0);
    };
    LRESULT before = -1, rowsBefore = 0;
    // Asked on every close request: No, and another request follows, so the
    // test presses a key each time while the run goes on.
    f.confirmCancel = [&] {
        if (f.Installer().Progress.files < 300) {
        } else if (before < 0) {
            f.FlushLog();
            before = SendMessageA(f.mLog.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
            rowsBefore = SendMessageA(f.mLog.hwnd(), EM_GETLINECOUNT, 0, 0);
            PostMessageA(GetFocus(), WM_KEYDOWN, steps[next].key, 1);
        } else if (next < std::size(steps)) {
            look(steps[next]);
            if (++next < std::size(steps)) PostMessageA(GetFocus(), WM_KEYDOWN, steps[next].key, 1);
        }
        if (next < std::size(steps)) PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
        return false;
    };
    PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(std::size(steps), next) << "the run ended after " << next << " keys";
    const LRESULT room = f.mLog.VisibleLines();
    ASSERT_GE(before + room, rowsBefore) << "the view did not show the end before the first key";
    const Step& pageUp = steps[0];
    const Step& down = steps[1];
    const Step& up = steps[2];
    const Step& pageDown = steps[3];
    const Step& home = steps[4];
    const Step& end = steps[5];
    EXPECT_LT(pageUp.shownAfter, before) << "Page Up";
    EXPECT_LT(pageUp.shownAfter + room, pageUp.rows) << "Page Up: the view went back to the end";
    EXPECT_EQ(pageUp.shownAfter + 1, down.shownAfter) << "Down";
    EXPECT_EQ(pageUp.shownAfter, up.shownAfter) << "Up";
    EXPECT_GT(pageDown.shownAfter, up.shownAfter) << "Page Down";
    EXPECT_EQ(0, home.shownAfter) << "Home";
    EXPECT_GE(end.shownAfter + room, end.rows) << "End: the view follows the run again";
}

TEST_F(RunFixture, ALongLogIsCompletedInTheViewAfterTheRunWhereTheUserLeftIt) {
    AddPayloadFiles("data\\rec%04d.tvd", 1000);
    TFSetup& f = OpenForRun();
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty());
    const StringList installLog = plat::LoadLinesFromFile(inst + "install.log");
    ASSERT_GT(installLog.size(), 1000u);

    // At the end of the run the view shows the last lines, and the user may
    // select among them before the earlier lines are in.
    ASSERT_FALSE(f.LogViewComplete());
    const StringList tail = f.mLog.Lines();
    ASSERT_GE(tail.size(), 2u);
    ASSERT_LT(tail.size(), installLog.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), installLog.end() - tail.size()));
    const std::string shown = f.mLog.Text();
    const std::string chosen = tail[tail.size() - 2];
    const size_t at = shown.rfind(chosen);
    SendMessageA(f.mLog.hwnd(), EM_SETSEL, at, at + chosen.size());

    // The window's loop completes the view in its idle turns.
    RECT before{};
    GetWindowRect(f.mLog.hwnd(), &before);
    const ULONGLONG deadline = GetTickCount64() + 120000;
    while (!f.LogViewComplete() && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    ASSERT_TRUE(f.LogViewComplete()) << "the view still lacks lines after 120 s";
    EXPECT_EQ(installLog, f.mLog.Lines());
    DWORD from = 0, to = 0;
    SendMessageA(f.mLog.hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(chosen, f.mLog.Text().substr(from, to - from)) << "the selection moved";
    const auto lineCount = SendMessageA(f.mLog.hwnd(), EM_GETLINECOUNT, 0, 0);
    const auto firstShown = SendMessageA(f.mLog.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GE(firstShown + f.mLog.VisibleLines(), lineCount - 1)
        << "the view left the end: first line shown " << firstShown << " of " << lineCount;
    // Where it was, shown, and the only log.
    RECT after{};
    GetWindowRect(f.mLog.hwnd(), &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_TRUE(IsWindowVisible(f.mLog.hwnd()));
    size_t edits = 0;
    for (HWND c = GetWindow(f.hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Edit") == 0) ++edits;
    }
    EXPECT_EQ(1u, edits);
}

// Runs the same install twice, into folders of their own, first with CopyThreads at 0 and then at
// 2. Copies may finish in another order in a pool, yet the log, script, errors and skipped files
// must come out in the same order.
TEST_F(RunFixture, PooledCopiesLogRecordAndFailExactlyAsASequentialRun) {
    // 2,000 files, half replaced (map\) and half kept (data\).
    char name[64];
    for (int i = 0; i < 1000; ++i) {
        snprintf(name, sizeof name, "map\\tile%04d.map", i);
        WriteText(pac + name, name);
        snprintf(name, sizeof name, "data\\rec%04d.tvd", i);
        WriteText(pac + name, name);
    }
    DeleteFileA((pac + "tvlib.dll").c_str()); // missing from the payload
    // Puts one mark in place of the install folder so that the results of both runs can be
    // compared. The search restarts at the front after each replacement and ends because the mark
    // does not contain the folder's path.
    auto anonymous = [](StringList lines, const std::string& folder) {
        for (auto& l : lines)
            for (size_t at; (at = l.find(folder)) != std::string::npos;) l.replace(at, folder.size(), "<inst>\\");
        return lines;
    };
    struct Outcome { StringList log, installLog, script, errors, skipped; };
    auto runInto = [&](const std::string& folder, unsigned threads) {
        // The user's own files in data\ are kept; a folder where a map file
        // should go makes that copy fail.
        plat::CreateFolderChain(folder + "data\\");
        plat::CreateFolderChain(folder + "map\\");
        // Every fiftieth file from 0 to 950 is already there, which gives the 20 skipped files
        // expected at the end.
        for (int i = 0; i < 1000; i += 50) {
            snprintf(name, sizeof name, "data\\rec%04d.tvd", i);
            WriteText(folder + name, "the user's");
        }
        // Tiles 7, 107 and so on to 907 meet a folder of their own name, which gives ten failed
        // copies.
        for (int i = 7; i < 1000; i += 100) {
            snprintf(name, sizeof name, "map\\tile%04d.map", i);
            CreateDirectoryA((folder + name).c_str(), nullptr);
        }
        TFSetup& f = Open({"--sourcepath", pac, "--destination", folder});
        f.eProgramGroup.SetFieldText(folder + "menu\\"); // a group of its own, beside the files
        f.Installer().CopyThreads = threads;
        // A new folder holding the user's files: the user agrees to the install.
        f.confirmReplace = [](const std::string&, const std::string&) { return true; };
        f.sbGo.Click();
        // Failed copies do not stop the run or raise an error; they are collected in the
        // installer's Errors, which are compared separately.
        EXPECT_TRUE(errors.empty());
        // The next run makes these anew: links of this run would be another install's to it.
        DeleteFileA((desktop + "Tempovar.lnk").c_str());
        DeleteFileA((startup + "Tempovar.lnk").c_str());
        // The values follow the order of Outcome's fields; installLog starts empty and is filled
        // below, after its time stamps are cut, since these differ from run to run.
        Outcome o{anonymous(LogMessages(), folder), {}, anonymous(plat::LoadLinesFromFile(folder + "uninstall.bat"), folder),
                  anonymous(f.Installer().Errors, folder), anonymous(f.Installer().Skipped, folder)};
        for (const auto& l : plat::LoadLinesFromFile(folder + "install.log")) o.installLog.push_back(Message(l));
        o.installLog = anonymous(o.installLog, folder);
        // Only after everything was read from the form, since f points into it.
        form.reset();
        return o;
    };
    const Outcome sequential = runInto(t / "one\\", 0);
    const Outcome pooled = runInto(t / "pool\\", 2);
    EXPECT_EQ(sequential.log, pooled.log);
    EXPECT_EQ(sequential.installLog, pooled.installLog);
    EXPECT_EQ(sequential.script, pooled.script);
    EXPECT_EQ(sequential.errors, pooled.errors);
    EXPECT_EQ(sequential.skipped, pooled.skipped);
    // The case holds what it should: every copy, the failures and the kept files.
    EXPECT_GT(sequential.log.size(), 2000u);
    // One for the missing tvlib.dll and ten for the map files blocked by folders.
    EXPECT_EQ(1u + 10, sequential.errors.size());
    EXPECT_EQ(20u, sequential.skipped.size());
    EXPECT_EQ(sequential.log, sequential.installLog);
}

TEST_F(RunFixture, CancelStopsAfterTheFileInHandWithAnUninstallerForWhatWasDone) {
    // Enough files in map\ for the run to be under way when it is cancelled.
    AddPayloadFiles("map\\tile%04d.map", 1500);
    TFSetup& f = OpenForRun();
    // Asked on every close request; the answer is No until map\ is being
    // copied, and each No is followed by a new request, as a user would.
    int asked = 0;
    size_t atQuestion = 0, afterThinking = 0;
    auto copiedTiles = [&] { return plat::EnumerateFolder(inst + "map\\tile*.map").size(); };
    f.confirmCancel = [&] {
        ++asked;
        if (PathExists(inst + "map\\tile0100.map")) {
            // While the question is open the copies wait for the answer.
            atQuestion = copiedTiles();
            Sleep(500); // the user reads it
            afterThinking = copiedTiles();
            return true;
        }
        PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
        return false;
    };
    PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_GT(asked, 1);
    EXPECT_EQ(ExitCode::UserExit, f.ExitCode());
    EXPECT_NE(State::Completed, f.CurrentState());
    const StringList msgs = LogMessages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ("Install Cancelled", msgs.back());
    EXPECT_EQ(msgs.end(), std::find(msgs.begin(), msgs.end(), "Finished Install"));
    EXPECT_EQ(msgs.end(), std::find(msgs.begin(), msgs.end(), "Copying Path data\\")) << "stopped within map\\";
    EXPECT_FALSE(PathExists(inst + "map\\tile1499.map"));
    EXPECT_FALSE(PathExists(inst + "UserGuide.pdf"));
    // The copies in hand when it opened finish; no other starts, nor after the Yes.
    const size_t inHand = f.Installer().CopyThreads;
    EXPECT_LE(afterThinking, atQuestion + inHand) << "copied while the question was open";
    EXPECT_LE(copiedTiles(), afterThinking + inHand) << "copied after the Yes";

    // The script names every file the run left in the install folder, and
    // the saved log is the view's.
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat");
    std::vector<TreeEntry> tree;
    ListTree(inst, tree);
    size_t files = 0;
    for (const auto& e : tree) {
        if (e.isFolder || e.relativePath == "uninstall.bat" || e.relativePath == "install.rec") continue;
        ++files;
        EXPECT_NE(script.end(), std::find(script.begin(), script.end(), Del(inst + e.relativePath))) << e.relativePath;
    }
    EXPECT_GT(files, 100u);
    EXPECT_EQ(LastLine(inst), script.back());
    EXPECT_EQ(f.mLog.Lines(), plat::LoadLinesFromFile(inst + "install.log"));
}

TEST_F(RunFixture, OnceTheCopiesAreDoneACloseRequestAsksNothingAndTheRunFinishes) {
    AddPayloadFiles("map\\tile%04d.map", 3000);
    TFSetup& f = OpenForRun();
    // A close request is always waiting, answered No and made again: the
    // run meets one wherever it lets the window answer its messages, also
    // while it writes the uninstaller and shows the whole log at its end.
    int asked = 0, askedTooLate = 0;
    f.confirmCancel = [&] {
        // Counts every question, and separately those put after Cancellable went false. Counting
        // both tells a run that rightly stopped asking from one that never met a request.
        ++asked;
        // A Yes is honoured only while the copies go on.
        if (!f.Installer().Cancellable) ++askedTooLate;
        PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
        return false;
    };
    PostMessageA(f.hwnd(), WM_CLOSE, 0, 0);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_GT(asked, 0) << "no close request reached the run";
    EXPECT_EQ(0, askedTooLate) << "asked " << asked << " times";
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_EQ(ExitCode::Success, f.ExitCode());
    const StringList msgs = LogMessages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ("Finished Install", msgs.back());
}

TEST_F(RunFixture, TabToGoAndEnterInstallsThenTheFocusIsOnTheFirstEndButtonAndTheLogIsRead) {
    TFSetup& f = OpenForRun();
    // The limit of ten stops the loop if Tab goes round without reaching Go; the assertion after
    // it reports that case.
    for (int i = 0; i < 10 && GetFocus() != f.sbGo.hwnd(); ++i) Key(VK_TAB, false);
    ASSERT_EQ(f.sbGo.hwnd(), GetFocus()) << "Tab never reached Go";
    Key(VK_RETURN, false);
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_TRUE(PathExists(inst + "tempovar.exe"));
    EXPECT_EQ(f.sbRunAndClose.hwnd(), GetFocus());
    // The log is the record of the run: Enter and letters typed into it change nothing.
    const std::string log = f.mLog.Text();
    f.mLog.SetFocus();
    for (WPARAM k : {WPARAM(VK_RETURN), WPARAM(VK_RETURN), WPARAM('X')}) {
        // A message sent directly skips the translation that makes a character out of a key press,
        // so both messages are sent by hand.
        SendMessageA(f.mLog.hwnd(), WM_KEYDOWN, k, 0);
        SendMessageA(f.mLog.hwnd(), WM_CHAR, k == VK_RETURN ? '\r' : 'x', 0);
    }
    EXPECT_EQ(log, f.mLog.Text());
    // The end buttons have access keys of their own.
    EXPECT_EQ('R', f.sbRunAndClose.Mnemonic());
    EXPECT_EQ('J', f.sbClose.Mnemonic());
}

// A screen reader waits inside its call until the default action returns, so the press may only
// queue the run. The log's absence and the unchanged state show this before Pump lets the run go
// through.
TEST_F(RunFixture, AScreenReadersPressOfGoReturnsAtOnceAndTheRunFollows) {
    TFSetup& f = OpenForRun();
    IAccessible* go = nullptr;
    ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(f.sbGo.hwnd(), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                     reinterpret_cast<void**>(&go))) && go);
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const DWORD start = GetTickCount();
    EXPECT_TRUE(SUCCEEDED(go->accDoDefaultAction(self)));
    const DWORD took = GetTickCount() - start;
    // The object came with a reference for the caller, which is given back once the press is done.
    go->Release();
    EXPECT_FALSE(PathExists(inst + "install.log")) << "the run ran inside the reader's call (" << took << " ms)";
    EXPECT_EQ(State::Initial, f.CurrentState());
    Pump();
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());
    EXPECT_TRUE(PathExists(inst + "install.log"));
}

namespace {

// What the window looked like while a run held it, seen from a timer the
// run's own message handling dispatches.
struct DuringRun {
    HWND window = nullptr;
    const TFSetup* form = nullptr;
    int ticks = 0;
    // The first two start true and turn false for good at the first look that contradicts them;
    // the last two start false and turn true once seen. With no look at all the first two would
    // pass unproved, hence the check on ticks.
    bool choicesOff = true, cancelOn = true, minimised = false, restored = false;
};
// A timer procedure gets no pointer of the caller's, so the record is reached through here. It is
// set only while the test's timer runs.
DuringRun* seen = nullptr;

void CALLBACK LookDuringRun(HWND, UINT, UINT_PTR id, DWORD) {
    DuringRun& s = *seen;
    ++s.ticks;
    const TFSetup& f = *s.form;
    for (const plat::Control* c : std::initializer_list<const plat::Control*>{
             &f.sbGo, &f.sbAdvanced, &f.cbStartWithWindows, &f.cbDoDesktop, &f.cbDoProgramGroup, &f.eInstallPath})
        s.choicesOff = s.choicesOff && !c->Enabled();
    s.cancelOn = s.cancelOn && f.sbCancel.Enabled();
    // Works in two steps: the first look at a minimised window asks for it back, and a later look
    // that finds it open again ends the timer. The restore is posted, so the run itself has to
    // handle it.
    if (!s.minimised && IsIconic(s.window)) {
        s.minimised = true;
        PostMessageA(s.window, WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (s.minimised && !IsIconic(s.window)) {
        s.restored = true;
        KillTimer(nullptr, id);
    }
}

} // namespace

TEST_F(RunFixture, DuringARunTheWindowMinimisesAndRestoresAndShowsThatOnlyCancelActs) {
    AddPayloadFiles("map\\tile%04d.map", 1500);
    TFSetup& f = OpenForRun();
    DuringRun during;
    during.window = f.hwnd();
    during.form = &f;
    seen = &during;
    // A timer without a window calls its procedure when the thread dispatches messages, so a look
    // during the run also proves that the run handles them.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, LookDuringRun);
    PostMessageA(f.hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    f.sbGo.Click();
    // Stops the timer if the restore was never seen; if the procedure has already ended it, this
    // call merely fails. It must come before seen is cleared, because the procedure uses the
    // pointer without a check.
    KillTimer(nullptr, timer);
    seen = nullptr;
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(State::Completed, f.CurrentState());
    ASSERT_GT(during.ticks, 0) << "the run ended before a look";
    EXPECT_TRUE(during.choicesOff) << "a choice looked available during the run";
    EXPECT_TRUE(during.cancelOn) << "Cancel looked unavailable during the run";
    EXPECT_TRUE(during.minimised) << "the minimise request was dropped";
    EXPECT_TRUE(during.restored) << "the restore request was dropped";
    EXPECT_FALSE(IsIconic(f.hwnd()));
}

namespace {

// The bar, the status line and the boxes as a timer saw them during a run.
struct ProgressLooks {
    const TFSetup* form = nullptr;
    std::vector<int> positions;
    std::vector<std::string> statuses;
    bool barShown = true, boxesHidden = true;
};
ProgressLooks* progressSeen = nullptr;

void CALLBACK LookAtProgress(HWND, UINT, UINT_PTR, DWORD) {
    ProgressLooks& s = *progressSeen;
    const TFSetup& f = *s.form;
    s.positions.push_back(f.pbRun.Position());
    const std::string status = plat::WindowText(f.lStatus.hwnd());
    if (s.statuses.empty() || s.statuses.back() != status) s.statuses.push_back(status);
    s.barShown = s.barShown && f.pbRun.Visible() && f.lStatus.Visible() && f.pbRun.Maximum() == 1000;
    s.boxesHidden = s.boxesHidden && !f.cbStartWithWindows.Visible() && !f.cbDoDesktop.Visible();
}

} // namespace

TEST_F(RunFixture, DuringARunABarAndAStatusLineShowHowFarItIsAndTheTaskbarButtonShowsTheSame) {
    AddPayloadFiles("map\\tile%04d.map", 1500);
    using TB = plat::TaskbarProgress::State;
    std::vector<std::pair<TB, int>> taskbar;
    {
        TFSetup& f = OpenForRun();
        f.showTaskbarProgress = [&](TB state, int permille) { taskbar.push_back({state, permille}); };
        EXPECT_FALSE(f.pbRun.Visible() || f.lStatus.Visible()) << "not at rest";
        ProgressLooks looks;
        looks.form = &f;
        progressSeen = &looks;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, LookAtProgress);
        f.sbGo.Click();
        KillTimer(nullptr, timer);
        progressSeen = nullptr;
        ASSERT_TRUE(errors.empty()) << errors[0];
        EXPECT_EQ(State::Completed, f.CurrentState());
        ASSERT_GT(looks.positions.size(), 2u) << "the run ended before a look";
        EXPECT_TRUE(looks.barShown);
        EXPECT_TRUE(looks.boxesHidden) << "the greyed boxes stood beside the bar";
        EXPECT_TRUE(std::is_sorted(looks.positions.begin(), looks.positions.end()));
        EXPECT_LT(looks.positions.front(), 500);
        std::string all;
        for (const auto& st : looks.statuses) all += st + " | ";
        const int plannedFiles = static_cast<int>(f.Installer().Progress.plannedFiles);
        EXPECT_GT(plannedFiles, 1500);
        const std::string total = " of " + GroupedNumber(plannedFiles) + " files (";
        EXPECT_TRUE(std::any_of(looks.statuses.begin(), looks.statuses.end(), [&](const std::string& st) {
            return st.rfind("Copying ", 0) == 0 && st.find(total) != std::string::npos;
        })) << all;
        EXPECT_FALSE(f.pbRun.Visible() || f.lStatus.Visible()) << "after the run";
        ASSERT_GE(taskbar.size(), 3u);
        EXPECT_EQ(TB::Indeterminate, taskbar.front().first) << "before the plan is known";
        EXPECT_EQ(TB::None, taskbar.back().first) << "a run that went well leaves nothing";
        int last = 0;
        for (size_t k = 1; k + 1 < taskbar.size(); ++k) {
            EXPECT_EQ(TB::Normal, taskbar[k].first) << k;
            EXPECT_GE(taskbar[k].second, last) << k;
            last = taskbar[k].second;
        }
        EXPECT_EQ(1000, last);
    }
    // Refused before anything changes: the boxes are back, the button is clear.
    taskbar.clear();
    TFSetup& f = OpenForRun();
    f.showTaskbarProgress = [&](TB state, int permille) { taskbar.push_back({state, permille}); };
    f.eInstallPath.SetFieldText("C:\\bad:name");
    f.sbGo.Click();
    EXPECT_NE(ExitCode::Success, f.ExitCode());
    EXPECT_EQ(State::Advanced, f.CurrentState()) << "the folder field is shown";
    EXPECT_TRUE(f.cbStartWithWindows.Visible() && f.cbDoDesktop.Visible());
    EXPECT_FALSE(f.pbRun.Visible() || f.lStatus.Visible());
    ASSERT_FALSE(taskbar.empty());
    EXPECT_EQ(TB::None, taskbar.back().first);
}

// After a run refused before anything changed, the focus is on what the
// refusal is about, with a box saying what to do; the user's own No to
// "Replace them?" gets no box.
TEST_F(RunFixture, AfterARefusedRunTheFocusIsOnWhatTheRefusalIsAbout) {
    plat::CreateFolderChain(t / "Other\\");
    WriteText(t / "Other\\tempovar.exe", "another program");
    struct Case {
        const char* what;
        std::string folder, group;
        std::string box;  // the start of the box's text; empty: no box
        const char* next; // what the box says to do
        int field;        // 0 the install folder, 1 the group, 2 Go
    };
    const char* const folderStep = "\r\rChoose another Tempovar Location under Advanced Options.";
    const char* const groupStep = "\r\rChoose another Program Group under Advanced Options";
    const Case cases[] = {
        {"a colon in the folder", "C:\\bad:name", group, "Could not create C:\\bad:name", folderStep, 0},
        {"a drive's root", "C:\\", group, "Will not install into the root of a drive: C:\\", folderStep, 0},
        {"a colon in the group", inst, "C:\\bad:group", "Could not create C:\\bad:group", groupStep, 1},
        {"an empty group", inst, "", "Unable to create directory", "", 1},
        {"no payload", inst, group, "Installation files not found", "", 2},
        {"No to Replace them?", t / "Other\\", group, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        TFSetup& f = c.box.rfind("Installation", 0) == 0
                         ? Open({"--sourcepath", t / "nothing\\", "--destination", inst})
                         : OpenForRun();
        f.confirmReplace = [](const std::string&, const std::string&) { return false; };
        f.eInstallPath.SetFieldText(c.folder);
        f.eProgramGroup.SetFieldText(c.group);
        f.sbGo.Click();
        Pump();
        EXPECT_NE(ExitCode::Success, f.ExitCode());
        if (c.field != 2) {
            EXPECT_EQ(State::Advanced, f.CurrentState()) << "the field is shown";
        }
        if (c.box.empty()) {
            EXPECT_TRUE(errors.empty()) << errors[0];
        } else {
            ASSERT_EQ(1u, errors.size());
            EXPECT_EQ(0u, errors[0].find(c.box)) << errors[0];
            EXPECT_NE(std::string::npos, errors[0].find(c.next)) << errors[0];
        }
        const HWND expected = c.field == 0   ? f.eInstallPath.EditHwnd()
                              : c.field == 1 ? f.eProgramGroup.EditHwnd()
                                             : f.sbGo.hwnd();
        EXPECT_EQ(expected, GetFocus());
        EXPECT_FALSE(PathExists(inst + "tempovar.exe"));
        form.reset();
    }
}

// Minimised during a run and restored after it: the focus is where the
// user goes on, never in the log.
TEST_F(RunFixture, AWindowRestoredAfterItsRunHasTheFocusOnRunTempovarAndQuit) {
    TFSetup& f = OpenForRun();
    PostMessageA(f.hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    f.sbGo.Click();
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(State::Completed, f.CurrentState());
    Pump();
    ShowWindow(f.hwnd(), SW_RESTORE);
    SetForegroundWindow(f.hwnd());
    Pump();
    EXPECT_EQ(f.sbRunAndClose.hwnd(), GetFocus());
}

// Over a newer version the window asks; No changes nothing (no box: the
// user chose it), Yes installs the older version as --allow-downgrade does.
TEST_F(RunFixture, OverANewerVersionTheWindowAsksWhetherToInstallTheOlderOne) {
    {
        TFSetup& first = OpenForRun();
        first.sbGo.Click();
        ASSERT_EQ(ExitCode::Success, first.ExitCode());
        form.reset();
    }
    InstallRecord(inst).SetVersion("99.0.0");
    const std::string record = ReadText(inst + InstallRecord::kFileName);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        errors.clear();
        TFSetup& f = OpenForRun();
        std::string asked;
        f.confirmDowngrade = [&](const std::string& installed) {
            asked = installed;
            return yes;
        };
        f.sbGo.Click();
        EXPECT_EQ("Tempovar 99.0.0 is installed in " + inst + ": this setup would replace it with the older " +
                      kProductVersion,
                  asked);
        EXPECT_TRUE(errors.empty()) << errors[0];
        if (!yes) {
            EXPECT_EQ(ExitCode::UserExit, f.ExitCode());
            EXPECT_EQ(record, ReadText(inst + InstallRecord::kFileName)) << "nothing changed";
            EXPECT_EQ(f.sbGo.hwnd(), GetFocus()) << "Go again, once the user has thought better of it";
        } else {
            EXPECT_EQ(ExitCode::Success, f.ExitCode());
            EXPECT_EQ(kProductVersion, InstallRecord(inst).Version());
        }
        form.reset();
    }
}
