// The install record is input like any other file in the folder: a copied,
// moved, planted or damaged record, a save killed halfway and a record held
// by another program never make a run or its uninstaller remove or orphan
// anything.
#include "RunFixture.h"

#include "engine/InstallRecord.h"
#include "platform/FileSystem.h"
#include "setup/AppsEntry.h"
#include "setup/DefaultFolders.h"
#include "setup/InstallRun.h"

#include <algorithm>
#include <map>

using plat::StringList;

namespace {

// The whole line has to match, so a log check through this pins the full wording and every path in
// it. HasText is the looser form.
bool Has(const StringList& list, const std::string& line) {
    return std::find(list.begin(), list.end(), line) != list.end();
}

// Matches a part anywhere in a line. In the negative checks this is the stronger form, since no
// line may hold the text in whatever context; an empty part would match the first line there is.
bool HasText(const StringList& list, const std::string& part) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Every file under a folder, hidden ones too, with its bytes.
void Snapshot(const std::string& folder, const std::string& rel, std::map<std::string, std::string>& out) {
    // rel is either empty or ends in a backslash, so the three parts join into a search pattern.
    // Inside the subfolder map it is "map\", and a file x.dat there gets the key "map\x.dat".
    for (const auto& e : plat::EnumerateFolder(folder + rel + "*")) {
        // Without this the "." entry would send the recursion into the same folder again without
        // end, and ".." would lead it out of the tree.
        if (e.name == "." || e.name == "..") continue;
        // A folder gets no entry of its own, only the files below it do. An empty folder is
        // therefore invisible in a snapshot, and tests that care about one check it with
        // PathExists.
        if (e.IsFolder())
            Snapshot(folder, rel + e.name + "\\", out);
        else
            out[rel + e.name] = ReadText(folder + rel + e.name);
    }
}
// The keys are relative and sorted, so snapshots taken at different times compare with == and name
// both missing files and changed bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    Snapshot(folder, "", out);
    return out;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: it would be found at each
    // position and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Both paths must end in a separator, because relative names are appended directly. Empty folders
// are not carried over, as the snapshot lists files only. A failed ASSERT in here leaves this
// function but not the calling test.
void CopyTree(const std::string& from, const std::string& to) {
    plat::CreateFolderChain(to);
    for (const auto& [rel, text] : Snapshot(from)) {
        // CopyFileA does not create folders, so the parent of each file has to exist first.
        plat::CreateFolderChain(plat::ExtractFolder(to + rel));
        ASSERT_TRUE(CopyFileA((from + rel).c_str(), (to + rel).c_str(), FALSE)) << rel;
    }
}

} // namespace

// Go reads inst at the moment it is called, so a test redirects the next run by assigning inst.
// Links does not depend on inst: the shortcuts keep their places when the install folder changes.
class RecordInput : public RunFixture {
protected:
    // The shortcuts a run with every box checked makes.
    std::vector<std::string> Links() const {
        // Nine paths in all: one on the desktop, one in the startup folder and seven in the group.
        // Tests use the list both to prove the shortcuts exist and to prove they are gone.
        std::vector<std::string> links{desktop + "Tempovar.lnk", startup + "Tempovar.lnk"};
        for (const char* l : {"Tempovar.lnk", "Lap Timer.lnk", "Shift Editor.lnk", "Places Editor.lnk",
                              "Clock Server.lnk", "Tempovar User Guide.lnk", "UnInstall Tempovar.lnk"})
            links.push_back(group + l);
        return links;
    }
    // Go, with the window's defaults or the arguments given; the exit code.
    int Go(std::vector<std::string> extra = {}) {
        // Cleared so that errors[0] in a failure message comes from this run and not from an
        // earlier one in the same test.
        errors.clear();
        std::vector<std::string> args{"--sourcepath", pac, "--destination", inst};
        args.insert(args.end(), extra.begin(), extra.end());
        TFSetup& f = Open(args);
        // The arguments name no program group, so it goes in through the field, and it has to be
        // there before the click that starts the run.
        f.eProgramGroup.SetFieldText(group);
        f.sbGo.Click();
        return f.ExitCode();
    }
    unsigned long Uninstall(const std::string& folder) { return RunAndWait("cmd.exe /c uninstall.bat", folder); }
    // A run whose record another program holds from the log line that
    // holds `from` on; its result and its log.
    struct HeldRun {
        RunResult result;
        StringList lines;
        // Stays false when the awaited log line never came. Tests assert it first, because
        // otherwise they would be judging an ordinary, undisturbed run.
        bool held = false;
    };
    HeldRun RunHoldingRecordFrom(const std::string& from) {
        std::unique_ptr<TInstaller> in = CreateDefaultInstaller();
        in->SourcePath = pac;
        RunChoices choices;
        choices.installFolder = inst;
        choices.groupFolder = group;
        // Declared outside the callback so that the hold lasts through the rest of the run. It
        // ends when this function returns, which leaves the record free for the uninstall that
        // follows.
        plat::FileHandle held;
        InstallRun run(*in, choices, [&](const std::string& line) {
            // Testing the handle first makes the first matching line the one that counts; later
            // matches must not try to open a file that is already held exclusively.
            if (!held && line.find(from) != std::string::npos) held = HoldExclusively(inst + InstallRecord::kFileName);
        });
        // Braced initializers are evaluated from left to right, so Run has finished before the
        // lines and the held flag are read. Reordering the members of HeldRun would break this.
        HeldRun r{run.Run(), run.Lines(), static_cast<bool>(held)};
        return r;
    }
    // What the uninstall of a folder left there (under Wine the folder
    // itself stays, empty: cmd holds the script open while it runs).
    std::string LeftIn(const std::string& folder) {
        // Each name is followed by a space, so a single leftover reads "notes.txt " with the
        // space. An empty result means no files, though empty folders may remain.
        std::string left;
        for (const auto& [rel, text] : Snapshot(folder)) left += rel + " ";
        return left;
    }
};

TEST_F(RecordInput, ACopiedInstallLeavesTheOriginalWholeAndItsUninstallWorking) {
    ASSERT_EQ(ExitCode::Success, Go());
    // The first folder's path is kept by value here, since inst is pointed at the copy further
    // down.
    const std::string a = inst, b = t / "copy\\";
    const auto files = Snapshot(a);
    std::map<std::string, std::string> links;
    // The shortcuts lie outside the install folder, so the snapshot of the files does not cover
    // them and their bytes are kept separately.
    for (const auto& l : Links()) links[l] = ReadText(l);
    CopyTree(a, b);

    // Into the copy, with every shortcut, then with none.
    inst = b;
    ASSERT_EQ(ExitCode::Success, Go()) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(Has(LogMessages(), "This folder holds a copy of the install in " + a +
                                       ": that install keeps its shortcuts and its entry"));
    // This run wants no shortcuts although the copied record came from an install that made them.
    // The comparisons below come after both runs and the copy's uninstall, so damage by one of the
    // three shows up.
    ASSERT_EQ(ExitCode::Success, Go({"--no-group", "--no-desktop", "--no-startup"}));
    EXPECT_EQ(0u, Uninstall(b));
    EXPECT_EQ("", LeftIn(b));
    EXPECT_EQ(files, Snapshot(a)) << "the original's files, byte for byte";
    for (const auto& [link, bytes] : links) EXPECT_EQ(bytes, ReadText(link)) << link;

    // The original's own uninstall still removes all it made.
    EXPECT_EQ(0u, Uninstall(a));
    EXPECT_EQ("", LeftIn(a));
    for (const auto& l : Links()) EXPECT_FALSE(PathExists(l)) << l;
}

TEST_F(RecordInput, AMovedInstallTakesItsShortcutsAlong) {
    ASSERT_EQ(ExitCode::Success, Go());
    const std::string a = inst, b = t / "moved\\";
    // A real rename, so the old folder is gone afterwards; that is the difference from the copied
    // install above. The trailing separators come off because the call names the folders
    // themselves.
    ASSERT_TRUE(MoveFileExA(plat::ExcludeTrailingSeparator(a).c_str(), plat::ExcludeTrailingSeparator(b).c_str(), 0));
    inst = b;
    ASSERT_EQ(ExitCode::Success, Go()) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(Has(LogMessages(), "This install was moved here from " + a));
    // ExtractFolder keeps the trailing separator, so the result compares directly with b. Each
    // shortcut, the uninstaller's included, must now lead into the new folder.
    for (const auto& l : Links()) EXPECT_EQ(b, plat::ExtractFolder(plat::ReadShellLinkTarget(l))) << l;
    EXPECT_EQ(0u, Uninstall(b));
    EXPECT_EQ("", LeftIn(b));
    for (const auto& l : Links()) EXPECT_FALSE(PathExists(l)) << l;
    EXPECT_FALSE(PathExists(group));
}

TEST_F(RecordInput, PlantedLinesNameNothingTheRunOrTheUninstallTouches) {
    const std::string docs = t / "Documents\\", other = t / "Other Program\\", empty = t / "Empty\\";
    const std::string win = plat::WindowsFolder() + "\\win.ini";
    const std::string winText = ReadText(win);
    // "<missing>" is the text ReadText gives for an absent file. Without a real win.ini the later
    // comparison would prove nothing.
    ASSERT_NE("<missing>", winText);
    // The destructor also runs when an ASSERT leaves the test early, so a Windows file deleted by
    // a failing run is put back. A file that still exists is not rewritten.
    struct Restore {
        std::string file, text;
        ~Restore() {
            if (!PathExists(file)) WriteText(file, text);
        }
    } restore{win, winText};
    for (const auto& f : {docs, other, empty}) plat::CreateFolderChain(f);
    const std::string otherLink = desktop + "Other Program.lnk";
    struct RemoveLink {
        std::string link;
        ~RemoveLink() { DeleteFileA(link.c_str()); }
    } removeLink{otherLink};
    using K = RecordItem::Kind;
    // Each item is kind, path and target, with the target filled in for shortcuts whose
    // destination matters. The same list is planted in both passes.
    const std::vector<RecordItem> planted{
        {K::File, docs + "thesis.txt", ""},                // a user's document
        {K::File, win, ""},                                // a Windows file
        {K::File, other + "tool.exe", ""},                 // another program's file...
        {K::Folder, other, ""},                            // ...and folder
        {K::Folder, empty, ""},                            // an empty folder of the user's
        {K::Link, docs + "notes.txt", ""},                 // a plain file as a shortcut
        {K::Link, otherLink, other + "tool.exe"},          // another program's shortcut, its real target
        {K::Link, desktop + "Tempovar.lnk", other + "tool.exe"}, // ours by name, leading to another program
    };
    // Planted with a valid seal (bounds keep them out) or appended as text
    // (no seal covers them: damage).
    for (bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "appended");
        // Each pass starts without an install. The shortcuts are deleted by path because they are
        // not in that folder, and the bystanders are written anew so that the second pass does not
        // depend on how the first one ended.
        RemoveTree(inst);
        for (const auto& l : Links()) DeleteFileA(l.c_str());
        WriteText(docs + "thesis.txt", "the user's thesis");
        WriteText(docs + "notes.txt", "the user's notes");
        WriteText(other + "tool.exe", "another program");
        CreateLink(otherLink, other + "tool.exe", "", "", other, 0, "", 0);
        const std::string linkBytes = ReadText(otherLink);
        // The first run creates a genuine record to plant the lines in; the run after the planting
        // is the one being tested.
        ASSERT_EQ(ExitCode::Success, Go());
        if (sealed) {
            InstallRecord(inst).Add(planted);
        } else {
            // Writes the lines by hand as kind letter, tab, path, and for shortcuts another tab
            // and the target. A planted folder becomes "D", a tab, its path and a CRLF, with
            // nothing that vouches for it.
            std::string text = ReadText(inst + InstallRecord::kFileName);
            for (const auto& p : planted)
                text += std::string(p.kind == K::File ? "F" : p.kind == K::Folder ? "D" : "L") + "\t" + p.path +
                        (p.kind == K::Link ? "\t" + p.target : "") + "\r\n";
            WriteText(inst + InstallRecord::kFileName, text);
        }
        ASSERT_EQ(ExitCode::Success, Go()) << (errors.empty() ? "" : errors[0]);
        const StringList log = LogMessages();
        // The two passes expect different messages: sealed lines are read and turned down one by
        // one, while appended ones make the record count as damaged.
        EXPECT_TRUE(HasText(log, sealed ? "Ignoring what the install record names outside this install: F " + win
                                        : "is damaged (it was cut or added to"))
            << "said in the log";
        const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat", plat::CodePage::Console);
        // The script is checked before it runs, so a planted path is caught even where deleting it
        // would have failed and left no trace.
        for (const auto& p : planted) {
            if (p.path == desktop + "Tempovar.lnk") continue; // ours: this run made it
            EXPECT_FALSE(HasText(script, p.path)) << p.path << " named in the script";
        }
        EXPECT_EQ(0u, Uninstall(inst));
        EXPECT_EQ("the user's thesis", ReadText(docs + "thesis.txt"));
        EXPECT_EQ("the user's notes", ReadText(docs + "notes.txt"));
        EXPECT_EQ(winText, ReadText(win));
        EXPECT_EQ("another program", ReadText(other + "tool.exe"));
        EXPECT_TRUE(PathExists(empty));
        EXPECT_EQ(linkBytes, ReadText(otherLink));
        EXPECT_EQ("", LeftIn(inst));
        for (const auto& l : Links()) EXPECT_FALSE(PathExists(l)) << l;
    }
}

// Lines sealed as a run seals them, naming what lies inside the bounds: a
// file and a folder of the user's in the install folder, and the choices
// of an install for all users with an entry of the machine's.
TEST_F(RecordInput, ForgedLinesInsideTheBoundsLeaveTheUsersFilesAndTheScopeAlone) {
    struct Cleanup {
        // Removes the machine's entry even if the test stops early, so that an entry written by a
        // failing run cannot influence later tests.
        ~Cleanup() { RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kAppsEntryKey, KEY_WOW64_32KEY, 0); }
    } cleanup;
    // Looks in the same 32-bit view that the cleanup deletes from. A key that cannot be opened for
    // some other reason also counts as absent.
    auto machineEntry = [] {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppsEntryKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    };
    ASSERT_EQ(ExitCode::Success, Go());
    // Both lie inside the install folder, so a check of the folder alone would accept them as the
    // install's own.
    const std::string notes = inst + "notes.txt", mine = inst + "emptyuserdir\\";
    WriteText(notes, "the user's notes");
    plat::CreateFolderChain(mine);
    using K = RecordItem::Kind;
    // For a choice and an entry the path field carries a plain value, "all-users" or "HKLM",
    // instead of a path.
    InstallRecord(inst).Add(
        {{K::File, notes, ""}, {K::Folder, mine, ""}, {K::Choice, "all-users", ""}, {K::Entry, "HKLM", ""}});
    ASSERT_EQ(ExitCode::Success, Go()) << (errors.empty() ? "" : errors[0]);
    const StringList log = LogMessages();
    EXPECT_TRUE(HasText(log, "Ignoring what the install record names outside this install: F " + notes));
    EXPECT_TRUE(HasText(log, "Not keeping the install record's shortcuts for all users"));
    EXPECT_TRUE(HasText(log, "Not keeping the install record's Apps & features entry"));
    EXPECT_FALSE(HasText(log, "Keeping what the install in this folder was made with"));
    for (const auto& l : Links()) EXPECT_TRUE(PathExists(l)) << l << ": the user's shortcuts stay";
    const std::string machineDesktop = AddTrailingSlash(GetDesktopFolder(true)) + "Tempovar.lnk";
    EXPECT_FALSE(PathExists(machineDesktop));
    EXPECT_FALSE(machineEntry());
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat", plat::CodePage::Console);
    // Searching for the bare name catches the file in whatever form the script might spell its
    // path.
    EXPECT_FALSE(HasText(script, "notes.txt"));
    EXPECT_FALSE(HasText(script, "emptyuserdir"));
    EXPECT_EQ(0u, Uninstall(inst));
    EXPECT_EQ("the user's notes", ReadText(notes));
    // The empty folder needs its own check, because LeftIn lists files only and reports just
    // "notes.txt ".
    EXPECT_TRUE(PathExists(mine));
    EXPECT_EQ("notes.txt ", LeftIn(inst));
    for (const auto& l : Links()) EXPECT_FALSE(PathExists(l)) << l;
}

TEST_F(RecordInput, ADamagedRecordNeverLeavesAShortcutOfOursBehind) {
    // The edits are plain function pointers, so the lambdas in the table must not capture
    // anything. The damaged flag is the verdict the next run has to reach about the edited text.
    struct Case {
        const char* what;
        bool damaged;
        std::string (*edit)(const std::string&);
    };
    const Case cases[] = {
        {"cut mid-line", true, [](const std::string& text) { return text.substr(0, text.size() / 2); }},
        {"garbage after whole lines", true, [](const std::string& text) { return text + "\x8f\x01\xfe\xff junk"; }},
        {"the header alone", true, [](const std::string&) { return std::string("Tempovar setup record 2\r\n"); }},
        {"a byte-order mark", false, [](const std::string& text) { return "\xEF\xBB\xBF" + text; }},
        {"LF line ends", false, [](const std::string& text) { return ReplaceAll(text, "\r\n", "\n"); }},
        {"CR line ends", false, [](const std::string& text) { return ReplaceAll(text, "\r\n", "\r"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(inst);
        for (const auto& l : Links()) DeleteFileA(l.c_str());
        ASSERT_EQ(ExitCode::Success, Go());
        const std::string rec = inst + InstallRecord::kFileName;
        // The edit falls between two runs: the first wrote an intact record, and the second has to
        // cope with the changed one.
        WriteText(rec, c.edit(ReadText(rec)));
        ASSERT_EQ(ExitCode::Success, Go()) << (errors.empty() ? "" : errors[0]);
        const StringList log = LogMessages();
        // Comparing with the flag tests both directions. A byte-order mark or other line ends must
        // not be reported as damage, just as a cut record must not pass unnoticed.
        EXPECT_EQ(c.damaged, HasText(log, "The install record " + rec + " is damaged"));
        EXPECT_EQ(c.damaged, HasText(log, "Rebuilt the install record"));
        EXPECT_FALSE(HasText(log, "Keeping Shortcut")) << "our own shortcuts are ours";
        const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat", plat::CodePage::Console);
        for (const auto& l : Links()) {
            if (l.find("UnInstall") != std::string::npos) continue; // on the script's own lines
            // Checked before the uninstall, so a shortcut that the rebuilt record lost is reported
            // by name.
            EXPECT_TRUE(Has(script, Del(l))) << l;
        }
        EXPECT_EQ(0u, Uninstall(inst));
        EXPECT_EQ("", LeftIn(inst));
        for (const auto& l : Links()) EXPECT_FALSE(PathExists(l)) << l;
        EXPECT_FALSE(PathExists(group));
    }
}

TEST_F(RecordInput, SavesKilledHalfwayLeaveNothingAfterTheNextRunOrTheUninstall) {
    ASSERT_EQ(ExitCode::Success, Go());
    // What a run killed while saving its uninstaller, its log and its record
    // leaves: each temporary, recorded before it was made.
    const char* const temps[] = {".uninstall.bat.~tv", ".install.log.~tv", ".install.rec.~tv"};
    // Puts each temporary on disk and lists it in the record, which is the state the next run or
    // uninstall finds.
    auto kill = [&] {
        for (const char* n : temps) {
            WriteText(inst + n, "half written");
            InstallRecord(inst).Add({RecordItem::Kind::File, inst + n, ""});
        }
    };
    kill();
    ASSERT_EQ(ExitCode::Success, Go());
    for (const char* n : temps) EXPECT_FALSE(PathExists(inst + n)) << n << " after the next run";
    // Done again after the run has written its script. The uninstall therefore has to clear
    // temporaries that appeared later than the script it executes.
    kill();
    EXPECT_EQ(0u, Uninstall(inst));
    EXPECT_EQ("", LeftIn(inst)) << "after the uninstall";
}

TEST_F(RecordInput, ARecordHeldFromTheMiddleOfAReRunLeavesNothingOfTheFirstInstallAfterTheUninstall) {
    // The folder a failed append was about to record was not made by this
    // run: its files of the first install stay named in the script.
    ASSERT_EQ(ExitCode::Success, Go());
    const HeldRun run = RunHoldingRecordFrom("Copying Path map\\");
    ASSERT_TRUE(run.held);
    EXPECT_EQ(ExitCode::Failure, run.result.exitCode) << run.result.refusal;
    // Shows that the run stopped before removing or replacing everything. This file comes from the
    // first install, so the script of the failed run still has to cover it.
    ASSERT_TRUE(PathExists(inst + "sounds\\sounds.dat")) << "the first install's, not copied again";
    EXPECT_EQ(0u, Uninstall(inst));
    EXPECT_EQ("", LeftIn(inst));
}

TEST_F(RecordInput, ARecordHeldFromTheMiddleOfARunStillLeavesAnUninstallerForEverything) {
    // Gives the data stage forty more files, so plenty of work is left when the record becomes
    // unwritable.
    AddPayloadFiles("map\\extra%04d.dat", 40);
    const HeldRun run = RunHoldingRecordFrom("Installing Data:");
    ASSERT_TRUE(run.held);
    const RunResult& r = run.result;
    EXPECT_EQ(ExitCode::Failure, r.exitCode);
    EXPECT_NE(std::string::npos, r.refusal.find("Cannot write file " + inst + InstallRecord::kFileName)) << r.refusal;
    EXPECT_FALSE(r.finished);
    const StringList script = plat::LoadLinesFromFile(inst + "uninstall.bat", plat::CodePage::Console);
    // The program and a shortcut stand for what was made before the data stage, where the hold
    // begins.
    EXPECT_TRUE(Has(script, Del(inst + "tempovar.exe")));
    EXPECT_TRUE(Has(script, Del(group + "Clock Server.lnk")));
    // The last line of the run must have reached the log on disk, so a failed run still saves its
    // log.
    EXPECT_TRUE(Has(plat::LoadLinesFromFile(inst + "install.log"), run.lines.back()));
    EXPECT_EQ(0u, Uninstall(inst));
    EXPECT_EQ("", LeftIn(inst));
    for (const auto& l : Links()) EXPECT_FALSE(PathExists(l)) << l;

    // Held before a run that closes programs: a file in use, like any other.
    ASSERT_EQ(ExitCode::Success, Go());
    std::unique_ptr<TInstaller> in = CreateDefaultInstaller();
    in->SourcePath = pac;
    RunChoices choices;
    choices.installFolder = inst;
    choices.groupFolder = group;
    choices.closePrograms = true;
    // Taken before the run starts and kept to the end of the test, so closing programs cannot free
    // the file. The expected code is FileInUse, not the plain Failure of a record lost midway.
    plat::FileHandle held = HoldExclusively(inst + InstallRecord::kFileName);
    InstallRun closing(*in, choices, nullptr);
    EXPECT_EQ(ExitCode::FileInUse, closing.Run().exitCode);
}
