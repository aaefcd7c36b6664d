// The record of what installs made, alone.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/InstallRecord.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"

using Kind = RecordItem::Kind;

namespace {

std::vector<std::string> Describe(const std::vector<RecordItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(std::to_string(static_cast<int>(i.kind)) + " " + i.path + " " + i.target);
    return out;
}

} // namespace

TEST(InstallRecord, EachItemIsOnDiskAsSoonAsItIsAddedAndReadBackWhole) {
    TestFolder t;
    const std::string inst = t.path();
    InstallRecord none(inst);
    EXPECT_FALSE(none.Found());
    EXPECT_TRUE(none.Items().empty());

    // \xE9 is e with an acute accent in the ANSI code page.
    const std::vector<RecordItem> items = {
        {Kind::Folder, inst + "map\\", ""},
        {Kind::File, inst + "map\\caf\xE9.dat", ""},
        {Kind::Link, "C:\\Menu\\Tempovar.lnk", inst + "tempovar.exe"},
        {Kind::Entry, "HKLM", ""},
    };
    {
        InstallRecord r(inst);
        r.Add(items[0]);
        // A run killed here leaves the first item recorded.
        EXPECT_EQ(Describe({items[0]}), Describe(InstallRecord(inst).Items()));
        r.Add({items[1], items[2], items[3]});
    }
    InstallRecord back(inst);
    EXPECT_TRUE(back.Found());
    EXPECT_EQ(Describe(items), Describe(back.Items()));
    ASSERT_NE(nullptr, back.Find(Kind::Link, "c:\\menu\\TEMPOVAR.LNK")) << "names compared as Windows does";
    EXPECT_EQ(inst + "tempovar.exe", back.Find(Kind::Link, "C:\\Menu\\Tempovar.lnk")->target);
    EXPECT_EQ(nullptr, back.Find(Kind::File, "C:\\Menu\\Tempovar.lnk")) << "of another kind";
    // Held as UTF-8: no code page reads it otherwise.
    const std::string text = ReadText(back.FilePath());
    EXPECT_NE(std::string::npos, text.find("caf\xC3\xA9.dat")) << text;
}

TEST(InstallRecord, AFileOfThatNameThatIsNoRecordIsNotOne) {
    TestFolder t;
    for (const char* text : {"", "F\tC:\\x\r\n", "Some other program's install.rec\r\nF\tC:\\x\r\n"}) {
        WriteText(t / InstallRecord::kFileName, text);
        InstallRecord r(t.path());
        EXPECT_FALSE(r.Found()) << text;
        EXPECT_TRUE(r.Items().empty()) << text;
    }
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

    r.Remove(Kind::File, b);
    EXPECT_EQ(nullptr, InstallRecord(t.path()).Find(Kind::File, b));
    EXPECT_EQ(3u, InstallRecord(t.path()).Items().size());
}
