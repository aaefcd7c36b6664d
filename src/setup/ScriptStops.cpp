#include "ScriptStops.h"

#include "../engine/ScriptLines.h"
#include "../plan/Product.h"
#include "AppsEntry.h"

#include <algorithm>

plat::StringList AskLines(const std::string& installFolder) {
    const auto data = ScriptPath(installFolder + "data\\");
    const auto folder = ScriptPath(installFolder);
    const std::string question =
        data && folder ? "Remove Tempovar from " + *folder + ", with the data in " + *data + "? [Y/N] "
                       : "Remove Tempovar, with the data in its data folder? [Y/N] ";
    // The answer is data: cmd puts a variable's text into the line before
    // it reads the line, so the test takes it without its quotes, inside
    // quotes of its own, where no character of it can end the test or start
    // a command. An empty answer leaves the No that comes first.
    return {std::string("if \"%~1\"==\"") + kUninstallAskArgument + "\" (set TEMPOVAR_REMOVE=N& set /p \"TEMPOVAR_REMOVE=" +
                question + "\") else set TEMPOVAR_REMOVE=Y",
            "if /i not \"%TEMPOVAR_REMOVE:\"=%\"==\"Y\" exit /b 1602"};
}

// What the uninstall does when a program file is still there after its del
// line (the program is running, or held): says so, lets an interactive
// uninstall's window stay to be read, and ends with 32, the code of a file
// in use, leaving the rest for the next try.
static std::string HeldFileEnd(const std::string& file) {
    return "(echo " + file + " could not be removed: close the program that holds it, then run the uninstall again.& " +
           "(if \"%~1\"==\"" + kUninstallAskArgument + "\" pause) & exit /b 32)";
}

void AddHeldProgramChecks(plat::StringList& lines, const std::string& installFolder) {
    std::string programs;
    auto check = [&](const char* f) {
        const auto del = UninstallDelLine(installFolder + f);
        if (!del || std::find(lines.begin(), lines.end(), *del) == lines.end()) return;
        const std::string named = "\"" + *ScriptPath(installFolder + f) + "\"";
        programs += (programs.empty() ? "" : " ") + named;
        // Tempovar itself, the program most often running, goes first:
        // while it runs nothing else is removed.
        if (std::string(f) == kMainProgram) {
            const auto at = std::find(lines.begin(), lines.end(), *del) + 1;
            lines.insert(at, "if exist " + named + " " + HeldFileEnd(named));
        }
    };
    for (const auto& f : kPlanFiles)
        if (IsProgram(f)) check(f.name);
    if (programs.empty()) return;
    // Any program still there keeps the log, the entry, the script and the
    // record: the install does not read as gone, and the next try finishes it.
    std::vector<std::string> closing{RemoveAppsEntryLine(false, installFolder),
                                     RemoveAppsEntryLine(true, installFolder)};
    if (const auto log = UninstallDelLine(installFolder + kLogName)) closing.push_back(*log);
    const auto at = std::find_first_of(lines.begin(), lines.end(), closing.begin(), closing.end());
    lines.insert(at, "for %%f in (" + programs + ") do if exist %%f " + HeldFileEnd("%%f"));
}
