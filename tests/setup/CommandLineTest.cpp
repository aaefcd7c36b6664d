/*
 * Follows a command line through its stages: text split into arguments, ReadOptions turning these
 * into a mode, a log, notes and faults, and ApplyCommandLine carrying the options out on an
 * installer. The last stage reaches the outside through the callbacks of a CommandLineTarget,
 * which the tests replace with counters or with one that throws. ReadOptions expects the program's
 * name as the first argument, so the tests put one in front. Most checks are tables run in a loop,
 * and each failure prints the arguments or the line it belongs to.
 */
#include <gtest/gtest.h>

#include "engine/Installer.h"
#include "plan/Product.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "setup/CommandLine.h"
#include "setup/InstallRun.h"

#include <algorithm>
#include <cstdlib>

namespace {

// What one run left behind: the installer's two folders at the end, and how often each callback
// was called.
struct Outcome {
    std::string source, install;
    int helpLines = 0;      // usage lines written
    int terminates = 0;     // termination requests
    int fieldUpdates = 0;   // install folder shown again
};

// Runs the arguments against a fresh installer, so no case sees another's folders. The callbacks
// only count: a termination request does not end anything here, which lets a case show what is
// still examined after --help.
Outcome Apply(std::vector<std::string> args) {
    args.insert(args.begin(), "C:\\dist\\setup.exe");
    TInstaller inst("C:\\dist\\pac\\", "C:\\Program Files\\Orvanne Works\\Tempovar\\", ProductOwnFiles());
    Outcome o;
    CommandLineTarget target;
    target.installer = &inst;
    target.installPathChanged = [&] { ++o.fieldUpdates; };
    target.writeLine = [&](const std::string&) { ++o.helpLines; };
    target.requestTerminate = [&] { ++o.terminates; };
    ApplyCommandLine(ReadOptions(args), target);
    // Read after the options were applied; a folder that no option named still has the value given
    // to the constructor above.
    o.source = inst.SourcePath;
    o.install = inst.InstallPath;
    return o;
}

} // namespace

// Options act in the order they are written, and each position is looked at even if the one before
// it took it as a value.
TEST(CommandLine, ExaminesEachPositionExactly) {
    const int kUsageCount = static_cast<int>(kUsageLines.size());
    // These must stay equal to the folders Apply gives its installer, as they stand for "not
    // changed" in the table.
    const std::string src = "C:\\dist\\pac\\", dst = "C:\\Program Files\\Orvanne Works\\Tempovar\\";
    struct Case {
        std::vector<std::string> args;
        std::string source, install;
        // The order matters: the rows fill these by position, for example kUsageCount, 1, 0 for
        // the usage text written once, one termination request and no folder update.
        int helpLines, terminates, fieldUpdates;
    };
    const Case cases[] = {
        {{}, src, dst, 0, 0, 0},
        {{"--install"}, src, dst, 0, 0, 0},
        {{"--destination", "D:\\Apps\\TV"}, src, "D:\\Apps\\TV\\", 0, 0, 1},
        {{"--destination", "D:\\Apps\\TV\\"}, src, "D:\\Apps\\TV\\", 0, 0, 1},
        {{"--sourcepath", "E:\\payload"}, "E:\\payload\\", dst, 0, 0, 0},
        {{"--DESTINATION", "D:\\x", "-H", "--Help"}, src, dst, 0, 0, 0},
        // A value is examined in its own turn.
        {{"--sourcepath", "--destination", "D:\\x"}, "--destination\\", "D:\\x\\", 0, 0, 1},
        {{"--help", "--destination", "D:\\x", "-h"}, src, "D:\\x\\", 2 * kUsageCount, 2, 1},
        {{"--sourcepath", "-h"}, "-h\\", dst, kUsageCount, 1, 0},
        {{"/?"}, src, dst, kUsageCount, 1, 0},
        {{"-?"}, src, dst, kUsageCount, 1, 0},
        // An option in last place takes an empty value.
        {{"--destination"}, src, "", 0, 0, 1},
        {{"--destination", "D:\\a", "--destination", "D:\\b"}, src, "D:\\b\\", 0, 0, 2},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        Outcome o = Apply(c.args);
        EXPECT_EQ(c.source, o.source) << shown;
        EXPECT_EQ(c.install, o.install) << shown;
        EXPECT_EQ(c.helpLines, o.helpLines) << shown;
        EXPECT_EQ(c.terminates, o.terminates) << shown;
        EXPECT_EQ(c.fieldUpdates, o.fieldUpdates) << shown;
    }
    // An empty payload folder is the working folder, where the payload is read from.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // Unlike --destination, whose empty value leaves an empty install folder, an empty
    // --sourcepath becomes a full path with its closing backslash.
    EXPECT_EQ(std::string(cwd) + "\\", Apply({"--sourcepath"}).source);
}

// The layout is checked as well as the words, because the checks below find the options and the
// exit codes by position and by blank lines.
TEST(CommandLine, UsageTextKeepsItsFirstTwelveLinesThenListsTheDeploymentOptions) {
    const std::vector<std::string> first{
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
        "      Specifies the location of the Tempovar application directory"};
    // Has to stop the test when it fails: the iterators at begin() + 12 below would otherwise lie
    // past the end.
    ASSERT_GT(kUsageLines.size(), first.size());
    EXPECT_EQ(first, std::vector<std::string>(kUsageLines.begin(), kUsageLines.begin() + 12));
    // The closing empty line is relied on below, where the loop over the exit codes stops one
    // short of the end.
    EXPECT_EQ("", kUsageLines.back());
    // Each new option: its line, then its description indented by six
    // blanks; a blank line, then the exit codes.
    const auto blank = std::find(kUsageLines.begin() + 12, kUsageLines.end(), "");
    // The search began at the thirteenth line because the first twelve hold an empty line of their
    // own, after the setup.exe line.
    ASSERT_NE(kUsageLines.end(), blank);
    const std::vector<std::string> rest(kUsageLines.begin() + 12, blank);
    // An odd count would make rest[i + 1] reach past the end in the loop below.
    ASSERT_EQ(0u, rest.size() % 2);
    std::vector<std::string> options;
    for (size_t i = 0; i < rest.size(); i += 2) {
        // Takes the text up to the first blank, or the whole line if it has none. A comma that
        // follows the name stays, hence "/norestart," and "/?," in the expected list.
        options.push_back(rest[i].substr(0, rest[i].find(' ')));
        EXPECT_EQ("      ", rest[i + 1].substr(0, 6)) << rest[i + 1];
        // Together with the check above this means exactly six blanks: a seventh would stand at
        // index 6.
        EXPECT_NE(' ', rest[i + 1][6]) << rest[i + 1];
    }
    EXPECT_EQ((std::vector<std::string>{"--silent", "--passive", "--log", "--no-desktop", "--no-startup", "--no-group",
                                        "--group", "--all-users", "--register", "--close-applications", "--allow-downgrade", "--require-manifest", "/norestart,", "/?,"}),
              options);
    // The blank line found may be the closing one, with nothing after it to read as blank[1].
    ASSERT_NE(kUsageLines.end(), blank + 1);
    EXPECT_EQ("EXIT CODES:", blank[1]);
    std::vector<int> codes;
    // atoi reads the number a line begins with and ignores the text behind it. A line without a
    // number would give 0, so a stray line shows up as an extra code.
    for (auto line = blank + 2; line != kUsageLines.end() - 1; ++line) codes.push_back(std::atoi(line->c_str()));
    // Compared as a list, so the order of the codes in the usage text counts too.
    EXPECT_EQ((std::vector<int>{ExitCode::Success, ExitCode::FileInUse, ExitCode::DiskFull, ExitCode::UserExit,
                                ExitCode::Failure, ExitCode::NoPayload, ExitCode::AnotherRun,
                                ExitCode::PayloadDamaged, ExitCode::LogFailure,
                                ExitCode::NewerInstalled, ExitCode::BadCommandLine}),
              codes);
}

// A fault does not end the reading: the options around it are still taken, and the faults are
// gathered for the caller.
TEST(CommandLine, ReadsTheDeploymentOptionsAndTheirFaults) {
    struct Case {
        std::vector<std::string> args;
        RunMode mode;
        // Only the number of faults is compared, not their wording.
        size_t faults;
        std::string log, group;
        bool noDesktop, noStartup, noGroup, allUsers;
    };
    // In --silent --log --no-desktop the log takes "--no-desktop" as its file, the option still
    // sets noDesktop, and one fault tells of the forgotten value. In unknown --group there are two
    // faults, the unknown word and the missing value. Where silent is followed by passive, as in
    // /qn /qb, the mode stays silent and the clash is one fault.
    const Case cases[] = {
        {{}, RunMode::Window, 0, "", "<none>", false, false, false, false},
        {{"--silent", "--log", "C:\\l.txt"}, RunMode::Silent, 0, "C:\\l.txt", "<none>", false, false, false, false},
        {{"--passive", "--no-desktop", "--no-startup", "--no-group"}, RunMode::Passive, 0, "", "<none>", true, true,
         true, false},
        {{"--silent", "--group", "D:\\G", "--all-users", "--install"}, RunMode::Silent, 0, "", "D:\\G", false, false,
         false, true},
        // Values are taken verbatim and are no unknown arguments.
        {{"--sourcepath", "x y", "--destination", "C:\\T", "--silent"}, RunMode::Silent, 0, "", "<none>", false, false,
         false, false},
        // ... but a value that is itself an option was forgotten.
        {{"--silent", "--destination", "--no-group"}, RunMode::Silent, 1, "", "<none>", false, false, true, false},
        {{"--silent", "--log", "--no-desktop"}, RunMode::Silent, 1, "--no-desktop", "<none>", true, false, false, false},
        {{"--silent", "--group", "/S"}, RunMode::Silent, 1, "", "/S", false, false, false, false},
        {{"--silent", "--bogus"}, RunMode::Silent, 1, "", "<none>", false, false, false, false},
        // Other installers' unattended switches, in any case.
        {{"--SILENT"}, RunMode::Silent, 0, "", "<none>", false, false, false, false},
        {{"/S"}, RunMode::Silent, 0, "", "<none>", false, false, false, false},
        {{"/s", "/VERYSILENT"}, RunMode::Silent, 0, "", "<none>", false, false, false, false},
        {{"/Quiet", "--no-group"}, RunMode::Silent, 0, "", "<none>", false, false, true, false},
        {{"/qn"}, RunMode::Silent, 0, "", "<none>", false, false, false, false},
        {{"/passive"}, RunMode::Passive, 0, "", "<none>", false, false, false, false},
        {{"/QB"}, RunMode::Passive, 0, "", "<none>", false, false, false, false},
        {{"/qn", "/qb"}, RunMode::Silent, 1, "", "<none>", false, false, false, false},
        {{"/x"}, RunMode::Window, 1, "", "<none>", false, false, false, false},
        {{"--silent", "--log"}, RunMode::Silent, 1, "", "<none>", false, false, false, false},
        {{"--silent", "--passive"}, RunMode::Silent, 1, "", "<none>", false, false, false, false},
        {{"unknown", "--group"}, RunMode::Window, 2, "", "", false, false, false, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "setup.exe");
        CommandLineOptions o = ReadOptions(args);
        EXPECT_EQ(c.mode, o.mode) << shown;
        EXPECT_EQ(c.faults, o.faults.size()) << shown;
        EXPECT_EQ(c.log, o.logFile) << shown;
        // value_or turns a missing group into the table's marker, so both sides compare as plain
        // text.
        EXPECT_EQ(c.group, o.group.value_or("<none>")) << shown;
        EXPECT_EQ(c.noDesktop, o.noDesktop) << shown;
        EXPECT_EQ(c.noStartup, o.noStartup) << shown;
        EXPECT_EQ(c.noGroup, o.noGroup) << shown;
        EXPECT_EQ(c.allUsers, o.allUsers) << shown;
    }
}

// Switches that change nothing are accepted with a note rather than a fault, so that a deployment
// using them is not refused for them.
TEST(CommandLine, TheSwitchesDeploymentToolsAddAreAccepted) {
    struct Case {
        std::vector<std::string> args;
        RunMode mode;
        std::string log;
        // A note repeats the switch as it was typed, so /NoRestart and /NORESTART give different
        // texts.
        std::vector<std::string> notes;
        size_t faults;
    };
    // An unknown log switch costs two faults in /qn /lz C:\l.log: the switch itself, and the path
    // that no option then claims. In /qn /l*v /norestart the switch becomes the log's name with
    // one fault, and no note is made for it.
    const Case cases[] = {
        {{"/S", "/norestart"}, RunMode::Silent, "", {"Accepted /norestart: setup never restarts Windows"}, 0},
        {{"/qn", "/NoRestart"}, RunMode::Silent, "", {"Accepted /NoRestart: setup never restarts Windows"}, 0},
        {{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"},
         RunMode::Silent,
         "",
         {"Accepted /SUPPRESSMSGBOXES: an unattended run shows no message box",
          "Accepted /NORESTART: setup never restarts Windows"},
         0},
        // The log switches, as --log; a quoted /LOG="C:\l.log" arrives without its quotes.
        {{"--silent", "/LOG=C:\\l.log"}, RunMode::Silent, "C:\\l.log", {}, 0},
        {{"/qn", "/l*v", "C:\\l.log"}, RunMode::Silent, "C:\\l.log", {}, 0},
        {{"/qn", "/L*V", "C:\\a b.log", "/norestart"}, RunMode::Silent, "C:\\a b.log",
         {"Accepted /norestart: setup never restarts Windows"}, 0},
        {{"/passive", "/log", "C:\\l.log"}, RunMode::Passive, "C:\\l.log", {}, 0},
        {{"/qn", "/lv+", "C:\\l.log"}, RunMode::Silent, "C:\\l.log", {}, 0},
        // Anything else stays refused; a log switch needs its file.
        {{"/qn", "/LOG="}, RunMode::Silent, "", {}, 1},
        {{"/qn", "/l*v"}, RunMode::Silent, "", {}, 1},
        {{"/qn", "/l*v", "/norestart"}, RunMode::Silent, "/norestart", {}, 1},
        {{"/qn", "/norestartx"}, RunMode::Silent, "", {}, 1},
        {{"/qn", "/lz", "C:\\l.log"}, RunMode::Silent, "", {}, 2},
        {{"/qn", "/forcerestart"}, RunMode::Silent, "", {}, 1},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "setup.exe");
        const CommandLineOptions o = ReadOptions(args);
        EXPECT_EQ(c.mode, o.mode) << shown;
        EXPECT_EQ(c.log, o.logFile) << shown;
        EXPECT_EQ(c.notes, o.notes) << shown;
        EXPECT_EQ(c.faults, o.faults.size()) << shown;
    }
}

// A backslash never escapes a quote here. In "C:\Temp Dir\" the last quote closes the argument and
// the backslash stays, where the usual C runtime rules would read \" as a literal quote and run on
// into --install.
TEST(CommandLine, SplitsSoThatQuotesOnlyGroup) {
    using Args = std::vector<std::string>;
    struct Case { const char* line; Args args; };
    // Quotes may open in the middle of an argument: a"b c"d gives ab cd. An empty pair still makes
    // an argument, which keeps --group "" from taking the x behind it. Blanks and tabs both
    // separate, and doubled backslashes stay doubled.
    const Case cases[] = {
        {R"(setup.exe --destination "C:\Temp Dir\" --install)", {"setup.exe", "--destination", "C:\\Temp Dir\\", "--install"}},
        {R"("C:\dist dir\setup.exe"  -h)", {"C:\\dist dir\\setup.exe", "-h"}},
        {R"(setup.exe C:\a\ b\\c)", {"setup.exe", "C:\\a\\", "b\\\\c"}},
        {R"(setup.exe --group "" x)", {"setup.exe", "--group", "", "x"}},
        {R"(setup.exe /LOG="C:\a b.log")", {"setup.exe", "/LOG=C:\\a b.log"}},
        {R"(setup.exe a"b c"d	e)", {"setup.exe", "ab cd", "e"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.args, SplitCommandLine(c.line)) << c.line;
}

// The line is split while still in Unicode and converted afterwards. Windows' best-fit conversion
// can turn a fullwidth quote into a plain one, and splitting after that would make options out of
// what was part of a folder's name.
TEST(CommandLine, ReadAsUnicodeNoLookAlikeIsTakenForWhatWasWritten) {
    using Args = std::vector<std::string>;
    struct Case {
        const wchar_t* line;
        Args args;       // as read (with "?" for a character the code page lacks)
        // Holds whole arguments in their converted form. The program's own path is left out: the
        // omega in C:\Users\?\setup.exe is accepted, while the same letter in a destination is
        // listed.
        Args unreadable; // refused
    };
    // \xE9 is e with an acute accent in the ANSI code page.
    const Case cases[] = {
        {L"setup.exe --destination \"C:\\caf\u00E9\"", {"setup.exe", "--destination", "C:\\caf\xE9"}, {}},
        // Started from a folder of any name.
        {L"\"C:\\Users\\\u03A9\\setup.exe\" --silent", {"C:\\Users\\?\\setup.exe", "--silent"}, {}},
        // A fullwidth quote is no quote: one argument, not three options.
        {L"setup.exe --destination \"C:\\r\\inj\uFF02 --register --no-desktop\uFF02\"",
         {"setup.exe", "--destination", "C:\\r\\inj? --register --no-desktop?"},
         {"C:\\r\\inj? --register --no-desktop?"}},
        {L"setup.exe --destination C:\\r\\a\u2215b", {"setup.exe", "--destination", "C:\\r\\a?b"}, {"C:\\r\\a?b"}},
        {L"setup.exe --destination C:\\r\\a\uFF3Cb", {"setup.exe", "--destination", "C:\\r\\a?b"}, {"C:\\r\\a?b"}},
        {L"setup.exe --destination C:\\r\\\u03A9mega", {"setup.exe", "--destination", "C:\\r\\?mega"}, {"C:\\r\\?mega"}},
        {L"setup.exe --destination C:\\r\\\u65E5\u672C", {"setup.exe", "--destination", "C:\\r\\??"}, {"C:\\r\\??"}},
    };
    for (const auto& c : cases) {
        const WideCommandLine read = SplitWideCommandLine(c.line);
        // The last argument labels a failure, so each row needs at least one.
        EXPECT_EQ(c.args, read.args) << c.args.back();
        EXPECT_EQ(c.unreadable, read.unreadable) << c.args.back();
    }
}

// An error while writing the usage text reaches the caller, and what was applied before it is not
// taken back.
TEST(CommandLine, UnusableOutputEndsTheExamination) {
    // Built here and not through Apply, whose writeLine only counts and cannot fail.
    TInstaller inst("s\\", "d\\", ProductOwnFiles());
    int terminates = 0;
    CommandLineTarget target;
    target.installer = &inst;
    target.writeLine = [](const std::string&) { throw plat::PlatformError("I/O error 103"); };
    target.requestTerminate = [&] { ++terminates; };
    try {
        // The order is the point: --sourcepath comes before the failing --help, --destination
        // after it.
        ApplyCommandLine(ReadOptions({"setup.exe", "--sourcepath", "A", "--help", "--destination", "B"}), target);
        // Reached only if nothing was thrown; without it a swallowed error could go unnoticed.
        FAIL() << "no error raised";
    } catch (const plat::PlatformError& e) {
        EXPECT_STREQ("I/O error 103", e.what());
    }
    // Termination would be requested after the usage text, so a failure while writing it leaves
    // the count at 0.
    EXPECT_EQ(0, terminates);
    EXPECT_EQ("A\\", inst.SourcePath);
    EXPECT_EQ("d\\", inst.InstallPath) << "arguments after the failure are not examined";
}
