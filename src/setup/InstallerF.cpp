#include "InstallerF.h"

#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../platform/Application.h"
#include "../platform/FileSystem.h"
#include "../platform/LocalTime.h"
#include "../platform/PlatformError.h"
#include "../plan/UpgradeUtils55.h"
#include "CommandLine.h"
#include "resource.h"

using plat::Align;
using plat::Bounds;

const char* const kWelcomeText =
    "Welcome to the Tempovar Inatall/Migration Assistant.\r\n"
    "Most Users can simply leave the settings as they are and click Go to Install/Upgrade Tempovar\r\n"
    "\r\n"
    "Please note:\r\n"
    "This installer does not copy ANY files to Windows system folders and does not install any shared DLLs into "
    "your system. It will, however, create a start menu shortcut to the Tempovar application and helper "
    "applications.";

namespace {

const char kDefaultInstallPath[] = "C:\\Program Files\\Orvanne Works\\Tempovar\\";
const char kLayoutFolderText[] = "C:\\Program Files\\Orvanne Works\\Tempovar";
const COLORREF kNavy = RGB(0, 0, 128);
const COLORREF kWhite = RGB(255, 255, 255);
const std::string kSeparator(58, '=');

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

} // namespace

TFSetup::TFSetup(const std::vector<std::string>& args)
    : Form({.caption = "Tempovar Installer/Migration Assistant", .clientWidth = 611, .clientHeight = 354,
            .iconId = IDI_MAIN}),
      pControlArea({.parent = this, .align = Align::Top, .bounds = {0, 0, 611, 189}, .borderWidth = 5}),
      pTitle({.parent = &pControlArea, .align = Align::Left, .bounds = {0, 0, 204, 177}, .bevelWidth = 2,
              .lowered = true}),
      Image1({.parent = &pTitle, .align = Align::Top, .bounds = {0, 0, 200, 167}, .bitmapId = IDB_TITLE}),
      lIntro({.parent = &pControlArea, .bounds = {224, 8, 370, 104}, .text = kWelcomeText, .wordWrap = true}),
      sbRunAndClose({&pControlArea, {256, 112, 145, 22}, "Run Tempovar and Quit", [this] { sbRunAndCloseClick(); }}),
      sbClose({&pControlArea, {432, 112, 97, 22}, "Just Quit", [this] { sbCloseClick(); }}),
      cbStartWithWindows({&pControlArea, {225, 122, 296, 17}, "Start Tempovar automatically when Windows starts", true}),
      cbDoDesktop({&pControlArea, {225, 138, 256, 17}, "Create a shortcut to Tempovar on your desktop", true}),
      sbGo({&pControlArea, {276, 163, 75, 22}, "&Go", [this] { sbGoClick(); }}),
      sbCancel({&pControlArea, {364, 163, 77, 22}, "&Cancel", [this] { sbCancelClick(); }}),
      sbAdvanced({&pControlArea, {488, 163, 110, 22}, "&Advanced Options", [this] { sbAdvancedClick(); }}),
      pAdvanced({.parent = this, .align = Align::Top, .bounds = {0, 189, 611, 75}}),
      Panel2({.parent = &pAdvanced, .align = Align::Top, .bounds = {0, 0, 611, 16}, .caption = "Advanced Options",
              .color = kNavy, .textColor = kWhite}),
      Label1({.parent = &pAdvanced, .bounds = {10, 28, 0, 0}, .text = "Tempovar Location:"}),
      eInstallPath({&pAdvanced, {112, 24, 491, 21}, kLayoutFolderText}),
      cbDoProgramGroup({&pAdvanced, {11, 51, 169, 17}, "Create/Update Program Group", true}),
      eProgramGroup({&pAdvanced, {180, 49, 423, 21}, kLayoutFolderText}),
      Panel1({.parent = this, .align = Align::Top, .bounds = {0, 264, 611, 16}, .caption = "Log", .color = kNavy,
              .textColor = kWhite}),
      mLog({.parent = this, .align = Align::Client}),
      args_(args),
      timeSeparator_(plat::LocaleTimeSeparator()) {
    sbRunAndClose.SetVisible(false);
    sbClose.SetVisible(false);
    pAdvanced.SetVisible(false);
    SetTabOrder({cbStartWithWindows.hwnd(), cbDoDesktop.hwnd(), mLog.hwnd(), eProgramGroup.EditHwnd(),
                 cbDoProgramGroup.hwnd(), eInstallPath.EditHwnd()});
    SetInitialFocus(cbStartWithWindows.hwnd());
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // The window still opens, with whatever the start-up had set.
        plat::App().ShowException(e);
    }
}

TFSetup::~TFSetup() = default;

TFSetup::State TFSetup::CurrentState() const {
    if (sbClose.Visible()) return State::Completed;
    return pAdvanced.Visible() ? State::Advanced : State::Initial;
}

void TFSetup::FormCreate() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string programFolder = AddTrailingSlash(plat::ExtractFolder(path));
    installer_ = std::make_unique<TInstaller>(programFolder + "pac\\", kDefaultInstallPath);
    installer_->ProgramGroup = AddTrailingSlash(GetStartMenuFolder(false)) + "Orvanne\\Tempovar\\";
    installer_->DesktopPath.clear();
    eInstallPath.SetFieldText(installer_->InstallPath);
    eProgramGroup.SetFieldText(installer_->ProgramGroup);

    CommandLineTarget target;
    target.installer = installer_.get();
    target.installPathChanged = [this] { eInstallPath.SetFieldText(installer_->InstallPath); };
    target.writeLine = plat::WriteStdOutLine;
    target.requestTerminate = [] { plat::App().Terminate(); };
    ApplyCommandLine(args_, target);
}

void TFSetup::sbCancelClick() { Close(); }

void TFSetup::sbCloseClick() { Close(); }

void TFSetup::sbAdvancedClick() {
    sbAdvanced.SetVisible(false);
    pAdvanced.SetVisible(true);
}

void TFSetup::sbRunAndCloseClick() {
    const std::string& folder = installer_->InstallPath;
    plat::OpenProgram(hwnd(), folder + "tempovar.exe", folder);
    Close();
}

void TFSetup::AddLog(const std::string& message) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    batcher_.Add(plat::FormatLogTime(now, timeSeparator_) + ":  " + message);
    if (batcher_.FlushDue()) FlushLog();
}

void TFSetup::FlushLog() {
    if (!batcher_.HasPending()) return;
    const double started = batcher_.Now();
    mLog.Append(batcher_.TakePending());
    // Repaint now, without taking input: the user sees the progress.
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    batcher_.FlushDone(started);
}

void TFSetup::Shortcut(const std::string& folder, const char* link, const char* target, const char* name) {
    installer_->CreateShortcut(folder, "", link, target, Quoted(name));
}

bool TFSetup::InstallApplication() {
    TInstaller& in = *installer_;
    for (const char* f : {"tempovar.exe", "tvsync.exe", "tvtimer.exe", "tvlib.dll"}) in.InstallFile(f);
    if (cbDoProgramGroup.Checked()) {
        Shortcut(in.ProgramGroup, "Tempovar.lnk", "tempovar.exe", "Tempovar");
        Shortcut(in.ProgramGroup, "Lap Timer.lnk", "tvtimer.exe", "Lap Timer");
    }
    if (cbDoDesktop.Checked()) Shortcut(in.DesktopPath, "Tempovar.lnk", "tempovar.exe", "Tempovar");
    if (cbStartWithWindows.Checked())
        Shortcut(AddTrailingSlash(GetStartupFolder(false)), "Tempovar.lnk", "tempovar.exe", "Tempovar");
    return true;
}

bool TFSetup::InstallTools() {
    TInstaller& in = *installer_;
    for (const char* f : {"tvshift.exe", "TVPlaces.exe", "tvserver.exe"}) in.InstallFile(f);
    if (cbDoProgramGroup.Checked()) {
        Shortcut(in.ProgramGroup, "Shift Editor.lnk", "tvshift.exe", "Seasonal Clock Shift Editor");
        Shortcut(in.ProgramGroup, "Places Editor.lnk", "TVPlaces.exe", "The Tempovar Places Editor");
        Shortcut(in.ProgramGroup, "Clock Server.lnk", "tvserver.exe", "Tempomar Server");
    }
    return true;
}

bool TFSetup::RunUpgrades() {
    UpgradeFrom55(*installer_);
    return true;
}

bool TFSetup::InstallData() {
    TInstaller& in = *installer_;
    in.InstallFolder("map\\", true);
    in.InstallFolder("sounds\\", true);
    in.InstallFolder("loc-data\\", true);
    in.InstallFolder("user-data\\", true);
    in.InstallFolder("data\\", false);
    in.InstallFile("Readme.txt");
    in.InstallFileKeep("tempovar.conf");
    in.InstallFile("License.txt");
    in.InstallFile("UserGuide.pdf");
    if (cbDoProgramGroup.Checked())
        Shortcut(in.ProgramGroup, "Tempovar User Guide.lnk", "UserGuide.pdf", "Tempovar User Guide");
    return true;
}

void TFSetup::sbGoClick() {
    mLog.Clear();
    batcher_.Reset();
    try {
        RunInstall();
    } catch (...) {
        FlushLog();
        throw;
    }
    FlushLog();
    // Input that arrived while the run held the window is dropped, not
    // applied to the changed window.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
    while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
}

void TFSetup::RunInstall() {
    TInstaller& in = *installer_;
    in.OnLog = [this](const std::string& m) { AddLog(m); };
    // Each run writes a script of its own lines only, even after a run that
    // stopped at the install folder.
    in.UninstallLines.clear();
    SYSTEMTIME today;
    GetLocalTime(&today);
    in.AddUninstallLine("REM Tempovar Uninstaller");
    in.AddUninstallLine("REM Created by Tempovar setup during install on " + plat::FormatIsoDate(today));
    in.AddUninstallLine("TITLE Removing Tempovar");
    in.AddUninstallLine("CLS");
    AddLog("Starting Install");

    in.InstallPath = AddTrailingSlash(eInstallPath.FieldText());
    if (!in.CheckInstallPath()) return;

    if (cbDoProgramGroup.Checked()) {
        const std::string group = eProgramGroup.FieldText();
        plat::CreateFolderChain(group);
        in.ProgramGroup = AddTrailingSlash(group);
        AddLog("Program Group: " + in.ProgramGroup);
    } else {
        in.ProgramGroup.clear();
    }
    in.DesktopPath = AddTrailingSlash(GetDesktopFolder(false));
    AddLog("Desktop:       " + in.DesktopPath);

    AddLog(kSeparator);
    AddLog("Installing Application:");
    InstallApplication();
    AddLog(kSeparator);
    AddLog("Installing Tools:");
    InstallTools();
    AddLog(kSeparator);
    AddLog("Upgrades:");
    RunUpgrades();
    AddLog(kSeparator);
    AddLog("Installing Data:");
    InstallData();
    AddLog(kSeparator);
    AddLog("Creating Un-Installer");
    in.AddUninstallDel(in.InstallPath + "install.log");
    in.WriteUninstaller();
    AddLog(kSeparator);
    AddLog("Finished Install");

    FlushLog();
    const std::string logFile = in.InstallPath + "install.log";
    plat::SaveLinesToFile(mLog.Lines(), logFile);
    ShowCompleted("Install Complete\rYou may review a log of this install later in:\r" + logFile);
}

void TFSetup::ShowCompleted(const std::string& message) {
    for (plat::Control* c : std::initializer_list<plat::Control*>{&sbCancel, &sbGo, &cbStartWithWindows, &cbDoDesktop,
                                                                  &pAdvanced, &sbAdvanced})
        c->SetVisible(false);
    sbClose.SetVisible(true);
    sbRunAndClose.SetVisible(true);
    lIntro.SetCaption(message);
}
