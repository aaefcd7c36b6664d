#include "SetupMain.h"

#include <windows.h>

#include "../platform/Application.h"
#include "../platform/LocalTime.h"
#include "../platform/PlatformError.h"
#include "CommandLine.h"
#include "DefaultFolders.h"
#include "InstallRun.h"
#include "InstallerF.h"
#include "RequestedLog.h"

#include <memory>

namespace {

// --silent: the start-up and the run of Go, with no window at all.
int RunSilent(const std::vector<std::string>& args, const CommandLineOptions& options) {
    std::unique_ptr<TInstaller> installer = CreateDefaultInstaller();
    bool helpShown = false;
    try {
        installer->ProgramGroup = DefaultProgramGroup(options.allUsers, options.group);
        CommandLineTarget target;
        target.installer = installer.get();
        target.writeLine = plat::WriteStdOutLine;
        target.requestTerminate = [&] { helpShown = true; };
        ApplyCommandLine(args, target);
    } catch (const std::exception& e) {
        plat::WriteStdErrLine(e.what());
        return ExitCode::Failure;
    }
    if (helpShown) return ExitCode::Success;

    RunChoices choices;
    choices.installFolder = installer->InstallPath;
    choices.groupFolder = installer->ProgramGroup;
    choices.doProgramGroup = !options.noGroup;
    choices.doDesktop = !options.noDesktop;
    choices.startWithWindows = !options.noStartup;
    choices.allUsers = options.allUsers;
    choices.registerEntry = options.registerEntry;
    choices.logFile = options.logFile;
    choices.closePrograms = options.closeApplications;
    choices.allowDowngrade = options.allowDowngrade;
    choices.requireManifest = options.requireManifest;
    choices.notes = options.notes;
    InstallRun run(*installer, choices, plat::TryWriteStdOutLine);
    RunResult result;
    std::string why;
    try {
        result = run.Run();
        why = FailureReason(result, run.Lines());
    } catch (const std::exception& e) {
        run.AddLog(e.what());
        why = e.what();
        result.exitCode = ExitCode::Failure;
    }
    // Every code but 0 comes with its reason, for agents that keep it; so
    // does what went wrong without failing the run.
    if (!result.notice.empty()) plat::WriteStdErrLine(result.notice);
    if (!why.empty()) plat::WriteStdErrLine(why);
    // Not where the log cannot go, or would replace a file of the install.
    if (!options.logFile.empty() && result.exitCode != ExitCode::LogFailure &&
        result.exitCode != ExitCode::BadCommandLine) {
        try {
            AppendRunToLog(options.logFile, run.Lines(), GetCommandLineA(), result.exitCode,
                           plat::LocaleTimeSeparator());
        } catch (const std::exception& e) {
            plat::WriteStdErrLine(e.what());
            if (result.exitCode == ExitCode::Success) result.exitCode = ExitCode::LogFailure;
        }
    }
    return result.exitCode;
}

} // namespace

int RunSetup(plat::Application& app, const std::vector<std::string>& args) {
    const CommandLineOptions options = ReadOptions(args);
    if (options.mode != RunMode::Window) {
        // Unattended: nobody is there to close a box.
        app.errorBox = [](const std::string& text, const std::string&) { plat::WriteStdErrLine(text); };
        if (!options.faults.empty()) {
            for (const auto& f : options.faults) plat::WriteStdErrLine(app.Title() + ": " + f);
            return ExitCode::BadCommandLine;
        }
    }
    if (options.mode == RunMode::Silent) return RunSilent(args, options);

    std::unique_ptr<TFSetup> form;
    try {
        form = std::make_unique<TFSetup>(args);
    } catch (const std::exception& e) {
        app.ShowException(e);
        return ExitCode::Failure;
    }
    app.Run(*form);
    return form->ExitCode();
}
