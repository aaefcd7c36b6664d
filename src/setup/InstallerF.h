#pragma once
#include <memory>
#include <string>
#include <vector>

#include "../engine/Installer.h"
#include "../ui/Controls.h"
#include "../ui/FolderField.h"
#include "../ui/Taskbar.h"
#include "CommandLine.h"
#include "InstallRun.h"
#include "LogBatcher.h"
#include "RunLogView.h"
#include "LogFillPace.h"

// The setup window: welcome text, the everyday choices, the advanced folder
// settings, the log, and the install run behind Go.
class TFSetup : public plat::Form {
public:
    enum class State { Initial, Advanced, Completed };

    // Creates the window and runs the start-up with the program's arguments
    // (args[0] is the program itself).
    // From the command line as read once (the program's start-up), or as
    // arguments (the tests').
    explicit TFSetup(const CommandLineOptions& options);
    explicit TFSetup(const std::vector<std::string>& args) : TFSetup(ReadOptions(args)) {}
    ~TFSetup() override;

    TInstaller& Installer() { return *installer_; }
    State CurrentState() const;
    // What the process ends with: the exit code of the last run; 1602 when
    // there was none (the user closed the window), 0 after the usage text.
    int ExitCode() const { return exitCode_; }

    // Event handlers.
    void FormCreate();
    void sbGoClick();
    void sbCancelClick();
    void sbAdvancedClick();
    void sbCloseClick();
    void sbRunAndCloseClick();

    // Asks whether to cancel the run under way; replaceable so tests can
    // answer. True: cancel.
    std::function<bool()> confirmCancel;
    // Asks whether to replace files of a folder that is no Tempovar install;
    // replaceable so tests can answer. Unset: the box asks.
    std::function<bool(const std::string& folder, const std::string& names)> confirmReplace;
    // Asks whether to install this older version over a newer one (given in
    // a sentence); replaceable so tests can answer. Unset: the box asks.
    std::function<bool(const std::string& installed)> confirmDowngrade;
    // Shows a run's progress on the taskbar button; replaceable so tests
    // can see what it is given.
    std::function<void(plat::TaskbarProgress::State, int permille)> showTaskbarProgress;

    // One timestamped line of the log view.
    void AddLog(const std::string& message);
    // Hands the collected lines to the view and lets the window repaint.
    void FlushLog();
    const LogBatcher& Batcher() const { return batcher_; }
    // Whether the view holds every line of the last run; a long log is
    // completed in parts after the run, while the window is idle.
    bool LogViewComplete() const { return viewFill_.empty(); }
    // Completes it at once.
    void CompleteLogView();

    // Stages of the install plan.
    bool InstallApplication();
    bool InstallTools();
    bool RunUpgrades();
    bool InstallData();

    // Controls, named as the rest of the program knows them.
    plat::Panel pControlArea;
    plat::Panel pTitle;
    plat::Image Image1;
    plat::Label lIntro;
    plat::SpeedButton sbRunAndClose;
    plat::SpeedButton sbClose;
    plat::CheckBox cbStartWithWindows;
    plat::CheckBox cbDoDesktop;
    plat::SpeedButton sbGo;
    plat::SpeedButton sbCancel;
    plat::SpeedButton sbAdvanced;
    // During a run, in place of the two boxes above Go: how far it is.
    plat::ProgressBar pbRun;
    plat::Label lStatus;
    plat::Panel pAdvanced;
    plat::Panel Panel2;
    plat::Label Label1;
    plat::FolderField eInstallPath;
    plat::CheckBox cbDoProgramGroup;
    plat::FolderField eProgramGroup;
    plat::Panel Panel1;
    plat::Memo mLog;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    RunChoices ChoicesFromWindow();
    InstallRun NewRun();
    void ShowLine(const std::string& line);
    // During a run the window takes no input, but the ways to close it
    // (Alt+C, Cancel, Alt+F4, the close box) ask whether to cancel.
    // At most every 50 ms, unless input is known to wait.
    void WatchForCancel(bool inputWaiting = false);
    void RequestCancel();
    // Whether a run lets a window command through (WM_SYSCOMMAND).
    static bool RunAllows(WPARAM command);
    // The choices and the buttons that start something, on or off.
    void EnableChoices(bool enabled);
    void ShowWholeLog(const InstallRun& run);
    void FillLogViewPart();
    void StopLogViewFill();
    void ShowCompleted(const std::string& message);
    // The bar and the status line in place of the boxes while a run goes
    // on, and the boxes back after it.
    void BeginProgress();
    // At most every 100 ms unless forced.
    void ShowProgress(bool force = false);
    // finished: the run went through (the completed state follows);
    // failed: with errors, which the taskbar button then shows.
    void EndProgress(bool finished, bool failed);
    // After a refused run the focus goes to what the refusal is about (the
    // folder fields, shown) or to Go, once the choices take input again.
    void FocusAfterRefusal(Refusal::About about);

    CommandLineOptions options_;
    std::unique_ptr<TInstaller> installer_;
    InstallRun* activeRun_ = nullptr;
    RunLogView runView_;               // the run's last lines the view shows, and the failures above them
    size_t failuresEnd_ = 0;           // where they end in the view's text
    plat::StringList viewFill_;        // earlier lines still to go into the view
    LogFillPace fillPace_;             // how many of them the next idle turn puts in
    LogBatcher batcher_;
    std::string timeSeparator_;
    int exitCode_ = ExitCode::UserExit;
    bool cancelAsking_ = false;
    unsigned cancelQuestions_ = 0;
    DWORD lastWatch_ = 0;
    plat::TaskbarProgress taskbar_;
    DWORD lastProgress_ = 0;
    DWORD copyStart_ = 0;       // when the run's copies began; 0: not yet
    TInstaller::RunProgress::Phase shownPhase_ = TInstaller::RunProgress::Phase::Checking;
    int taskbarShown_ = -1;
    HWND focusAfterRun_ = nullptr;     // the share the taskbar shows, in thousandths
};

// The message that starts a passive run once the window shows.
constexpr UINT WM_START_PASSIVE_RUN = WM_APP + 1;
// The timer that completes the log view after a long run.
constexpr UINT_PTR kLogViewFillTimer = 1;

// The completed state's message for a finished run.
std::string CompletionMessage(const RunResult& result, const std::string& logFile);

extern const char* const kWelcomeText;
