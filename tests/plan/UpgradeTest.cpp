#include "engine/InstallerFixture.h"

#include "plan/UpgradeUtils55.h"

using plat::StringList;

namespace {
// The order counts: the expected log is built from it entry by entry.
const char* const kMoveList[] = {"location.tvd", "tempovar.conf", "tvclocks.tvd",    "tvclocks.bak",
                                 "tvalarm.tvd",  "tvalarm.bak",   "tvtraqdt.tvd",    "tvtraqdt.bak",
                                 "tvserverlog.tvd", "tvsynclog.tvd", "tvservers.tvd"};
}

TEST_F(InstallerFixture, UpgradeOnFreshFolderOnlyLogsMoves) {
    MakeInstallFolder();
    EXPECT_TRUE(UpgradeFrom55(inst));
    StringList expected{"Upgrading from Tempovar 5.5"};
    // A move is announced even when its file is missing, so a fresh folder gives the heading and
    // eleven such lines, with no copy or delete entries.
    for (const char* n : kMoveList) expected.push_back(std::string("Moving File: ") + n + " to data\\" + n);
    EXPECT_EQ(expected, log);
    EXPECT_TRUE(inst.UninstallLines.empty());
    EXPECT_FALSE(PathExists(Dst("data")));
}

TEST_F(InstallerFixture, UpgradeMigratesA55Layout) {
    MakeInstallFolder();
    for (const char* n : {"help.pdf", "Uninst.isu", "tvzones.tvd", "tvalarms.tvd", "tvalarms.bak"})
        WriteText(Dst(n), "obsolete");
    // One letter apart from the obsolete tvalarms.tvd above: this one is moved, that one deleted.
    WriteText(Dst("tvalarm.tvd"), "alarms");
    WriteText(Dst("tempovar.conf"), "settings");
    WriteText(Dst("tempovar.exe"), "program stays");
    EXPECT_TRUE(UpgradeFrom55(inst));

    for (const char* n : {"help.pdf", "Uninst.isu", "tvzones.tvd", "tvalarms.tvd", "tvalarms.bak"})
        EXPECT_FALSE(PathExists(Dst(n))) << n;
    EXPECT_EQ("alarms", ReadText(Dst("data\\tvalarm.tvd")));
    EXPECT_EQ("settings", ReadText(Dst("data\\tempovar.conf")));
    EXPECT_FALSE(PathExists(Dst("tempovar.conf")));
    EXPECT_EQ("program stays", ReadText(Dst("tempovar.exe")));
    // Deletions record nothing; each moved file is recorded at its new place, in list order.
    EXPECT_EQ((StringList{Del(Dst("data\\tempovar.conf")), Del(Dst("data\\tvalarm.tvd"))}), inst.UninstallLines);
    // Entry 0 is the heading, so the first deletion comes right after it.
    EXPECT_EQ("Deleting File: help.pdf  OK", log[1]);
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Copy File: tempovar.conf to data\\tempovar.conf  OK"));
}

TEST_F(InstallerFixture, UpgradeNeverReplacesDataTheUserAlreadyHas) {
    MakeInstallFolder();
    CreateDirectoryA(Dst("data").c_str(), nullptr);
    WriteText(Dst("data\\tempovar.conf"), "user settings");
    WriteText(Dst("tempovar.conf"), "payload default from the last install");
    WriteText(Dst("tvclocks.tvd"), "stray 5.5 file");
    EXPECT_TRUE(UpgradeFrom55(inst));
    EXPECT_EQ("user settings", ReadText(Dst("data\\tempovar.conf")));
    EXPECT_EQ("payload default from the last install", ReadText(Dst("tempovar.conf")));
    EXPECT_EQ("stray 5.5 file", ReadText(Dst("data\\tvclocks.tvd"))) << "files data\\ lacks still move";
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                   "Keeping File: data\\tempovar.conf, tempovar.conf left in place"));
    // The copy left in place has its own line, so the uninstaller removes it too.
    EXPECT_EQ((StringList{Del(Dst("data\\tempovar.conf")), Del(Dst("tempovar.conf")), Del(Dst("data\\tvclocks.tvd"))}),
              inst.UninstallLines);
}
