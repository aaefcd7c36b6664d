#include "InstallerF.h"

#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../plan/Product.h"
#include "../ui/Accessible.h"
#include "../ui/Application.h"
#include "../platform/FileSystem.h"
#include "../platform/LocalTime.h"
#include "../platform/PlatformError.h"
#include "CommandLine.h"
#include "DefaultFolders.h"
#include "FrontEnds.h"
#include "ProductVersion.h"
#include "ProgressView.h"
#include "resource.h"

#include <algorithm>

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

// What the welcome text says while a run started with Go is under way.
const char* const kRunningText =
    "Installing Tempovar into %s\r\n"
    "The log below shows each step. The window may be minimised meanwhile; Cancel stops the install.";

// The welcome text of a passive run, which nobody is asked to start.
const char* const kPassiveText =
    "Welcome to the Tempovar Inatall/Migration Assistant.\r\n"
    "This install runs by itself, with the settings it was started with: there is nothing to choose or press. "
    "The window closes itself when the install is done.";

const char kLayoutFolderText[] = "C:\\Program Files\\Orvanne Works\\Tempovar";
const COLORREF kNavy = RGB(0, 0, 128);
const COLORREF kWhite = RGB(255, 255, 255);

} // namespace

TFSetup::TFSetup(const CommandLineOptions& options)
    : Form({.caption = "Tempovar Installer/Migration Assistant", .clientWidth = 611, .clientHeight = 354,
            .iconId = IDI_MAIN}),
      pControlArea({.parent = this, .align = Align::Top, .bounds = {0, 0, 611, 189}, .borderWidth = 5}),
      pTitle({.parent = &pControlArea, .align = Align::Left, .bounds = {0, 0, 204, 177}, .bevelWidth = 2,
              .lowered = true, .fitContent = true}),
      Image1({.parent = &pTitle, .align = Align::Top, .bounds = {0, 0, 200, 167}, .bitmapId = IDB_TITLE}),
      lIntro({.parent = &pControlArea, .bounds = {224, 8, 370, 104}, .text = kWelcomeText, .wordWrap = true}),
      sbRunAndClose({&pControlArea, {256, 112, 145, 22}, "&Run Tempovar and Quit", [this] { sbRunAndCloseClick(); }}),
      sbClose({&pControlArea, {432, 112, 97, 22}, "&Just Quit", [this] { sbCloseClick(); }}),
      // 16 high, not 17: clear of the box below it, also when scaled.
      cbStartWithWindows({&pControlArea, {225, 122, 296, 16}, "Start Tempovar automatically when Windows starts", true}),
      cbDoDesktop({&pControlArea, {225, 138, 256, 17}, "Create a shortcut to Tempovar on your desktop", true}),
      sbGo({&pControlArea, {276, 163, 75, 22}, "&Go", [this] { sbGoClick(); }}),
      sbCancel({&pControlArea, {364, 163, 77, 22}, "&Cancel", [this] { sbCancelClick(); }}),
      sbAdvanced({&pControlArea, {488, 163, 110, 22}, "&Advanced Options", [this] { sbAdvancedClick(); }}),
      pbRun({.parent = &pControlArea, .bounds = {225, 118, 369, 15}, .maximum = 1000}),
      lStatus({.parent = &pControlArea, .bounds = {225, 137, 369, 0}, .wordWrap = true}),
      pAdvanced({.parent = this, .align = Align::Top, .bounds = {0, 189, 611, 75}}),
      Panel2({.parent = &pAdvanced, .align = Align::Top, .bounds = {0, 0, 611, 16}, .caption = "Advanced Options",
              .color = kNavy, .textColor = kWhite, .header = true}),
      Label1({.parent = &pAdvanced, .bounds = {10, 28, 0, 0}, .text = "Tempovar Location:"}),
      eInstallPath({&pAdvanced, {112, 24, 491, 21}, kLayoutFolderText, "Tempovar Location",
                    "Browse for the Tempovar location..."}),
      // 6 px wider than first laid out, the field 6 px narrower: at 150 % in
      // the outline font the caption needs them.
      cbDoProgramGroup({&pAdvanced, {11, 51, 175, 17}, "Create/Update Program Group", true}),
      eProgramGroup({&pAdvanced, {186, 49, 417, 21}, kLayoutFolderText, "Program Group",
                     "Browse for the program group folder..."}),
      Panel1({.parent = this, .align = Align::Top, .bounds = {0, 264, 611, 16}, .caption = "Log", .color = kNavy,
              .textColor = kWhite, .header = true}),
      mLog({.parent = this, .align = Align::Client}),
      options_(options),
      timeSeparator_(plat::LocaleTimeSeparator()), taskbar_(hwnd()) {
    // What a screen reader says of the texts that have no label of their
    // own, and of the welcome or completion text: sentences, not lines run
    // together.
    plat::SetAccessibleTraits(mLog.hwnd(), {.name = [] { return std::string("Log"); }});
    plat::SetAccessibleTraits(lIntro.hwnd(),
                              {.name = [h = lIntro.hwnd()] { return plat::AsSentences(plat::WindowText(h)); }});
    cbDoDesktop.SetChecked(!options_.noDesktop);
    cbStartWithWindows.SetChecked(!options_.noStartup);
    cbDoProgramGroup.SetChecked(!options_.noGroup);
    sbRunAndClose.SetVisible(false);
    sbClose.SetVisible(false);
    pbRun.SetVisible(false);
    lStatus.SetVisible(false);
    showTaskbarProgress = [this](plat::TaskbarProgress::State state, int permille) { taskbar_.Show(state, permille); };
    pAdvanced.SetVisible(false);
    // The boxes and fields first, as the user reads them, then the buttons;
    // a hidden one is passed over.
    SetTabOrder({cbStartWithWindows.hwnd(), cbDoDesktop.hwnd(), mLog.hwnd(), eProgramGroup.EditHwnd(),
                 eProgramGroup.ButtonHwnd(), cbDoProgramGroup.hwnd(), eInstallPath.EditHwnd(),
                 eInstallPath.ButtonHwnd(), sbGo.hwnd(), sbCancel.hwnd(), sbAdvanced.hwnd(), sbRunAndClose.hwnd(),
                 sbClose.hwnd()});
    // Escape does what Cancel does, or at the end what Just Quit does.
    AddKeyHandler([this](const MSG& m) {
        if (m.message != WM_KEYDOWN || m.wParam != VK_ESCAPE) return false;
        if (sbCancel.Visible())
            sbCancel.Click();
        else if (sbClose.Visible())
            sbClose.Click();
        return true;
    });
    SetInitialFocus(cbStartWithWindows.hwnd());
    onCloseWhileBusy = [this] { RequestCancel(); };
    confirmCancel = [this] {
        return MessageBoxA(hwnd(),
                           "Cancel the installation?\r\rWhat was copied so far stays in the install folder; its "
                           "uninstall.bat removes it.",
                           plat::App().Title().c_str(),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    };
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // The window still opens, with whatever the start-up had set.
        plat::App().ShowException(e);
    }
    if (options_.mode == RunMode::Passive && installer_ && !plat::App().Terminated()) {
        // The run starts by itself once the window shows; the window takes
        // no input, and its choices and buttons look it.
        EnableChoices(false);
        sbCancel.SetEnabled(false);
        lIntro.SetCaption(kPassiveText);
        EnableWindow(hwnd(), FALSE);
        PostMessageA(hwnd(), WM_START_PASSIVE_RUN, 0, 0);
    }
}

TFSetup::~TFSetup() = default;

TFSetup::State TFSetup::CurrentState() const {
    if (sbClose.Visible()) return State::Completed;
    return pAdvanced.Visible() ? State::Advanced : State::Initial;
}

void TFSetup::FormCreate() {
    installer_ = CreateDefaultInstaller();
    const std::string defaultFolder = installer_->InstallPath;
    installer_->ProgramGroup = DefaultProgramGroup(options_.allUsers, options_.group);
    installer_->DesktopPath.clear();
    eInstallPath.SetFieldText(installer_->InstallPath);
    eProgramGroup.SetFieldText(installer_->ProgramGroup);

    CommandLineTarget target;
    target.installer = installer_.get();
    target.installPathChanged = [this] { eInstallPath.SetFieldText(installer_->InstallPath); };
    target.writeLine = plat::WriteStdOutLine;
    target.requestTerminate = [this] {
        exitCode_ = ExitCode::Success; // the usage text was asked for and given
        plat::App().Terminate();
    };
    ApplyCommandLine(options_, target);
    // A standard user's install goes to his own programs folder: said before
    // he presses Go, where the run's log will show.
    if (installer_->InstallPath == defaultFolder && IsUsersOwnFolder(defaultFolder))
        mLog.SetText("Program Files can only be changed by an administrator: Tempovar will be installed for you "
                     "alone, into " + defaultFolder);
}

LRESULT TFSetup::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_START_PASSIVE_RUN) {
        // Whatever the outcome, the window closes itself; an error reaches
        // standard error through the error box of an unattended run.
        try {
            sbGoClick();
        } catch (...) {
            Close();
            throw;
        }
        Close();
        return 0;
    }
    if (msg == WM_TIMER && wp == kLogViewFillTimer) {
        // Not while the user drags a scroll box or a selection: the text
        // would move under the mouse. The next turn tries again.
        if (!GetCapture()) FillLogViewPart();
        return 0;
    }
    return Form::HandleMessage(msg, wp, lp);
}

void TFSetup::sbCancelClick() { Close(); }

void TFSetup::sbCloseClick() { Close(); }

void TFSetup::sbAdvancedClick() {
    sbAdvanced.SetVisible(false);
    pAdvanced.SetVisible(true);
    // Where the user goes on: the panel that opened, not back to the top.
    ::SetFocus(eInstallPath.EditHwnd());
}

void TFSetup::sbRunAndCloseClick() {
    const std::string& folder = installer_->InstallPath;
    plat::OpenProgram(hwnd(), folder + kMainProgram, folder);
    Close();
}

void TFSetup::AddLog(const std::string& message) {
    if (activeRun_) {
        activeRun_->AddLog(message);
        return;
    }
    ShowLine(LogLine(message, timeSeparator_));
}

void TFSetup::ShowLine(const std::string& line) {
    batcher_.Add(line);
    if (batcher_.FlushDue()) FlushLog();
    ShowProgress();
    AnswerSentMessages();
    WatchForCancel();
}

void TFSetup::BeginProgress() {
    lastProgress_ = 0;
    copyStart_ = 0;
    shownPhase_ = TInstaller::RunProgress::Phase::Checking;
    taskbarShown_ = -1;
    pbRun.SetPosition(0);
    cbStartWithWindows.SetVisible(false);
    cbDoDesktop.SetVisible(false);
    pbRun.SetVisible(true);
    lStatus.SetVisible(true);
    ShowProgress(true);
}

void TFSetup::ShowProgress(bool force) {
    if (!activeRun_) return;
    const DWORD now = GetTickCount();
    const TInstaller::RunProgress& p = installer_->Progress;
    // A new phase shows at once.
    if (!force && now - lastProgress_ < 100 && p.phase == shownPhase_) return;
    lastProgress_ = now;
    shownPhase_ = p.phase;
    if (p.phase == TInstaller::RunProgress::Phase::Copying && !copyStart_) copyStart_ = now | 1;
    const ProgressView v = ViewOfProgress(p, copyStart_ ? (now - copyStart_) / 1000.0 : 0);
    pbRun.SetPosition(v.permille);
    if (v.status != lStatus.Text()) lStatus.SetCaption(v.status);
    // Painted now: during a run the window paints only what it is told to.
    UpdateWindow(pbRun.hwnd());
    UpdateWindow(lStatus.hwnd());
    // The taskbar is told of a change of a tenth of a per cent or more only.
    const int shown = v.known ? v.permille : -2;
    if (shown != taskbarShown_ && showTaskbarProgress) {
        taskbarShown_ = shown;
        showTaskbarProgress(v.known ? plat::TaskbarProgress::State::Normal
                                    : plat::TaskbarProgress::State::Indeterminate,
                            v.permille);
    }
    if (force) RedrawWindow(pControlArea.hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TFSetup::EndProgress(bool finished, bool failed) {
    if (!pbRun.Visible()) return;
    pbRun.SetVisible(false);
    lStatus.SetVisible(false);
    // The boxes come back where the window is still to be used; the
    // completed state shows neither.
    if (!finished) {
        cbStartWithWindows.SetVisible(true);
        cbDoDesktop.SetVisible(true);
    }
    if (showTaskbarProgress)
        showTaskbarProgress(failed ? plat::TaskbarProgress::State::Error : plat::TaskbarProgress::State::None, 1000);
}

namespace {

// The log's scroll for a key that moves through a text, or -1.
int LogScrollOfKey(WPARAM key) {
    switch (key) {
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_UP: return SB_LINEUP;
    case VK_DOWN: return SB_LINEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return -1;
    }
}

} // namespace

void TFSetup::WatchForCancel(bool inputWaiting) {
    if (!activeRun_) return;
    const DWORD now = GetTickCount();
    if (now - lastWatch_ < 50 && !inputWaiting) return;
    lastWatch_ = now;
    MSG m;
    // What is queued now, not what handling it queues; one question a turn.
    const unsigned asked = cancelQuestions_;
    for (int n = 0; n < 200 && cancelQuestions_ == asked && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        const bool key = m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
        const bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
        const bool frameMouse = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCXBUTTONDBLCLK;
        if (key) {
            // Input is dropped; only the close keys (and Escape) ask,
            // Alt+Space opens the window's menu (move, minimise, close), and
            // the keys that move through a text scroll the log back.
            if ((m.message == WM_SYSKEYDOWN && (m.wParam == 'C' || m.wParam == VK_F4)) ||
                (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE))
                RequestCancel();
            else if (const int scroll = LogScrollOfKey(m.wParam); m.message == WM_KEYDOWN && scroll >= 0)
                SendMessageA(mLog.hwnd(), WM_VSCROLL, MAKEWPARAM(scroll, 0), 0);
            else if (m.message == WM_SYSKEYDOWN && m.wParam == VK_SPACE)
                TranslateMessage(&m); // its WM_SYSCHAR follows
            else if (m.message == WM_SYSCHAR && m.wParam == ' ')
                DispatchMessageA(&m); // the menu; what is chosen in it is posted, and filtered below
        } else if (mouse) {
            if (m.message == WM_LBUTTONUP && m.hwnd == sbCancel.hwnd()) RequestCancel();
            // The wheel over the log scrolls it back, wherever the focus is.
            if (m.message == WM_MOUSEWHEEL) {
                const POINT at{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
                RECT log{};
                GetWindowRect(mLog.hwnd(), &log);
                if (PtInRect(&log, at)) SendMessageA(mLog.hwnd(), WM_MOUSEWHEEL, m.wParam, m.lParam);
            }
        } else if (frameMouse) {
            // The close box tracks the click itself, then sends WM_CLOSE;
            // the caption moves the window (the copies go on meanwhile);
            // the log's scroll bar scrolls it back.
            if (m.message == WM_NCLBUTTONDOWN && (m.wParam == HTCLOSE || m.wParam == HTCAPTION ||
                                                  (m.wParam == HTVSCROLL && m.hwnd == mLog.hwnd())))
                DispatchMessageA(&m);
        } else if (m.message == WM_SYSCOMMAND && !RunAllows(m.wParam & 0xFFF0)) {
            // No sizing or menus while the run holds the window.
        } else {
            DispatchMessageA(&m);
        }
        if (!activeRun_ || installer_->CancelRequested) break;
    }
}

bool TFSetup::RunAllows(WPARAM command) {
    // Moved, minimised and restored as ever; closing asks to cancel.
    return command == SC_CLOSE || command == SC_MOVE || command == SC_MINIMIZE || command == SC_RESTORE;
}

void TFSetup::EnableChoices(bool enabled) {
    const std::initializer_list<plat::Control*> choices{&sbGo,           &sbAdvanced,      &cbStartWithWindows,
                                                       &cbDoDesktop,    &cbDoProgramGroup, &eInstallPath,
                                                       &eProgramGroup};
    // The focus leaves a control that is about to take no input: to
    // Cancel, which still acts, and the keys a reader or user presses reach it.
    if (!enabled)
        for (plat::Control* c : choices)
            if (c->HasFocus()) sbCancel.SetFocus();
    for (plat::Control* c : choices) c->SetEnabled(enabled);
}

void TFSetup::RequestCancel() {
    // Once nothing can be stopped the question is not offered: a Yes could
    // not be honoured.
    if (!activeRun_ || cancelAsking_ || installer_->CancelRequested || !installer_->Cancellable) return;
    // A passive run asks nobody: a question there would hold the run (and
    // the deployment waiting for it) until somebody came. Closing it cancels
    // at once.
    if (options_.mode == RunMode::Passive) {
        installer_->CancelRequested = true;
        return;
    }
    cancelAsking_ = true;
    ++cancelQuestions_;
    // The copies wait for the answer: a Yes then stops the run at once,
    // with no more copied than the files in hand.
    installer_->CopiesPaused = true;
    bool yes = false;
    try {
        yes = confirmCancel && confirmCancel();
    } catch (...) {
        installer_->CopiesPaused = false;
        cancelAsking_ = false;
        throw;
    }
    cancelAsking_ = false;
    if (yes) installer_->CancelRequested = true;
    installer_->CopiesPaused = false;
}

namespace {

// Lines of text cost the view the more the longer its whole text grows, and
// a long log costs seconds to take in at all. During a run the view holds
// the lines it has room for: replacing so short a text costs the same
// however long the run. The earlier lines go in at the end of the run, at
// once for a usual log, and for a long one in parts while the window is
// idle, so that the run's end is not held up and the window keeps answering.
constexpr size_t kFillAtOnce = 400;   // earlier lines the run's end puts in itself

std::string JoinLines(plat::StringList::const_iterator from, plat::StringList::const_iterator to) {
    std::string text;
    for (auto it = from; it != to; ++it) {
        text += *it;
        text += "\r\n";
    }
    return text;
}

} // namespace

void TFSetup::FlushLog() {
    if (!batcher_.HasPending()) return;
    const double started = batcher_.Now();
    const std::string pending = batcher_.TakePending();
    const plat::StringList* lines = activeRun_ ? &activeRun_->Lines() : nullptr;
    // Whole lines: one more than the view has room for fills it however they wrap.
    const size_t room = static_cast<size_t>(mLog.VisibleLines()) + 1;
    if (lines && lines->size() > room) {
        // The failures that left the last lines go below those kept above
        // them; the last lines are replaced whole.
        const RunLogView::Update u = runView_.Next(*lines, room);
        if (!u.failures.empty()) failuresEnd_ = mLog.InsertAt(failuresEnd_, u.failures);
        mLog.ReplaceFrom(failuresEnd_, JoinLines(lines->begin() + static_cast<std::ptrdiff_t>(u.tailFrom), lines->end()));
    } else {
        mLog.Append(pending);
    }
    // Repaint now, without taking input: the user sees the progress.
    RedrawWindow(activeRun_ ? mLog.hwnd() : hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    batcher_.FlushDone(started);
}

void TFSetup::ShowWholeLog(const InstallRun& run) {
    FlushLog();
    const double started = batcher_.Now();
    const auto& lines = run.Lines();
    const size_t earlier = std::min(runView_.TailFrom(), lines.size());
    // The failures kept above the last lines go: the earlier lines hold them.
    if (failuresEnd_) mLog.ReplaceAll(JoinLines(lines.begin() + earlier, lines.end()));
    failuresEnd_ = 0;
    runView_.Reset();
    if (earlier == 0) return; // the view holds every line
    if (earlier <= kFillAtOnce) {
        mLog.ReplaceAll(JoinLines(lines.begin(), lines.end()));
    } else {
        viewFill_.assign(lines.begin(), lines.begin() + earlier);
        fillPace_.Reset();
        // A timer's turn comes only when no input or painting waits.
        SetTimer(hwnd(), kLogViewFillTimer, USER_TIMER_MINIMUM, nullptr);
    }
    batcher_.AddViewTime(started);
}

void TFSetup::FillLogViewPart() {
    if (viewFill_.empty()) return;
    // From the end backwards: the lines next to those the user sees first.
    const size_t part = fillPace_.Next();
    const size_t from = viewFill_.size() > part ? viewFill_.size() - part : 0;
    const std::string text = JoinLines(viewFill_.begin() + from, viewFill_.end());
    const double started = batcher_.Now();
    mLog.Prepend(text);
    fillPace_.Took(viewFill_.size() - from, batcher_.Now() - started);
    viewFill_.resize(from);
    if (viewFill_.empty()) StopLogViewFill();
}

void TFSetup::CompleteLogView() {
    while (!viewFill_.empty()) FillLogViewPart();
}

void TFSetup::StopLogViewFill() {
    KillTimer(hwnd(), kLogViewFillTimer);
    viewFill_.clear();
    viewFill_.shrink_to_fit();
}

RunChoices TFSetup::ChoicesFromWindow() {
    RunChoices c = ChoicesFrom(options_, *installer_);
    // A field that cannot be read as written is the one the box is about:
    // the focus goes there (shown) before the box opens, and comes back to it.
    auto read = [this](plat::FolderField& field, Refusal::About about) {
        try {
            return field.FieldText();
        } catch (const std::exception&) {
            FocusAfterRefusal(about);
            ::SetFocus(field.EditHwnd());
            focusAfterRun_ = nullptr;
            throw;
        }
    };
    c.installFolder = read(eInstallPath, Refusal::About::InstallFolder);
    c.groupFolder = read(eProgramGroup, Refusal::About::GroupFolder);
    c.doProgramGroup = cbDoProgramGroup.Checked();
    c.doDesktop = cbDoDesktop.Checked();
    c.startWithWindows = cbStartWithWindows.Checked();
    return c;
}

InstallRun TFSetup::NewRun() {
    return InstallRun(*installer_, ChoicesFromWindow(), [this](const std::string& line) { ShowLine(line); });
}

bool TFSetup::InstallApplication() { return NewRun().InstallApplication(); }

bool TFSetup::InstallTools() { return NewRun().InstallTools(); }

bool TFSetup::RunUpgrades() { return NewRun().RunUpgrades(); }

bool TFSetup::InstallData() { return NewRun().InstallData(); }

std::string CompletionMessage(const RunResult& result, const std::string& logFile) {
    const std::string review = "You may review a log of this install later in:\r" + logFile;
    auto count = [](size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string what;
    if (result.failedCopies) what += count(result.failedCopies, "file", "files") + " could not be copied.\r";
    if (result.missingFolders)
        what += count(result.missingFolders, "payload folder was", "payload folders were") + " not found.\r";
    if (result.failedShortcuts)
        what += count(result.failedShortcuts, "shortcut", "shortcuts") + " could not be made.\r";
    if (result.leftOut)
        what += "The uninstaller will not remove " + count(result.leftOut, "path", "paths") + " (named in the log).\r";
    if (result.entryFailed) what += "The Apps & features entry could not be written.\r";
    if (what.empty()) return "Install Complete\r" + review;
    return "Install finished with errors\r" + what + review;
}

namespace {

// What a window user does about a refusal; empty where its text says it.
const char* NextStep(Refusal::About about, int exitCode) {
    switch (about) {
    case Refusal::About::InstallFolder:
        return "Choose another Tempovar Location under Advanced Options.";
    case Refusal::About::GroupFolder:
        return "Choose another Program Group under Advanced Options, or clear Create/Update Program Group.";
    case Refusal::About::Run:
        break;
    }
    if (exitCode == ExitCode::FileInUse)
        return "Close that program, then press Go again. Started with --close-applications, setup asks the programs "
               "that run from the install folder to close, and starts them again afterwards.";
    if (exitCode == ExitCode::NoPayload)
        return "Put setup.exe beside the installation files, or start it with --sourcepath and the folder that holds "
               "them.";
    return "";
}

} // namespace

void TFSetup::sbGoClick() {
    StopLogViewFill();
    mLog.Clear();
    batcher_.Reset();
    runView_.Reset();
    failuresEnd_ = 0;
    InstallRun run = NewRun();
    run.onInstallFolderResolved = [this](const std::string& folder) { eInstallPath.SetFieldText(folder); };
    run.onGroupFolderResolved = [this](const std::string& folder) { eProgramGroup.SetFieldText(folder); };
    // Unattended nobody can be asked: the run refuses.
    if (confirmReplace || options_.mode == RunMode::Window) run.confirmReplace = [this](const std::string& folder,
                                                                                        const std::string& names) {
        if (confirmReplace) return confirmReplace(folder, names);
        const std::string text = folder + " is not a Tempovar installation, but holds files this install would "
                                          "replace, and its uninstaller remove: " + names + ".\r\rReplace them?";
        return MessageBoxA(hwnd(), text.c_str(), plat::App().Title().c_str(),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
    };
    if (confirmDowngrade || options_.mode == RunMode::Window)
        run.confirmDowngrade = [this](const std::string& installed) {
            if (confirmDowngrade) return confirmDowngrade(installed);
            const std::string text = installed + ".\r\rInstall Tempovar " + kProductVersion + " anyway?";
            return MessageBoxA(hwnd(), text.c_str(), plat::App().Title().c_str(),
                               MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
        };
    installer_->CancelRequested = false;
    installer_->CopiesPaused = false;
    installer_->OnWait = [this] {
        if (batcher_.FlushDue()) FlushLog();
        ShowProgress();
        AnswerSentMessages();
        // Input waiting is taken now, not at the next turn: a press on the
        // caption, its moves and its release can all fall between two turns,
        // and the window would then move only once the drag is over.
        WatchForCancel(HIWORD(GetQueueStatus(QS_INPUT)) != 0);
    };
    // The window answers what is sent to it but takes no input while it
    // runs, and shows so: only Cancel (and the close keys) act.
    struct Busy {
        TFSetup& f;
        explicit Busy(TFSetup& form) : f(form) {
            f.SetBusy(true);
            f.EnableChoices(false);
        }
        ~Busy() {
            f.EndProgress(false, false); // when the run raised
            f.activeRun_ = nullptr;
            f.installer_->OnWait = nullptr;
            f.SetBusy(false);
            if (f.options_.mode == RunMode::Window) f.EnableChoices(true);
            if (f.focusAfterRun_ && IsWindowVisible(f.focusAfterRun_) && IsWindowEnabled(f.focusAfterRun_)) {
                ::SetFocus(f.focusAfterRun_);
                // A field's text selected, to be typed over.
                if (f.focusAfterRun_ != f.sbGo.hwnd()) SendMessageW(f.focusAfterRun_, EM_SETSEL, 0, -1);
            }
            f.focusAfterRun_ = nullptr;
        }
    } busy(*this);
    activeRun_ = &run;
    BeginProgress();
    // Go is greyed now: the text says what happens instead of asking for it.
    const bool window = options_.mode == RunMode::Window;
    if (window) lIntro.SetCaption(plat::Format(kRunningText, installer_->InstallPath.c_str()));
    RunResult result;
    try {
        result = run.Run();
        EndProgress(result.finished, result.finished && result.exitCode != ExitCode::Success);
        if (window) lIntro.SetCaption(kWelcomeText);
    } catch (const std::exception& e) {
        if (window) lIntro.SetCaption(kWelcomeText);
        // An empty group field is found by the run's own attempt at it.
        if (window && cbDoProgramGroup.Checked() && GetWindowTextLengthW(eProgramGroup.EditHwnd()) == 0)
            FocusAfterRefusal(Refusal::About::GroupFolder);
        exitCode_ = ExitCode::Failure;
        // Unattended, nobody reads the box: the log keeps the reason.
        if (options_.mode != RunMode::Window) run.AddLog(e.what());
        ShowWholeLog(run);
        KeepRequestedLog(options_, run.Lines(), exitCode_, timeSeparator_); // the run's own error is the one to show
        throw;
    }
    exitCode_ = result.exitCode;
    ShowWholeLog(run);
    // Unattended, every code but 0 comes with its reason on standard error,
    // and so does what went wrong without failing the run; a refusal is
    // told by its box, which goes there too.
    if (!window) ReportUnattended(result, run.Lines(), true);
    const bool logSaved = KeepRequestedLog(options_, run.Lines(), exitCode_, timeSeparator_);
    if (result.finished)
        ShowCompleted(CompletionMessage(result, installer_->InstallPath + kLogName) +
                      (logSaved ? "" : "\rThe log could not be saved to " + options_.logFile));
    else if (!result.refusal.empty() || (window && !result.refused.empty() && exitCode_ != ExitCode::UserExit)) {
        // In the window every refusal of what the user chose is told, with
        // what to do about it; his own No to a question is not.
        std::string text = result.refusal.empty() ? result.refused : result.refusal;
        if (const std::string next = window ? NextStep(result.refusedAbout, exitCode_) : ""; !next.empty())
            text = plat::ErrorBoxText(text) + "\r\r" + next;
        plat::App().ShowException(plat::PlatformError(text));
    }
    else if (result.cancelled)
        Close(); // what the user asked for with Cancel or the close box
    if (window && !result.finished && !result.refused.empty()) FocusAfterRefusal(result.refusedAbout);
    // Input that arrived while the run held the window is dropped, not
    // applied to the changed window.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
    while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
}

void TFSetup::ShowCompleted(const std::string& message) {
    lIntro.SetCaption(message);
    // A long message (errors, a deep install folder) would reach the
    // buttons: they move down below it, at most to where Go was.
    const int below = std::clamp(lIntro.Layout().y + lIntro.Layout().h + 4, sbClose.Layout().y, sbGo.Layout().y);
    for (plat::Control* b : std::initializer_list<plat::Control*>{&sbRunAndClose, &sbClose}) {
        b->MoveTo(b->Layout().x, below);
        b->SetVisible(true);
    }
    // The focus goes where the user goes on, before the control that had
    // it is hidden (which would pass it along the tab order, to the log),
    // and comes back there when a minimised window is restored.
    sbRunAndClose.SetFocus();
    SetInitialFocus(sbRunAndClose.hwnd());
    for (plat::Control* c : std::initializer_list<plat::Control*>{&sbCancel, &sbGo, &cbStartWithWindows, &cbDoDesktop,
                                                                  &pAdvanced, &sbAdvanced})
        c->SetVisible(false);
    // The log is the user's record of the run now: read, not typed into.
    mLog.SetReadOnly(true);
}

void TFSetup::FocusAfterRefusal(Refusal::About about) {
    HWND field = about == Refusal::About::InstallFolder ? eInstallPath.EditHwnd()
                 : about == Refusal::About::GroupFolder ? eProgramGroup.EditHwnd()
                                                        : sbGo.hwnd();
    if (about != Refusal::About::Run && !pAdvanced.Visible()) {
        sbAdvanced.SetVisible(false);
        pAdvanced.SetVisible(true);
    }
    focusAfterRun_ = field;
}
