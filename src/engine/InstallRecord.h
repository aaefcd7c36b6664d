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
struct RecordItem {
    // Choice: a choice of a run that the next keeps ("all-users").
    enum class Kind { File, Folder, Link, Entry, Choice };
    Kind kind;
    std::string path;   // an entry's root: "HKCU" or "HKLM"; a choice's name
    std::string target; // a link's target
};

// An item's kind and path as one text, the same for names Windows takes for
// the same.
std::string RecordKey(const RecordItem& item);
// For each item, whether no later item has its key.
std::vector<bool> LastOfEach(const std::vector<RecordItem>& items);

class InstallRecord {
public:
    static const char kFileName[];

    // The record of an install folder (ending in "\"); empty when there is
    // none, or the file of that name is not a record.
    explicit InstallRecord(const std::string& installFolder);
    // Whether the folder holds a record: a Tempovar install.
    bool Found() const { return found_; }
    const std::string& FilePath() const { return file_; }
    const std::vector<RecordItem>& Items() const { return items_; }
    // The item of that kind and path, compared as Windows compares names.
    const RecordItem* Find(RecordItem::Kind kind, const std::string& path) const;

    // Adds items and appends them to the file at once. Raises when the
    // file cannot be written: nothing may be made that the record misses.
    void Add(const std::vector<RecordItem>& items);
    void Add(const RecordItem& item) { Add(std::vector<RecordItem>{item}); }
    // Drops the items of that path (a shortcut another install took over)
    // and rewrites the file.
    void Remove(RecordItem::Kind kind, const std::string& path);
    // Rewrites the file with each item once, in the order of its last
    // recording, leaving out files, folders and shortcuts that are gone.
    // onWait, when given, is called every few hundred items.
    void Compact(const std::function<void()>& onWait = nullptr);

private:
    void Save();

    std::string file_;
    std::vector<RecordItem> items_;
    bool found_ = false;
};
