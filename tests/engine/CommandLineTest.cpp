#include <gtest/gtest.h>

#include "engine/Installer.h"
#include "platform/PlatformError.h"
#include "setup/CommandLine.h"

namespace {

// What one examination left behind: the two final paths and a count for each callback, so that a
// missing call and a repeated one both show up.
struct Outcome {
    std::string source, install;
    int helpLines = 0;      // usage lines written
    int terminates = 0;     // termination requests
    int fieldUpdates = 0;   // install folder shown again
};

// Runs ApplyCommandLine on a fresh installer, so no case sees paths set by an earlier one. The
// lambdas count into the local o by reference, which holds because the examination ends before o
// is returned.
Outcome Apply(std::vector<std::string> args) {
    // The program's own path takes position 0, so the cases list just what follows it.
    args.insert(args.begin(), "C:\\dist\\setup.exe");
    // These starting folders are what a case expects back when no option changes them; they must
    // match src and dst in the test below.
    TInstaller inst("C:\\dist\\pac\\", "C:\\Program Files\\Orvanne Works\\Tempovar\\");
    Outcome o;
    CommandLineTarget target;
    target.installer = &inst;
    target.installPathChanged = [&] { ++o.fieldUpdates; };
    target.writeLine = [&](const std::string&) { ++o.helpLines; };
    target.requestTerminate = [&] { ++o.terminates; };
    ApplyCommandLine(args, target);
    // Copied out here because the installer is gone once this function returns.
    o.source = inst.SourcePath;
    o.install = inst.InstallPath;
    return o;
}

} // namespace

TEST(CommandLine, ExaminesEachPositionExactly) {
    const std::string src = "C:\\dist\\pac\\", dst = "C:\\Program Files\\Orvanne Works\\Tempovar\\";
    struct Case {
        std::vector<std::string> args;
        std::string source, install;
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
        {{"--help", "--destination", "D:\\x", "-h"}, src, "D:\\x\\", 26, 2, 1},
        {{"--sourcepath", "-h"}, "-h\\", dst, 13, 1, 0},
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
}

TEST(CommandLine, UsageTextIsThirteenLines) {
    EXPECT_STREQ("Tempovar Installer Parameters", kUsageLines[0]);
    EXPECT_STREQ("", kUsageLines[3]);
    EXPECT_STREQ("      Request this information", kUsageLines[5]);
    EXPECT_STREQ("--destination [<filepath>]", kUsageLines[10]);
    EXPECT_STREQ("", kUsageLines[12]);
}

// Shows the order of work: --sourcepath takes effect, --help fails at its first line of output,
// and --destination is never reached. No installPathChanged callback is set, as nothing gets that
// far.
TEST(CommandLine, UnusableOutputEndsTheExamination) {
    TInstaller inst("s\\", "d\\");
    int terminates = 0;
    CommandLineTarget target;
    target.installer = &inst;
    target.writeLine = [](const std::string&) { throw plat::PlatformError("I/O error 103"); };
    target.requestTerminate = [&] { ++terminates; };
    try {
        ApplyCommandLine({"setup.exe", "--sourcepath", "A", "--help", "--destination", "B"}, target);
        // Without this the test would pass if the error were swallowed, since the catch block
        // would not run.
        FAIL() << "no error raised";
    } catch (const plat::PlatformError& e) {
        EXPECT_STREQ("I/O error 103", e.what());
    }
    // Termination is requested after the usage text has been written, so a failed write leaves it
    // out.
    EXPECT_EQ(0, terminates);
    // What was applied before the failure stays; nothing is rolled back.
    EXPECT_EQ("A\\", inst.SourcePath);
    EXPECT_EQ("d\\", inst.InstallPath) << "arguments after the failure are not examined";
}
