// Which shortcuts and files a run may replace or remove, decided alone from
// a record and what is on disk.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/OrvFiles.h"
#include "engine/Ownership.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"

#include <windows.h>

#include <algorithm>

using Kind = RecordItem::Kind;

namespace {

// Two installs, a desktop and a program group under one test folder.
struct Installs {
    TestFolder t;
    std::string a = t / "A\\", b = t / "B\\", desktop = t / "Desktop\\", group = t / "Menu\\Tempovar\\";
    Installs() {
        for (const auto& f : {a, b, desktop, group}) plat::CreateFolderChain(f);
        for (const auto& f : {a, b}) WriteText(f + "tempovar.exe", "program");
    }
    RecordBounds Bounds() const {
        RecordBounds r;
        r.shortcuts = {{"Tempovar.lnk", "tempovar.exe"}, {"UnInstall Tempovar.lnk", "uninstall.bat"}};
        r.shortcutFolders = {desktop};
        return r;
    }
    static void Link(const std::string& file, const std::string& target) {
        CreateLink(file, target, "", "", "", 0, "", 0);
    }
};

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST(Ownership, AShortcutIsOursOnlyAsARealShortcutThatLeadsWhereItWasMadeTo) {
    Installs i;
    const std::string link = i.desktop + "Tempovar.lnk", target = i.a + "tempovar.exe";
    EXPECT_FALSE(IsRecordedShortcut(link, target)) << "not there";
    WriteText(link, "a plain file of the user's");
    EXPECT_FALSE(IsRecordedShortcut(link, target));
    EXPECT_FALSE(IsRecordedShortcut(link, "")) << "no target read, none recorded: still no shortcut";
    Installs::Link(link, i.b + "tempovar.exe");
    EXPECT_FALSE(IsRecordedShortcut(link, target)) << "leads elsewhere now";
    Installs::Link(link, target);
    EXPECT_TRUE(IsRecordedShortcut(link, target));

    // Removed only while still the one recorded, and not when made again.
    const std::vector<RecordItem> earlier{{Kind::Link, link, target},
                                          {Kind::Link, i.group + "Tempovar.lnk", target},
                                          {Kind::Link, i.desktop + "Gone.lnk", target}};
    WriteText(i.group + "Tempovar.lnk", "plain");
    EXPECT_EQ(std::vector<std::string>{link}, ShortcutsToRemove(earlier, {}));
    EXPECT_TRUE(ShortcutsToRemove(earlier, {i.desktop + "TEMPOVAR.LNK"}).empty());
}

TEST(Ownership, AnotherInstallsShortcutIsTakenOverButNeverFromTheInstallThisIsACopyOf) {
    Installs i;
    const std::string link = i.desktop + "Tempovar.lnk", inA = i.a + "tempovar.exe";
    InstallRecord(i.a).Add({Kind::Link, link, inA});
    // Its line in this version's form and in an earlier one's; another file's line stays.
    plat::SaveLinesToFile({"if exist \"" + link + "\" del \"" + link + "\"", "del \"" + link + "\"", "del \"" + inA + "\""},
                          i.a + "uninstall.bat", plat::CodePage::Console);
    Installs::Link(link, inA);

    // B a copy of A, A still there: A keeps it.
    ASSERT_TRUE(CopyFileA((i.a + InstallRecord::kFileName).c_str(), (i.b + InstallRecord::kFileName).c_str(), FALSE));
    std::string from;
    {
        InstallRecord copy(i.b, i.Bounds());
        EXPECT_FALSE(MayReplaceShortcut(copy, link, inA, from));
        EXPECT_NE(nullptr, InstallRecord(i.a, i.Bounds()).Find(Kind::Link, link));
    }
    // B another install: it takes the shortcut over, and A no longer names
    // it; not while A's record is damaged (rewriting it would lose the rest).
    DeleteFileA((i.b + InstallRecord::kFileName).c_str());
    InstallRecord other(i.b, i.Bounds());
    const std::string whole = ReadText(i.a + InstallRecord::kFileName);
    WriteText(i.a + InstallRecord::kFileName, whole + "garbage");
    EXPECT_FALSE(MayReplaceShortcut(other, link, inA, from));
    EXPECT_EQ(whole + "garbage", ReadText(i.a + InstallRecord::kFileName));
    WriteText(i.a + InstallRecord::kFileName, whole);
    EXPECT_TRUE(MayReplaceShortcut(other, link, inA, from));
    EXPECT_EQ(i.a, from);
    EXPECT_EQ(whole, ReadText(i.a + InstallRecord::kFileName)) << "the question alone changes nothing";
    TakeOverShortcut(other, link, from, "uninstall.bat");
    EXPECT_EQ(nullptr, InstallRecord(i.a, i.Bounds()).Find(Kind::Link, link));
    EXPECT_EQ(std::vector<std::string>{"del \"" + inA + "\""}, plat::LoadLinesFromFile(i.a + "uninstall.bat"));
    // One that leads nowhere readable is nobody's to replace.
    EXPECT_FALSE(MayReplaceShortcut(other, link, "", from));
}

TEST(Ownership, LeftoversAreTheTemporariesARunRecorded) {
    Installs i;
    const std::string inst = i.a;
    plat::CreateFolderChain(inst + ".~tv\\");
    plat::CreateFolderChain(inst + "map\\");
    const char* const files[] = {".install.log.~tv", ".uninstall.bat.~tv", "map\\.a.dat.~tv", "map\\b.dat.~tv",
                                 "map\\.users.~tv", ".~tv\\copy-12.~tv"};
    for (const char* f : files) WriteText(inst + f, "left");
    InstallRecord r(inst);
    r.Add({{Kind::Folder, inst + ".~tv\\", ""},
           {Kind::File, inst + ".install.log.~tv", ""}, // a save killed before its rename
           {Kind::File, inst + "map\\.a.dat.~tv", ""},  // a copy's, beside its file
           {Kind::File, inst + "map\\b.dat", ""}});      // an earlier version's NAME.~tv beside it
    const std::vector<std::string> left = Leftovers(r, ".~tv\\", {"", "map\\"}, {"map\\b.dat"}, nullptr);
    for (const char* f : {".install.log.~tv", "map\\.a.dat.~tv", "map\\b.dat.~tv", ".~tv\\copy-12.~tv"})
        EXPECT_TRUE(Has(left, f)) << f;
    // Never recorded: the user's.
    EXPECT_FALSE(Has(left, ".uninstall.bat.~tv"));
    EXPECT_FALSE(Has(left, "map\\.users.~tv"));
    EXPECT_EQ(4u, left.size());
}

TEST(Ownership, ADamagedRecordIsRebuiltOnlyFromWhatIsProvenOnDisk) {
    Installs i;
    const std::string inst = i.a;
    WriteText(inst + "uninstall.bat", "script");
    plat::CreateFolderChain(i.t / "Elsewhere\\");
    plat::CreateFolderChain(i.t / "Menu\\Other\\");
    Installs::Link(i.desktop + "Tempovar.lnk", inst + "tempovar.exe");
    Installs::Link(i.group + "Tempovar.lnk", inst + "tempovar.exe");
    Installs::Link(i.group + "UnInstall Tempovar.lnk", inst + "uninstall.bat");
    Installs::Link(i.desktop + "UnInstall Tempovar.lnk", inst + "tempovar.exe"); // not the file of its name
    Installs::Link(i.t / "Elsewhere\\Tempovar.lnk", inst + "tempovar.exe");      // not a folder setup uses
    WriteText(i.t / "Menu\\Other\\Tempovar.lnk", "plain");
    InstallRecord r(inst, i.Bounds());
    const std::vector<RecordItem> proven =
        ProvenItems(r, {i.group, i.desktop, i.t / "Menu\\Other\\"}, {"tempovar.exe", "tvlib.dll", "uninstall.bat"});
    std::vector<std::string> got;
    for (const auto& p : proven) got.push_back(std::to_string(static_cast<int>(p.kind)) + " " + p.path);
    const std::vector<std::string> want{"2 " + i.desktop + "Tempovar.lnk",
                                        "2 " + i.group + "Tempovar.lnk",
                                        "2 " + i.group + "UnInstall Tempovar.lnk",
                                        "1 " + i.group,
                                        "0 " + inst + "tempovar.exe",
                                        "0 " + inst + "uninstall.bat"};
    EXPECT_EQ(want, got);
    const KeptChoices kept = ChoicesOf({{Kind::Entry, "HKLM", ""}, {Kind::Choice, "all-users", ""}});
    EXPECT_TRUE(kept.allUsers && kept.registered);
}
