#include "CommandLine.h"

#include <windows.h>

#include <iterator>

#include "../engine/Installer.h"
#include "../engine/OrvString.h"
#include "../platform/FileSystem.h"
#include "../platform/TextFile.h"

namespace {
// The text as plain characters: one loop makes the lines, where sixty
// strings made one by one would each cost their own code.
const char* const kUsageText[] = {
    "Tempovar Installer Parameters",
    "USAGE:",
    "setup.exe [--install] [--sourcepath <filepath>] [--destination <filepath>]",
    "",
    "-h, --help",
    "      Request this information",
    "--install",
    "      Use the installer in install mode (GUI) <DEFAULT>",
    "--sourcepath <filepath>",
    "      Specifies the location of the source files to install",
    "--destination [<filepath>]",
    "      Specifies the location of the Tempovar application directory",
    "--silent (also /S, /silent, /verysilent, /quiet, /qn, in any case)",
    "      Installs at once with no window and no message; the exit code tells the outcome",
    "--passive (also /passive, /qb, in any case)",
    "      Installs at once, showing the progress in the window, which then closes itself",
    "--log <filepath> (also /LOG=<filepath>, /log <filepath>, /l*v <filepath>)",
    "      Also saves the log of the run to this file",
    "--no-desktop",
    "      Makes no shortcut to Tempovar on the desktop",
    "--no-startup",
    "      Does not start Tempovar automatically when Windows starts",
    "--no-group",
    "      Makes no program group",
    "--group <folderpath>",
    "      Specifies the program group folder",
    "--all-users",
    "      Makes the shortcuts for every user of this machine",
    "--register",
    "      Adds Tempovar to Apps & features, where deployment tools look for installed programs",
    "--close-applications",
    "      Closes the programs that hold files the install replaces (Tempovar running), then starts again those it closed",
    "--allow-downgrade",
    "      Installs even over a newer version of Tempovar",
    "--require-manifest",
    "      Refuses installation files that come without their list of hashes (payload.sha256)",
    "/norestart, /SUPPRESSMSGBOXES (in any case)",
    "      Accepted for the tools that add them: setup never restarts Windows, and an unattended run shows no box",
    "/?, -?",
    "      The same as --help",
    "",
    "EXIT CODES:",
    "0     installed",
    "32    a file the run would replace is in use (Tempovar is running); nothing was changed",
    "112   the disk has too little space for the install; nothing was changed",
    "1602  the user cancelled or closed the window, or declined to replace files",
    "1603  the install failed; the log and standard error say why",
    "1612  the installation files were not found; nothing was changed",
    "1618  another setup is running; nothing was changed",
    "1620  the installation files are damaged or cannot be checked; nothing was changed",
    "1622  the --log file cannot be written; nothing was changed",
    "1638  a newer version of Tempovar is installed; nothing was changed (see --allow-downgrade)",
    "1639  invalid command line; nothing was changed",
    "",
};
} // namespace

const std::vector<std::string> kUsageLines(std::begin(kUsageText), std::end(kUsageText));

bool IsHelpSwitch(const std::string& a) { return a == "-h" || a == "--help" || a == "/?" || a == "-?"; }

void ApplyCommandLine(const CommandLineOptions& options, const CommandLineTarget& target) {
    using Kind = CommandLineOptions::Step::Kind;
    for (const auto& step : options.steps) {
        switch (step.kind) {
        case Kind::Help:
            for (const auto& line : kUsageLines) target.writeLine(line);
            target.requestTerminate();
            break;
        case Kind::SourcePath:
            // An empty value is the working folder, where a bare name is read from.
            target.installer->SourcePath = AddTrailingSlash(step.value.empty() ? plat::FullPath(".") : step.value);
            break;
        case Kind::Destination:
            target.installer->InstallPath = AddTrailingSlash(step.value);
            if (target.installPathChanged) target.installPathChanged();
            break;
        }
    }
}

namespace {

bool TakesValue(const std::string& a) {
    // Expects a name that went through ModeSwitch, by which /log and /l*v have become --log.
    return a == "--sourcepath" || a == "--destination" || a == "--log" || a == "--group";
}

bool IsFlag(const std::string& a) {
    if (IsHelpSwitch(a)) return true;
    for (const char* f : {"--install", "--silent", "--passive", "--no-desktop", "--no-startup",
                          "--no-group", "--all-users", "--register", "--close-applications",
                          "--allow-downgrade", "--require-manifest"})
        if (a == f) return true;
    return false;
}

bool EqualsNoCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// msiexec's log switch: /l, then any of its flags (/l*v, /L*V, /lv+).
bool IsMsiLogSwitch(const std::string& a) {
    // The size is tested first because a[1] is read next.
    if (a.size() < 2 || a[0] != '/' || (a[1] != 'l' && a[1] != 'L')) return false;
    // The search starts after the /l, so a bare /l passes too. /log fails at its "g", which is why
    // ModeSwitch tests for it separately.
    return a.find_first_not_of("iwearucmopvxIWEARUCMOPVX+!*", 2) == std::string::npos;
}

// The switches of other installers, in any case, as deployment tools pass
// them by habit, read as setup's own: the unattended modes (nobody would see
// the window they would open) and the log file.
std::string ModeSwitch(const std::string& a) {
    // Setup's own names are in the lists as well, which makes them valid in any case: --SILENT
    // becomes --silent. An option not listed here keeps its spelling, so --Register stays as it is
    // and ReadOptions finds it unknown.
    for (const char* s : {"--silent", "/S", "/silent", "/verysilent", "/quiet", "/qn"})
        if (EqualsNoCase(a, s)) return "--silent";
    for (const char* s : {"--passive", "/passive", "/qb"})
        if (EqualsNoCase(a, s)) return "--passive";
    if (EqualsNoCase(a, "/log") || IsMsiLogSwitch(a)) return "--log";
    return a;
}

// What the same tools add to those: nothing for setup to do, which the log says.
const char* CompanionSwitchNote(const std::string& a) {
    if (EqualsNoCase(a, "/norestart")) return "setup never restarts Windows";
    if (EqualsNoCase(a, "/SUPPRESSMSGBOXES")) return "an unattended run shows no message box";
    return nullptr;
}

// Inno Setup's /LOG="file" (the quotes only group): the value in the argument.
bool IsLogEquals(const std::string& a) { return a.size() >= 5 && EqualsNoCase(a.substr(0, 5), "/LOG="); }

} // namespace

CommandLineOptions ReadOptions(const std::vector<std::string>& args) {
    CommandLineOptions o;
    bool silent = false, passive = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string a = ModeSwitch(args[i]);
        const bool isValue = i > 1 && TakesValue(ModeSwitch(args[i - 1]));
        const bool hasValue = i + 1 < args.size();
        const std::string value = hasValue ? args[i + 1] : std::string();
        // Exactly as written, before the other installers' switches are mapped.
        using Kind = CommandLineOptions::Step::Kind;
        if (args[i] == "--sourcepath") o.steps.push_back({Kind::SourcePath, value});
        if (args[i] == "--destination") o.steps.push_back({Kind::Destination, value});
        if (IsHelpSwitch(args[i])) o.steps.push_back({Kind::Help, ""});
        // As with the other options, a value is examined in its own turn too.
        if (TakesValue(a)) {
            // A value that is itself an option was most likely forgotten.
            const std::string next = ModeSwitch(value);
            if (!hasValue || TakesValue(next) || IsFlag(next) || CompanionSwitchNote(value))
                o.faults.push_back("the option " + args[i] + " needs a value");
            if (a == "--log") o.logFile = value;
            if (a == "--group") o.group = value;
        } else if (IsFlag(a)) {
            if (a == "--silent") silent = true;
            if (a == "--passive") passive = true;
            if (a == "--no-desktop") o.noDesktop = true;
            if (a == "--no-startup") o.noStartup = true;
            if (a == "--no-group") o.noGroup = true;
            if (a == "--all-users") o.allUsers = true;
            if (a == "--register") o.registerEntry = true;
            if (a == "--close-applications") o.closeApplications = true;
            if (a == "--allow-downgrade") o.allowDowngrade = true;
            if (a == "--require-manifest") o.requireManifest = true;
        } else if (isValue) {
            continue;
        } else if (const char* note = CompanionSwitchNote(a)) {
            o.notes.push_back("Accepted " + a + ": " + note);
        } else if (IsLogEquals(a)) {
            o.logFile = a.substr(5);
            if (o.logFile.empty()) o.faults.push_back("the option " + a + " needs a file name");
        } else {
            o.faults.push_back("unknown argument: " + a);
        }
    }
    if (silent && passive) o.faults.push_back("--silent and --passive cannot be given together");
    o.mode = silent ? RunMode::Silent : passive ? RunMode::Passive : RunMode::Window;
    return o;
}

namespace {

// Blanks separate, double quotes only group; the same for both widths.
template <typename Text>
std::vector<Text> SplitArguments(const Text& commandLine) {
    // Quotes are dropped and may open in the middle of an argument: /LOG="C:\My Logs\a.txt" comes
    // out as the one argument /LOG=C:\My Logs\a.txt. A backslash has no special meaning, so
    // "C:\Dir\" ends at its second quote and keeps its last backslash.
    std::vector<Text> args;
    Text current;
    bool inArg = false, quoted = false;
    for (auto c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            // Set for the quote itself, so that "" yields an empty argument instead of vanishing.
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // Only a blank that follows an argument ends one; further blanks in a row add nothing.
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    // The last argument has no blank after it to end it. A quote left open runs to the end of the
    // line.
    if (inArg) args.push_back(current);
    return args;
}

} // namespace

WideCommandLine SplitWideCommandLine(const std::wstring& commandLine) {
    WideCommandLine out;
    for (const auto& w : SplitArguments(commandLine)) {
        std::string arg;
        // The program's own path is not read (it may lie in a profile
        // folder of any name): only what is passed to it.
        if (!plat::NarrowExact(w, arg) && !out.args.empty()) out.unreadable.push_back(arg);
        // Added even when unreadable, with "?" for the lost characters, so that the positions stay
        // those of the command line. Because this comes after the test, out.args is still empty
        // for the program's path, which exempts it.
        out.args.push_back(arg);
    }
    return out;
}

std::string UnreadableArgumentMessage(const std::string& shown) {
    return "This argument holds a character Windows' code page on this machine cannot hold, so setup cannot read it "
           "as written: " + shown;
}

// Text already in the ANSI code page needs no narrowing, so there is no list of unreadable
// arguments to return.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) { return SplitArguments(commandLine); }
