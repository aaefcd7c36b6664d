// The checks before any change on their own, as a run makes them: its
// folder texts resolved, then the install folder's text, then the rest.
// The window's tests keep a case of each kind for its box and its focus.
#include <gtest/gtest.h>

#include "Payload.h"
#include "TestFolder.h"
#include "engine/FolderText.h"
#include "engine/InstallRecord.h"
#include "engine/OrvFiles.h"
#include "engine/OrvString.h"
#include "platform/FileSystem.h"
#include "plan/Product.h"
#include "setup/RunChecks.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Sets up a payload and a temporary folder for each test and runs the checks as a run would. The
// install folder is not created here, so a test can tell from its absence that a refusal came
// before any change.
class ChecksFixture : public testing::Test {
protected:
    // The initializers use t, so it must stay declared before the installer: members are built in
    // the order of their declaration.
    ChecksFixture() : in(t / "pac\\", t / "inst\\", ProductOwnFiles()) {
        WritePayload(in.SourcePath);
        group = t / "Start Menu\\Orvanne\\Tempovar\\";
    }
    // The refusal of a run into these folders, or none (its plan then
    // holds the lock a run takes, released here).
    std::optional<Refusal> Check(const std::string& installFolder, const std::string& groupFolder,
                                 bool allowDowngrade = false) {
        // One fixture serves many calls, so everything that belongs to a single run is made anew
        // here; only the installer and the known folders carry over.
        RunChoices choices;
        choices.allowDowngrade = allowDowngrade;
        choices.installFolder = installFolder;
        choices.groupFolder = groupFolder;
        // Has to see the texts as typed. Resolving a path can drop a final dot or blank, and abc.
        // would then pass as abc, a different folder.
        if (auto refused = FolderTextsWindowsWouldCut(choices)) return refused;
        choices.groupFolder = AbsoluteFolder(groupFolder);
        // From here on the installer holds the resolved folder with its closing backslash, which
        // is why the refusals name that form and not the text that was typed.
        in.InstallPath = AddTrailingSlash(AbsoluteFolder(installFolder));
        if (auto refused = UnusableInstallFolderText(in.InstallPath)) return refused;
        // Opened only once the folder's text has proved usable, and on the resolved folder.
        const InstallRecord record(in.InstallPath, ProductRecordBounds());
        // Looked up once for each test, as the tables call Check many times.
        if (known.empty()) known = KnownFolders();
        const RunChecks checks({in, choices, record, known, nullptr, nullptr, nullptr});
        RunPlan plan;
        return checks.BeforeAnyChange(plan);
    }

    TestFolder t;
    TInstaller in;
    std::string group;
    std::vector<std::string> known;
};

} // namespace

// Each refusal must carry the general failure code and point at the install folder, and must leave
// neither that folder nor the program group behind.
TEST_F(ChecksFixture, UnsuitableInstallFoldersAreRefusedBeforeAnythingIsCreated) {
    const std::string windows = plat::WindowsFolder();
    // 247 characters: the longest folder Windows creates, too long for the folders inside it.
    std::string longFolder = t / "long-";
    // Fills up to exactly 247 characters: if the path so far has 60, 187 are added. It must not be
    // longer than 247 already, as the subtraction is unsigned. The folder itself could be made,
    // but \map inside it brings the path to 251.
    longFolder += std::string(247 - longFolder.size(), 'a');
    struct Case {
        // The folder a run would have made, or empty where the folder exists anyway.
        std::string field, why, created;
    };
    // The device prefixes and the .. parts are gone from the expected texts, since the checks
    // judge the resolved path. In the last row substr(3) cuts the drive from the Windows folder,
    // and surplus .. parts stop at the root of the drive the temporary folder is on.
    const Case cases[] = {
        {"C:\\", "Will not install into the root of a drive: C:\\", ""},
        {windows, "Will not install into the Windows folder: " + windows + "\\", ""},
        {windows + "\\system32\\tvtest", "Will not install into the Windows folder: " + windows + "\\system32\\tvtest\\",
         windows + "\\system32\\tvtest"},
        {longFolder, "Path too long for Windows: " + longFolder + "\\map\\", longFolder},
        // The checks see where the folder really is.
        {"\\\\?\\" + windows + "\\tvq", "Will not install into the Windows folder: " + windows + "\\tvq\\",
         windows + "\\tvq"},
        {"\\\\.\\" + windows + "\\tvd", "Will not install into the Windows folder: " + windows + "\\tvd\\",
         windows + "\\tvd"},
        {t / "a\\..\\..\\..\\..\\..\\..\\..\\..\\" + windows.substr(3) + "\\tvp",
         "Will not install into the Windows folder: " + windows + "\\tvp\\", windows + "\\tvp"},
    };
    for (const auto& c : cases) {
        const auto refused = Check(c.field, group);
        // Must stop the test, as the lines below read through the optional.
        ASSERT_TRUE(refused) << c.field;
        EXPECT_EQ(c.why, refused->why) << c.field;
        EXPECT_EQ(ExitCode::Failure, refused->exitCode) << c.field;
        EXPECT_EQ(Refusal::About::InstallFolder, refused->about) << c.field << ": the field is what to change";
        if (!c.created.empty()) {
            EXPECT_FALSE(PathExists(c.created)) << c.field;
        }
    }
    EXPECT_FALSE(PathExists(group)) << "no program group either";
}

// The install folder is a good one in each case, so the group alone causes the refusal.
TEST_F(ChecksFixture, FoldersOfWindowsOwnAreNeverTheProgramGroup) {
    const std::string windows = plat::WindowsFolder();
    // Written with and without a closing backslash on purpose. The group's refusal repeats the
    // text as it stands, whereas that of an install folder always ends in a backslash.
    const std::string cases[] = {GetStartupFolder(false), GetDesktopFolder(false) + "\\", GetProgramsFolder(false),
                                 GetStartMenuFolder(true), GetDesktopFolder(true), windows + "\\system32", "C:\\"};
    for (const auto& g : cases) {
        const auto refused = Check(t / "inst\\", g);
        ASSERT_TRUE(refused) << g;
        EXPECT_EQ("Will not use this folder as the program group: " + g, refused->why) << g;
        EXPECT_EQ(ExitCode::Failure, refused->exitCode) << g;
        EXPECT_EQ(Refusal::About::GroupFolder, refused->about) << g;
        EXPECT_FALSE(PathExists(t / "inst\\")) << g << ": refused before anything is created";
        // The folders exist already, so their absence can't be checked; a shortcut left in them
        // can.
        EXPECT_FALSE(PathExists(AddTrailingSlash(g) + "UnInstall Tempovar.lnk")) << g;
    }
    // And a folder of its own is one.
    EXPECT_FALSE(Check(t / "inst\\", group)) << "the checks pass for a plain group";
}

// Windows can quietly make another folder from such a text, or a stream on one, so each must be
// refused by name before anything is tried.
TEST_F(ChecksFixture, FolderTextsWindowsCannotMakeAreRefusedBeforeAnythingIsCreated) {
    struct Case {
        std::string text, why;
    };
    // A text in quotes is judged without them, and the refusal shows it so. Bare drives and shares
    // are understood as roots and get the refusal for a root, while \\server without a share can't
    // be made at all.
    const Case installCases[] = {
        {t / "Tempovar v6:beta", "Could not create " + t / "Tempovar v6:beta\\"},
        {t / "Tempovar:", "Could not create " + t / "Tempovar:\\"},
        {"\"" + t / "Tempovar v6:beta\"", "Could not create " + t / "Tempovar v6:beta\\"},
        {t / "Tempovar \\v6", "Could not create " + t / "Tempovar \\v6\\"}, // Windows would drop the blank
        {t / "a?b", "Could not create " + t / "a?b\\"},
        {t / "abc.", "Could not create " + t / "abc.\\"}, // not abc, where Windows would take it
        {"\\\\server", "Could not create \\\\server\\"},
        {"C:", "Will not install into the root of a drive: C:\\"},
        {"\\\\?\\C:", "Will not install into the root of a drive: C:\\"},
        {"\\\\server\\share\\", "Will not install into the root of a drive: \\\\server\\share\\"},
    };
    // The same faults as above, but the refusal must point at the group, so that the right field
    // is the one to change.
    const Case groupCases[] = {
        {t / "Menu v6:beta", "Could not create " + t / "Menu v6:beta\\"},
        {"\"" + t / "Menu:\"", "Could not create " + t / "Menu:\\"},
        {t / "Menu|x", "Could not create " + t / "Menu|x\\"},
        {"\\\\server", "Could not create \\\\server\\"},
        {"C:", "Will not use this folder as the program group: C:\\"},
        {"\\\\?\\C:", "Will not use this folder as the program group: C:\\"},
        {"\\\\server\\share\\", "Will not use this folder as the program group: \\\\server\\share\\"},
    };
    // A failed ASSERT leaves only this lambda, so the remaining cases still run.
    auto check = [&](const Case& c, const std::optional<Refusal>& refused, Refusal::About about) {
        ASSERT_TRUE(refused) << c.text;
        EXPECT_EQ(c.why, refused->why) << c.text;
        EXPECT_EQ(ExitCode::Failure, refused->exitCode) << c.text;
        EXPECT_EQ(about, refused->about) << c.text;
        // The names a shortened text would have made: Tempovar v6 from Tempovar v6:beta, a from
        // a?b, abc from abc. with its dot.
        for (const char* made : {"inst", "Tempovar v6", "Tempovar", "Tempovar ", "Menu v6", "Menu", "a", "abc"})
            EXPECT_FALSE(PathExists(t / made)) << c.text << ": made " << made;
        EXPECT_FALSE(PathExists(group)) << c.text;
    };
    // The other folder is a usable one in both loops, so the refusal can only come from the text
    // under test.
    for (const auto& c : installCases) check(c, Check(c.text, group), Refusal::About::InstallFolder);
    for (const auto& c : groupCases) check(c, Check(t / "inst\\", c.text), Refusal::About::GroupFolder);
}

// A record of a later format than this setup reads is a newer setup's
// install: refused as a newer version is, even with --allow-downgrade, and
// never as another program's files; a header that only looks like one is not.
TEST_F(ChecksFixture, ARecordOfALaterFormatIsANewerSetupsInstall) {
    plat::CreateFolderChain(t / "inst\\");
    // Differs from the payload's file and no readable record names it, so a header that is not a
    // newer one leads to the refusal to replace another program's files.
    WriteText(t / "inst\\tempovar.exe", "newer");
    // A format counts as newer only if it is a plain number above 2, alone or followed by a blank
    // and more text. A letter behind it, a leading zero, no digits or a number too large to hold
    // all fail.
    struct Case {
        const char* header;
        bool newer;
    } const cases[] = {{"Tempovar setup record 3", true},
                       {"Tempovar setup record 12 (read by setup 9.0 and later)", true},
                       {"Tempovar setup record 3x", false},
                       {"Tempovar setup record 03", false},
                       {"Tempovar setup record ", false},
                       {"Tempovar setup record 99999999999999999999", false}};
    for (const Case& c : cases) {
        WriteText(t / "inst\\install.rec", std::string(c.header) + "\r\nF\t.\\tempovar.exe\r\n");
        const InstallRecord record(t / "inst\\", ProductRecordBounds());
        EXPECT_EQ(c.newer, record.OfNewerFormat()) << c.header;
        // False for the newer formats too: their items are not read, so OfNewerFormat is the only
        // sign of them.
        EXPECT_FALSE(record.Found()) << c.header;
        // Downgrades are allowed here to show that the permission does not reach a record this
        // setup can't read.
        const std::optional<Refusal> r = Check(t / "inst", group, true);
        ASSERT_TRUE(r) << c.header;
        if (c.newer) {
            EXPECT_EQ(ExitCode::NewerInstalled, r->exitCode) << c.header;
            EXPECT_NE(std::string::npos, r->why.find("A newer setup installed Tempovar in " + t / "inst\\")) << r->why;
            EXPECT_EQ(Refusal::About::InstallFolder, r->about);
        } else {
            EXPECT_NE(std::string::npos, r->why.find("Will not replace files that Tempovar did not install")) << r->why;
        }
        // Whatever the reason for the refusal, the installed file keeps its content.
        EXPECT_EQ("newer", ReadText(t / "inst\\tempovar.exe"));
    }
}
