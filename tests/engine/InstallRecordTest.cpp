// The record of what installs made, alone: its form on disk, what it may
// name, a copy's and a moved install's record, and damage.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/InstallRecord.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

using Kind = RecordItem::Kind;

namespace {

std::string Lower(std::string s) {
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

std::vector<std::string> Describe(const std::vector<RecordItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(std::to_string(static_cast<int>(i.kind)) + " " + i.path + " " + i.target);
    return out;
}

// Two of setup's shortcuts, and a desktop of the test's own.
RecordBounds Bounds(const std::string& desktop) {
    RecordBounds b;
    b.shortcuts = {{"Tempovar.lnk", "tempovar.exe"}, {"Lap Timer.lnk", "tvtimer.exe"}};
    b.shortcutFolders = {desktop};
    b.groupRoots = {plat::ParentFolder(desktop) + "Start Menu\\"};
    return b;
}

} // namespace

TEST(InstallRecord, EachItemIsOnDiskAsSoonAsItIsAddedAndReadBackWhole) {
    TestFolder t;
    const std::string inst = t / "inst\\", menu = t / "Menu\\";
    CreateDirectoryA(inst.c_str(), nullptr);
    InstallRecord none(inst);
    EXPECT_FALSE(none.Found());
    EXPECT_TRUE(none.Items().empty());

    // \xE9 is e with an acute accent in the ANSI code page.
    const std::vector<RecordItem> items = {
        {Kind::Folder, inst + "map\\", ""},
        {Kind::File, inst + "map\\caf\xE9.dat", ""},
        {Kind::Folder, menu, ""},
        {Kind::Link, menu + "Tempovar.lnk", inst + "tempovar.exe"},
        {Kind::Entry, "HKLM", ""},
    };
    {
        InstallRecord r(inst);
        r.Add(items[0]);
        // A run killed here leaves the first item recorded.
        EXPECT_EQ(Describe({items[0]}), Describe(InstallRecord(inst).Items()));
        r.Add({items[1], items[2], items[3], items[4]});
    }
    InstallRecord back(inst, Bounds(t / "Desktop\\"));
    EXPECT_TRUE(back.Found());
    EXPECT_EQ("", back.Damage());
    EXPECT_EQ(Describe(items), Describe(back.Items()));
    ASSERT_NE(nullptr, back.Find(Kind::Link, Lower(menu) + "TEMPOVAR.LNK")) << "names compared as Windows does";
    EXPECT_EQ(nullptr, back.Find(Kind::File, menu + "Tempovar.lnk")) << "of another kind";
    // UTF-8, the install's own paths relative to its folder, the folder it
    // was written for, and a seal after each addition.
    const std::string text = ReadText(back.FilePath());
    EXPECT_EQ(0u, text.find("Tempovar setup record 2\r\nW\t")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\nF\t.\\map\\caf\xC3\xA9.dat\r\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("F\t" + inst)) << text;
    size_t seals = 0;
    for (size_t at = text.find("\r\nS\t"); at != std::string::npos; at = text.find("\r\nS\t", at + 1)) ++seals;
    EXPECT_EQ(2u, seals) << text;
}

TEST(InstallRecord, AFileOfThatNameThatIsNoRecordIsNotOne) {
    TestFolder t;
    for (const char* text : {"", "F\tC:\\x\r\n", "Some other program's install.rec\r\nF\tC:\\x\r\n"}) {
        WriteText(t / InstallRecord::kFileName, text);
        InstallRecord r(t.path());
        EXPECT_FALSE(r.Found()) << text;
        EXPECT_TRUE(r.Items().empty()) << text;
    }
    // One another program holds cannot be read: it says so.
    WriteText(t / InstallRecord::kFileName, "Tempovar setup record 2\r\n");
    plat::FileHandle held = HoldExclusively(t / InstallRecord::kFileName);
    EXPECT_TRUE(InstallRecord(t.path()).Held());
}

TEST(InstallRecord, DamageCostsOnlyTheBlockItTouches) {
    TestFolder t;
    std::vector<RecordItem> items;
    char name[32];
    for (int k = 0; k < 600; ++k) {
        snprintf(name, sizeof name, "map\\f%04d.map", k);
        items.push_back({Kind::File, t / name, ""});
    }
    // Written whole, and appended to a record that is whole: a seal after
    // every 256 items either way.
    for (const bool appended : {false, true}) {
        DeleteFileA((t / InstallRecord::kFileName).c_str());
        {
            InstallRecord r(t.path());
            if (appended) r.Add({Kind::File, t / "first.txt", ""});
            r.Add(items);
            if (!appended) r.Rebuild({});
        }
        const size_t first = appended ? 1 : 0;
        const std::string whole = ReadText(t / InstallRecord::kFileName);
        struct Case {
            const char* what;
            std::string from, to;
            size_t kept, damaged;
            const char* changed; // the item as damaged, among the damaged ones
        };
        // The first seal of the 600: "S\t" after their 256th.
        const size_t seal = whole.find("\r\nS\t", whole.find("f0255.map")) + 4;
        const Case cases[] = {
            {"a changed byte in the second block", "f0300.map", "g0300.map", 600 - 256, 256, "g0300.map"},
            {"a line of the second block that cannot be read", "F\t.\\map\\f0300.map", "?\t.\\map\\f0300.map",
             600 - 256, 255, nullptr},
            {"the first seal changed: its block, and the next checked from it", whole.substr(seal, 8),
             std::string(8, '0'), 600 - 512, 512, nullptr},
        };
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (appended ? ", appended" : ", written whole");
            std::string text = whole;
            const size_t at = text.find(c.from);
            ASSERT_NE(std::string::npos, at) << what;
            text.replace(at, c.from.size(), c.to);
            WriteText(t / InstallRecord::kFileName, text);
            const InstallRecord r(t.path());
            EXPECT_FALSE(r.Damage().empty()) << what;
            EXPECT_EQ(c.kept + first, r.Items().size()) << what << ": " << r.Damage();
            EXPECT_EQ(c.damaged, r.Damaged().size()) << what;
            EXPECT_TRUE(r.Find(Kind::File, t / "map\\f0599.map")) << what << ": the last block holds";
            if (c.changed) {
                EXPECT_TRUE(std::any_of(r.Damaged().begin(), r.Damaged().end(), [&](const RecordItem& i) {
                    return i.path == t / (std::string("map\\") + c.changed);
                })) << what;
            }
        }
    }
}

TEST(InstallRecord, WhatADamagedPartNamesIsBoundedAsItemsAre) {
    TestFolder t;
    {
        InstallRecord r(t.path());
        // As earlier runs wrote a folder inside a payload folder: its "\" twice.
        r.Add({{Kind::File, t / "tempovar.exe", ""}, {Kind::Folder, t / "map\\more\\\\", ""}});
    }
    {
        const InstallRecord r(t.path());
        EXPECT_EQ("", r.Damage()) << "the doubled \\ reads as one";
        ASSERT_EQ(2u, r.Items().size());
        EXPECT_EQ(t / "map\\more\\", r.Items()[1].path);
    }
    // Lines no seal covers: one inside the install, one outside it.
    WriteText(t / InstallRecord::kFileName, ReadText(t / InstallRecord::kFileName) + "F\t.\\map\\a.map\r\nF\tC:\\windows\\win.ini\r\n");
    const InstallRecord r(t.path());
    EXPECT_FALSE(r.Damage().empty());
    ASSERT_EQ(1u, r.Damaged().size());
    EXPECT_EQ(t / "map\\a.map", r.Damaged()[0].path);
}

TEST(InstallRecord, ARecordSavedAgainAsUtf16ReadsAsItWas) {
    TestFolder t;
    {
        InstallRecord r(t.path());
        r.Add({{Kind::File, t / "tempovar.exe", ""}, {Kind::Folder, t / "map\\", ""}});
    }
    const std::string utf8 = ReadText(t / InstallRecord::kFileName);
    for (bool big : {false, true}) {
        std::string utf16 = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : utf8) { // the record's text here is ASCII
            utf16 += big ? std::string{'\0', c} : std::string{c, '\0'};
        }
        WriteText(t / InstallRecord::kFileName, utf16);
        const InstallRecord r(t.path());
        EXPECT_TRUE(r.Found()) << big;
        EXPECT_EQ("", r.Damage()) << big;
        ASSERT_EQ(2u, r.Items().size()) << big;
        EXPECT_EQ(t / "map\\", r.Items()[1].path) << big;
    }
}

TEST(InstallRecord, ItemsThatCouldNotBeWrittenAreNotKept) {
    TestFolder t;
    InstallRecord r(t.path());
    r.Add({Kind::File, t / "a.txt", ""});
    {
        plat::FileHandle held = HoldExclusively(t / InstallRecord::kFileName);
        EXPECT_ANY_THROW(r.Add({Kind::File, t / "b.txt", ""}));
    }
    EXPECT_TRUE(r.Broken());
    ASSERT_EQ(1u, r.Items().size()) << "b.txt was never made: not this run's";
    EXPECT_EQ(t / "a.txt", r.Items()[0].path);
    // Once broken, the record goes on in memory only, for the uninstaller.
    r.Add({Kind::File, t / "c.txt", ""});
    EXPECT_EQ(2u, r.Items().size());
}

TEST(InstallRecord, CompactKeepsEachItemOnceInItsLastPlaceAndOnlyWhatExists) {
    TestFolder t;
    const std::string a = t / "a.txt", b = t / "b.txt", gone = t / "gone.txt", sub = t / "sub\\";
    WriteText(a, "a");
    WriteText(b, "b");
    CreateDirectoryA(sub.c_str(), nullptr);
    InstallRecord r(t.path());
    r.Add({{Kind::File, a, ""}, {Kind::Folder, sub, ""}, {Kind::File, gone, ""}, {Kind::Entry, "HKCU", ""},
           {Kind::File, b, ""}, {Kind::File, t / "A.TXT", ""}, {Kind::Folder, t / "gone\\", ""}});
    r.Compact();
    const std::vector<RecordItem> want = {
        {Kind::Folder, sub, ""}, {Kind::Entry, "HKCU", ""}, {Kind::File, b, ""}, {Kind::File, t / "A.TXT", ""}};
    EXPECT_EQ(Describe(want), Describe(r.Items()));
    EXPECT_EQ(Describe(want), Describe(InstallRecord(t.path()).Items())) << "the file holds the same";
    EXPECT_EQ("", InstallRecord(t.path()).Damage());

    r.Remove(Kind::File, b);
    EXPECT_EQ(nullptr, InstallRecord(t.path()).Find(Kind::File, b));
    EXPECT_EQ(3u, InstallRecord(t.path()).Items().size());
    EXPECT_FALSE(PathExists(t / ".install.rec.~tv")) << "the save's temporary is gone";
}

TEST(InstallRecord, KeepsTheVersionOfTheLastRunThroughAppendsRewritesAndDamage) {
    TestFolder t;
    const std::string a = t / "a.txt";
    WriteText(a, "a");
    {
        InstallRecord r(t.path());
        r.SetVersion("6.1.0"); // no record yet: written with the first items
        EXPECT_FALSE(PathExists(r.FilePath()));
        r.Add({Kind::File, a, ""});
    }
    EXPECT_EQ("6.1.0", InstallRecord(t.path()).Version());
    EXPECT_EQ(0u, ReadText(t / InstallRecord::kFileName).find("Tempovar setup record 2\r\nW\t" + t.path() +
                                                              "\r\nV\t6.1.0\r\n"));
    {
        InstallRecord r(t.path());
        r.SetVersion("6.0.0"); // appended and sealed at once
        EXPECT_EQ("6.0.0", InstallRecord(t.path()).Version());
        EXPECT_EQ("", InstallRecord(t.path()).Damage());
        r.Compact(); // rewritten whole: kept
    }
    EXPECT_EQ("6.0.0", InstallRecord(t.path()).Version());
    // A version past the last seal is not the install's; one that is no
    // version is a line that cannot be read.
    const std::string whole = ReadText(t / InstallRecord::kFileName);
    for (const char* added : {"V\t9.0.0\r\n", "V\t9.0 beta\r\nS\t00000000\r\n"}) {
        WriteText(t / InstallRecord::kFileName, whole + added);
        const InstallRecord r(t.path());
        EXPECT_EQ("6.0.0", r.Version()) << added;
        EXPECT_NE("", r.Damage()) << added;
    }
    // A record of a version that kept none.
    WriteText(t / InstallRecord::kFileName, "Tempovar setup record 1\r\nF\t" + a + "\r\n");
    EXPECT_EQ("", InstallRecord(t.path()).Version());
}

TEST(InstallRecord, NamesOnlyItsOwnFolderAndTheShortcutsSetupMakes) {
    TestFolder t;
    const std::string inst = t / "Apps\\Tempovar\\", desktop = t / "Desktop\\", group = t / "Menu\\Orvanne\\Tempovar\\";
    const std::string docs = t / "Documents\\", other = t / "Other\\";
    plat::CreateFolderChain(inst);
    struct Case {
        RecordItem item;
        bool kept;
    };
    const Case cases[] = {
        {{Kind::File, inst + "tempovar.exe", ""}, true},
        {{Kind::Folder, inst + "map\\", ""}, true},
        {{Kind::Folder, t / "Apps\\", ""}, true}, // a parent the install made
        {{Kind::Folder, group, ""}, true},        // a group that holds a shortcut of ours
        {{Kind::Folder, t / "Menu\\Orvanne\\", ""}, true},
        {{Kind::Folder, t / "Start Menu\\Old Group\\", ""}, true}, // a group in a start menu, its shortcuts gone
        {{Kind::Folder, t / "Start Menu\\", ""}, false},
        {{Kind::Folder, desktop, ""}, false}, // the shell's, though it holds a shortcut of ours
        {{Kind::Link, group + "Tempovar.lnk", inst + "tempovar.exe"}, true},
        {{Kind::Link, desktop + "Lap Timer.lnk", inst + "tvtimer.exe"}, true},
        {{Kind::Entry, "HKCU", ""}, true},
        {{Kind::Choice, "all-users", ""}, true},
        {{Kind::File, docs + "thesis.txt", ""}, false}, // a user's document
        {{Kind::File, "C:\\windows\\win.ini", ""}, false},
        {{Kind::File, other + "tool.exe", ""}, false}, // another program's file and folder
        {{Kind::Folder, other, ""}, false},
        {{Kind::Folder, inst.substr(0, 3), ""}, false}, // a drive's root
        {{Kind::Link, docs + "notes.txt", ""}, false},  // a plain file, no target
        {{Kind::Link, desktop + "Other.lnk", other + "tool.exe"}, false},
        {{Kind::Link, desktop + "Tempovar.lnk", other + "tool.exe"}, false}, // our name, another program's
        {{Kind::Link, desktop + "Tempovar.lnk", inst + "tvtimer.exe"}, false}, // not the file its name leads to
        {{Kind::Link, docs + "Tempovar.lnk", inst + "tempovar.exe"}, false},   // not where setup makes shortcuts
        {{Kind::Entry, "HKCR", ""}, false},
        {{Kind::Choice, "no-uninstall", ""}, false},
    };
    std::vector<RecordItem> all, kept;
    for (const auto& c : cases) {
        all.push_back(c.item);
        if (c.kept) kept.push_back(c.item);
    }
    InstallRecord(inst).Add(all);
    const InstallRecord r(inst, Bounds(desktop));
    EXPECT_EQ(Describe(kept), Describe(r.Items()));
    EXPECT_EQ(all.size() - kept.size(), r.Ignored().size());
    EXPECT_EQ("", r.Damage()) << "out of bounds is not damage";
}

TEST(InstallRecord, ACopysRecordSpeaksOfTheCopyAndLeavesTheOriginalItsShortcuts) {
    TestFolder t;
    const std::string a = t / "recA\\", b = t / "recB\\", desktop = t / "Desktop\\";
    plat::CreateFolderChain(a);
    plat::CreateFolderChain(b);
    InstallRecord(a).Add({{Kind::File, a + "tempovar.exe", ""},
                          {Kind::Folder, a + "data\\", ""},
                          {Kind::Link, desktop + "Tempovar.lnk", a + "tempovar.exe"},
                          {Kind::Entry, "HKCU", ""}});
    ASSERT_TRUE(CopyFileA((a + InstallRecord::kFileName).c_str(), (b + InstallRecord::kFileName).c_str(), FALSE));

    const InstallRecord copy(b, Bounds(desktop));
    EXPECT_EQ(a, copy.CopiedFrom());
    EXPECT_TRUE(copy.OriginalStands());
    EXPECT_EQ(Describe({{Kind::File, b + "tempovar.exe", ""}, {Kind::Folder, b + "data\\", ""}}),
              Describe(copy.Items()))
        << "its files are the copy's; the shortcut and the entry stay the original's";
    // The original, unchanged, still has all it had.
    EXPECT_EQ(4u, InstallRecord(a, Bounds(desktop)).Items().size());

    // Its record gone but its program there (an install of 5.5 keeps no
    // record): still standing.
    DeleteFileA((a + InstallRecord::kFileName).c_str());
    WriteText(a + "tempovar.exe", "program");
    EXPECT_TRUE(InstallRecord(b, Bounds(desktop)).OriginalStands());
    EXPECT_EQ(2u, InstallRecord(b, Bounds(desktop)).Items().size());
    // Moved: the original is gone, so its shortcut and entry came along.
    DeleteFileA((a + "tempovar.exe").c_str());
    InstallRecord moved(b, Bounds(desktop));
    EXPECT_FALSE(moved.OriginalStands());
    EXPECT_EQ(4u, moved.Items().size());
    // The first change writes it as the new folder's.
    moved.Add({Kind::File, b + "install.log", ""});
    const InstallRecord after(b, Bounds(desktop));
    EXPECT_EQ("", after.CopiedFrom());
    EXPECT_EQ(5u, after.Items().size());
    EXPECT_NE(std::string::npos, ReadText(after.FilePath()).find("W\t" + b + "\r\n"));
}

// The first format wrote absolute paths and no "written for" line: a copy of
// such an install is known by its files all lying in the one that stands.
TEST(InstallRecord, ACopyOfAnInstallOfTheFirstFormatLeavesTheOriginalItsShortcuts) {
    TestFolder t;
    const std::string a = t / "recA\\", b = t / "recB\\", desktop = t / "Desktop\\";
    plat::CreateFolderChain(a);
    plat::CreateFolderChain(b);
    const std::string v1 = "Tempovar setup record 1\r\nF\t" + a + "tempovar.exe\r\nD\t" + a + "data\\\r\nF\t" + a +
                           "data\\clocks.tvd\r\nL\t" + desktop + "Tempovar.lnk\t" + a + "tempovar.exe\r\n";
    WriteText(a + InstallRecord::kFileName, v1);
    WriteText(b + InstallRecord::kFileName, v1);

    const InstallRecord copy(b, Bounds(desktop));
    EXPECT_EQ(a, copy.CopiedFrom());
    EXPECT_TRUE(copy.OriginalStands());
    EXPECT_EQ(Describe({{Kind::File, b + "tempovar.exe", ""},
                        {Kind::Folder, b + "data\\", ""},
                        {Kind::File, b + "data\\clocks.tvd", ""}}),
              Describe(copy.Items()));
    // In its own folder it is the install's, as it always was.
    const InstallRecord original(a, Bounds(desktop));
    EXPECT_EQ("", original.CopiedFrom());
    EXPECT_EQ(4u, original.Items().size());
    // Files in two places that hold no install: nothing is inferred.
    WriteText(b + InstallRecord::kFileName, "Tempovar setup record 1\r\nF\t" + t / "x\\one.txt" + "\r\nF\t" +
                                                t / "y\\two.txt" + "\r\n");
    EXPECT_EQ("", InstallRecord(b, Bounds(desktop)).CopiedFrom());
}

TEST(InstallRecord, DamageIsFoundAndWhatWasSealedBeforeItIsRead) {
    TestFolder t;
    const std::string inst = t.path();
    InstallRecord r(inst);
    r.Add({Kind::File, inst + "a.txt", ""});
    r.Add({Kind::File, inst + "b.txt", ""});
    const std::string whole = ReadText(r.FilePath());
    const size_t secondBatch = whole.find("F\t.\\b.txt");
    ASSERT_NE(std::string::npos, secondBatch) << whole;
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        size_t items; // read
        bool damaged;
    };
    const Case cases[] = {
        {"whole", whole, 2, false},
        {"with a byte-order mark", "\xEF\xBB\xBF" + whole, 2, false},
        {"with LF line ends", replace(whole, "\r\n", "\n"), 2, false},
        {"with CR line ends", replace(whole, "\r\n", "\r"), 2, false},
        {"cut mid-line", whole.substr(0, secondBatch + 5), 1, true},
        {"cut before its last seal", whole.substr(0, whole.rfind("S\t")), 1, true},
        {"with garbage after whole lines", whole + "\x13\x9c\xff garbage\r\n\x01", 2, true},
        {"with a line added", replace(whole, "F\t.\\b.txt", "F\t.\\b.txt\r\nF\t.\\c.txt"), 1, true},
        {"with a line changed", replace(whole, "F\t.\\b.txt", "F\t.\\x.txt"), 1, true},
        {"the header alone", "Tempovar setup record 2\r\n", 0, true},
    };
    for (const auto& c : cases) {
        WriteText(r.FilePath(), c.text);
        InstallRecord read(inst);
        EXPECT_TRUE(read.Found()) << c.what;
        EXPECT_EQ(c.items, read.Items().size()) << c.what;
        EXPECT_EQ(c.damaged, !read.Damage().empty()) << c.what << ": " << read.Damage();
        if (!c.damaged) continue;
        // Rebuilt whole with what is proven, the damage is gone.
        read.Rebuild({{Kind::File, inst + "b.txt", ""}, {Kind::File, "C:\\windows\\win.ini", ""}});
        const InstallRecord again(inst);
        EXPECT_EQ("", again.Damage()) << c.what;
        EXPECT_NE(nullptr, again.Find(Kind::File, inst + "b.txt")) << c.what;
        EXPECT_EQ(nullptr, again.Find(Kind::File, "C:\\windows\\win.ini")) << c.what << ": proven or not, out of bounds";
    }
}

TEST(InstallRecord, ASaveOfSetupsOwnFileRecordsItsTemporaryFirst) {
    TestFolder t;
    InstallRecord r(t.path());
    r.Add({Kind::File, t / "install.log", ""});
    r.SaveOwnFile({"line"}, t / "install.log");
    EXPECT_EQ("line\r\n", ReadText(t / "install.log"));
    EXPECT_NE(nullptr, InstallRecord(t.path()).Find(Kind::File, t / ".install.log.~tv"));
    EXPECT_FALSE(PathExists(t / ".install.log.~tv"));
    // A save that cannot be renamed into place (a folder has the name):
    // what it recorded still names its temporary, which is gone.
    CreateDirectoryA((t / "uninstall.bat").c_str(), nullptr);
    EXPECT_THROW(r.SaveOwnFile({"x"}, t / "uninstall.bat", true), plat::PlatformError);
    EXPECT_NE(nullptr, InstallRecord(t.path()).Find(Kind::File, t / ".uninstall.bat.~tv"));
    EXPECT_FALSE(PathExists(t / ".uninstall.bat.~tv"));
}
