#include "SetupMain.h"

#include <windows.h>

#include "../ui/Application.h"
#include "../platform/LocalTime.h"
#include "../platform/PlatformError.h"
#include "CommandLine.h"
#include "DefaultFolders.h"
#include "FrontEnds.h"
#include "InstallRun.h"
#include "InstallerF.h"

#include <memory>

namespace {

// --silent: the start-up and the run of Go, with no window at all.
int RunSilent(const CommandLineOptions& options) {
    std::unique_ptr<TInstaller> installer = CreateDefaultInstaller();
    bool helpShown = false;
    try {
        installer->ProgramGroup = DefaultProgramGroup(options.allUsers, options.group);
        CommandLineTarget target;
        target.installer = installer.get();
        target.writeLine = plat::WriteStdOutLine;
        target.requestTerminate = [&] { helpShown = true; };
        ApplyCommandLine(options, target);
    } catch (const std::exception& e) {
        plat::WriteStdErrLine(e.what());
        return ExitCode::Failure;
    }
    if (helpShown) return ExitCode::Success;

    InstallRun run(*installer, ChoicesFrom(options, *installer), plat::TryWriteStdOutLine);
    RunResult result;
    try {
        result = run.Run();
    } catch (const std::exception& e) {
        run.AddLog(e.what());
        result.exitCode = ExitCode::Failure;
        result.refusal = e.what();
    }
    // Every code but 0 comes with its reason, for agents that keep it; so
    // does what went wrong without failing the run.
    ReportUnattended(result, run.Lines(), false);
    int exitCode = result.exitCode;
    KeepRequestedLog(options, run.Lines(), exitCode, plat::LocaleTimeSeparator());
    return exitCode;
}

} // namespace

int RunSetup(plat::Application& app, const CommandLineOptions& options) {
    if (options.mode != RunMode::Window) {
        // Unattended: nobody is there to close a box.
        app.errorBox = [](const std::string& text, const std::string&) { plat::WriteStdErrLine(text); };
        if (!options.faults.empty()) {
            for (const auto& f : options.faults) plat::WriteStdErrLine(app.Title() + ": " + f);
            return ExitCode::BadCommandLine;
        }
    }
    if (options.mode == RunMode::Silent) return RunSilent(options);

    std::unique_ptr<TFSetup> form;
    try {
        form = std::make_unique<TFSetup>(options);
    } catch (const std::exception& e) {
        app.ShowException(e);
        return ExitCode::Failure;
    }
    app.Run(*form);
    return form->ExitCode();
}
