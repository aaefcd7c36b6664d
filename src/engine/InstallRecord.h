#pragma once
#include <functional>
#include <string>
#include <vector>

// What the installs into one folder made, kept in that folder: the files and
// folders they wrote, the shortcuts with the target each was made with, and
// the Apps & features entry. Whether something is Tempovar's own is read
// from here, never guessed from a name. The file is UTF-8, so no code page
// spoils a path; each item is on disk before the change it records, so a
// killed run leaves a record of all it made.
//
// The record is input like any other file in the folder: it may have been
// copied with its folder, edited, cut or planted. So it names the files and
// folders of its install relative to the folder that holds it, says which
// folder it was written for, and seals what is written with a checksum; when
// read, an item it may not name is left out, and damage is reported.
struct RecordItem {
    // Choice: a choice of a run that the next keeps ("all-users").
    enum class Kind { File, Folder, Link, Entry, Choice };
    Kind kind;
    std::string path;   // absolute; an entry's root: "HKCU" or "HKLM"; a choice's name
    std::string target; // a link's target
};

// An item's kind and path as one text, the same for names Windows takes for
// the same.
std::string RecordKey(const RecordItem& item);
// For each item, whether no later item has its key.
std::vector<bool> LastOfEach(const std::vector<RecordItem>& items);

// What a record may name besides the files and folders of its own install
// folder and the parents of that folder.
struct RecordBounds {
    // A shortcut setup makes: its file name and the file of the install it
    // leads to (relative to the install folder).
    struct Shortcut {
        std::string name;
        std::string target;
    };
    std::vector<Shortcut> shortcuts;
    // The folders shortcuts go to besides a program group: Desktop and
    // Startup, the user's and the machine's (each ending in "\").
    std::vector<std::string> shortcutFolders;
    // The folders program groups are made in by default (the start menus):
    // a recorded folder below one is a group or a group's parent, with or
    // without a shortcut of ours in it now.
    std::vector<std::string> groupRoots;
    // Whether a path inside the install folder (relative to it, a folder's
    // ending in "\") is of a kind an install makes. A record that names
    // anything else there (a user's file beside the program, a folder of
    // theirs) is not believed: such items are left out. Unset: any.
    std::function<bool(const std::string& relative)> madeInside;
};

class InstallRecord {
public:
    static const char kFileName[];

    // The record of an install folder (ending in "\"); empty when there is
    // none, or the file of that name is not a record. Items outside bounds
    // are left out (Ignored names them).
    explicit InstallRecord(const std::string& installFolder, RecordBounds bounds = {});
    // Whether the folder holds a record: a Tempovar install.
    bool Found() const { return found_; }
    // Whether a file of the record's name is there but another program
    // holds it, so it cannot be read.
    bool Held() const { return held_; }
    // Whether the file is the record of a later format than this setup
    // reads: a newer setup's install, not another program's file.
    bool OfNewerFormat() const { return newerFormat_; }
    const std::string& FilePath() const { return file_; }
    const std::string& Folder() const { return folder_; }
    const RecordBounds& Bounds() const { return bounds_; }
    const std::vector<RecordItem>& Items() const { return items_; }
    // Why the record cannot be read whole (cut, changed, lines that do not
    // parse); empty when it is whole. Its items are then those of the blocks
    // whose seal holds.
    const std::string& Damage() const { return damage_; }
    // The items read from damaged blocks and from lines no seal covers,
    // bounded as the items are but proof of nothing: what an uninstall may
    // still remove where it exists.
    const std::vector<RecordItem>& Damaged() const { return damaged_; }
    // The lines read that name something outside the record's bounds.
    const std::vector<std::string>& Ignored() const { return ignored_; }
    // The folder the record was written for, when that is another folder
    // than the one that holds it (a copied or moved install); else empty.
    const std::string& CopiedFrom() const { return copiedFrom_; }
    // A copy's: whether the install it was copied from is still there (its
    // shortcuts and entry stay that install's).
    bool OriginalStands() const { return !copiedFrom_.empty() && originalStands_; }
    // The item of that kind and path, compared as Windows compares names.
    const RecordItem* Find(RecordItem::Kind kind, const std::string& path) const;
    bool Broken() const { return broken_; }
    // The version of setup that last changed the install ("6.0.0"); empty
    // for a record of a version that kept none.
    const std::string& Version() const { return version_; }
    // Records the version of this run, before what it changes: appended at
    // once to a record that is whole, else written with the first items.
    void SetVersion(const std::string& version);

    // Adds items and appends them to the file at once. Raises when the
    // file cannot be written: nothing may be made that the record misses.
    // After that the record is kept in memory only (Broken), for the
    // uninstaller the failed run still writes.
    void Add(const std::vector<RecordItem>& items);
    void Add(const RecordItem& item) { Add(std::vector<RecordItem>{item}); }
    // Drops the items of that path (a shortcut another install took over)
    // and rewrites the file.
    void Remove(RecordItem::Kind kind, const std::string& path);
    // Rewrites the file with each item once, in the order of its last
    // recording, leaving out files, folders and shortcuts that are gone.
    // onWait, when given, is called every few hundred items.
    void Compact(const std::function<void()>& onWait = nullptr);
    // Rewrites the file whole, as this folder's, with the items read and the
    // proven ones that are within bounds and not there yet.
    void Rebuild(const std::vector<RecordItem>& proven);
    // Whether an item lies within the record's bounds (as items read are
    // checked). For a link, the folders that are program groups are those
    // given.
    bool InBounds(const RecordItem& item, const std::vector<std::string>& groups) const;
    // Saves lines as one of setup's own files, whole: the temporary the
    // save writes first is recorded before it is made, so a killed save
    // leaves nothing the next run and the uninstall do not remove.
    void SaveOwnFile(const std::vector<std::string>& lines, const std::string& path, bool consoleCodePage = false);

private:
    void Read();
    void Save();
    // Appends lines and their seal; raises (and the record is Broken) when
    // the file cannot be written.
    void AppendSealed(const std::vector<std::string>& lines);
    // The text of an item as a line of the file.
    std::string Line(const RecordItem& item) const;
    // Whether a path inside the folder is of a kind the bounds say an
    // install makes (the folder itself is).
    bool MadeInside(const std::string& path) const;
    // Leaves out the items outside bounds, noting each in ignored_.
    void Bound();
    // Whether an install still stands in a folder a record names as its
    // origin: a record there, or a file setup's shortcuts lead to.
    bool InstallStands(const std::string& folder) const;
    // The folder a record of version 1 (absolute paths, no "written for"
    // line) was written for, when its files all lie in another folder where
    // an install stands: it was copied from there. Empty otherwise.
    std::string Version1Origin(const std::vector<std::string>& lines) const;
    // Whether the link's target is the file the bounds pair with its name,
    // in this folder or in the folder given.
    bool LeadsInto(const RecordItem& link, const std::string& folder) const;

    std::string folder_;
    std::string file_;
    RecordBounds bounds_;
    std::vector<RecordItem> items_;
    std::vector<RecordItem> damaged_;
    std::vector<std::string> ignored_;
    std::string damage_;
    std::string version_;
    std::string copiedFrom_;
    // Folders this install was moved from, where no install stands now.
    std::vector<std::string> movedFrom_;
    bool found_ = false;
    bool held_ = false;
    bool newerFormat_ = false;
    // Whether the file on disk is whole in this version's form, for
    // its checksum to run on across an append.
    bool whole_ = false;
    // Whether the file says it is this folder's (a copy's says another).
    bool adopted_ = true;
    // A copy's: whether the install it was copied from is still there.
    bool originalStands_ = false;
    unsigned long crc_ = 0;
    bool broken_ = false;
};

// The CRC-32 of text, continued from crc (0 to start).
unsigned long Crc32(const std::string& text, unsigned long crc = 0);
