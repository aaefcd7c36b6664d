// Whose a file found in the install folder is: the record's word where it
// speaks for the folder, the payload's bytes, setup's own files by how they
// begin.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/InstallRecord.h"
#include "platform/FileSystem.h"
#include "setup/FileClaims.h"
#include "plan/Product.h"

#include <windows.h>


namespace {

// A payload, and an install folder holding another program's files beside
// a few of setup's.
struct Folder {
    TestFolder t;
    std::string pac = t / "pac\\", inst = t / "inst\\";
    Folder() {
        for (const auto& f : {pac, inst}) plat::CreateFolderChain(f);
        WriteText(pac + "tempovar.exe", "our program");
        WriteText(pac + "Readme.txt", "our readme");
        WriteText(inst + "tempovar.exe", "another program");
        WriteText(inst + "Readme.txt", "our readme"); // byte for byte the payload's
    }
    bool Ours(const InstallRecord& record, const std::string& name, bool copied = true) const {
        return FileClaims({record, inst, pac}).IsOurs(name, copied);
    }
};

} // namespace

TEST(FileClaims, ARecordProvesWhatItNamesForItsOwnFolderOnly) {
    Folder f;
    {
        const InstallRecord none(f.inst);
        EXPECT_FALSE(f.Ours(none, "tempovar.exe")) << "no record, other bytes";
        EXPECT_TRUE(f.Ours(none, "Readme.txt")) << "the payload's very bytes: replacing it loses nothing";
        EXPECT_FALSE(f.Ours(none, "Readme.txt", false)) << "not a copy of the run's: its bytes prove nothing";
    }
    // A header alone names nothing.
    WriteText(f.inst + InstallRecord::kFileName, "Tempovar setup record 2\r\n");
    {
        const InstallRecord header(f.inst);
        ASSERT_TRUE(header.Found());
        EXPECT_FALSE(f.Ours(header, "tempovar.exe"));
        EXPECT_TRUE(f.Ours(header, InstallRecord::kFileName)) << "the record itself is setup's";
    }
    // A record that names the file, in another case.
    DeleteFileA((f.inst + InstallRecord::kFileName).c_str());
    {
        InstallRecord rec(f.inst);
        rec.Add({RecordItem::Kind::File, f.inst + "TEMPOVAR.EXE", ""});
    }
    {
        const InstallRecord rec(f.inst);
        EXPECT_TRUE(f.Ours(rec, "tempovar.exe"));
        EXPECT_FALSE(f.Ours(rec, "tvlib.dll", false)) << "not named";
    }
    // The same record copied into another folder while its install stands:
    // it speaks for that install, not for the copy's folder.
    TestFolder other;
    const std::string copy = other / "copy\\";
    plat::CreateFolderChain(copy);
    ASSERT_TRUE(CopyFileA((f.inst + InstallRecord::kFileName).c_str(), (copy + InstallRecord::kFileName).c_str(), TRUE));
    WriteText(copy + "tempovar.exe", "another program");
    {
        const InstallRecord copied(copy);
        ASSERT_TRUE(copied.OriginalStands());
        EXPECT_FALSE(FileClaims({copied, copy, f.pac}).IsOurs("tempovar.exe", true));
    }
}

TEST(FileClaims, SetupsOwnFilesAreKnownByHowTheyBegin) {
    Folder f;
    const InstallRecord none(f.inst);
    struct Case {
        const char* name;
        const char* text;
        bool ours;
    };
    const Case cases[] = {
        {"uninstall.bat", "REM Tempovar Uninstaller\r\nREM Created by Tempovar setup\r\n", true},
        {"uninstall.bat", "@echo off\r\nREM Tempovar Uninstaller\r\n", false},
        {"uninstall.bat", "REM Tempovar Uninstaller, or so it says\r\n", false},
        {"install.log", "20270102-10:00:00:  Starting Install\r\n", true},
        {"install.log", "Starting Install\r\n", false},
        {"install.log", "another program's log\r\n", false},
        {"install.rec", "", true}, // emptied: damage, and nothing else writes it there
        {"install.rec", "another program's file\r\n", false},
    };
    for (const Case& c : cases) {
        WriteText(f.inst + c.name, c.text);
        const InstallRecord record(f.inst);
        EXPECT_EQ(c.ours, f.Ours(record, c.name, false)) << c.name << ": " << c.text;
        DeleteFileA((f.inst + c.name).c_str());
    }
}

// A record names inside its folder only what a run of this product makes
// there: a line of any other name, sealed or not, is left out.
TEST(FileClaims, ARecordOfThisProductNamesOnlyWhatItsRunsMakeInTheFolder) {
    Folder f;
    using K = RecordItem::Kind;
    struct Case {
        K kind;
        const char* relative;
        bool kept;
    };
    const Case cases[] = {
        {K::File, "tempovar.exe", true},
        {K::File, "TVLIB.DLL", true},
        {K::File, "tempovar.conf", true},
        {K::File, "install.rec", true},
        {K::File, ".tempovar.exe.~tv", true},   // a copy's temporary
        {K::File, ".tvlib.dll.2.~tv", true},    // ...where that name was taken
        {K::File, ".1a2b3c.~tv", true},         // ...near the length limit
        {K::File, "map\\tiles\\0001.tvm", true}, // anything in the product's folders
        {K::File, "data\\location.tvd", true},
        {K::File, ".~tv\\copy-12.~tv", true},
        {K::Folder, "map\\tiles\\", true},
        {K::Folder, ".~tv\\", true},
        {K::File, "notes.txt", false}, // the user's, beside the program
        {K::File, ".notes.txt.~tv", false},
        {K::File, "tempovar.exe.bak", false},
        {K::File, "tvclocks.tvd", false}, // 5.5's data is moved into data\, never recorded here
        {K::File, "mine\\notes.txt", false},
        {K::Folder, "emptyuserdir\\", false},
        {K::Folder, "mapping\\", false},
        {K::Folder, "tempovar.exe\\", false},
    };
    std::vector<RecordItem> all;
    std::vector<std::string> kept;
    for (const auto& c : cases) {
        all.push_back({c.kind, f.inst + c.relative, ""});
        if (c.kept) kept.push_back(f.inst + c.relative);
    }
    InstallRecord(f.inst).Add(all);
    const InstallRecord r(f.inst, ProductRecordBounds());
    EXPECT_EQ("", r.Damage());
    std::vector<std::string> read;
    for (const auto& i : r.Items()) read.push_back(i.path);
    EXPECT_EQ(kept, read);
    EXPECT_EQ(all.size() - kept.size(), r.Ignored().size());
    WriteText(f.inst + "notes.txt", "the user's notes");
    EXPECT_FALSE(f.Ours(r, "notes.txt", false)) << "a line naming it proves nothing";
    EXPECT_TRUE(f.Ours(r, "tempovar.exe"));
}
