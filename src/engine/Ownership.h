#pragma once
#include <functional>
#include <string>
#include <vector>

#include "InstallRecord.h"

// Which of what is on disk a run over an install may replace or remove, and
// which the uninstaller names: decided from the install's record (bounded
// as it reads it) and from what the files are now, never from a name alone.

// Whether a file is the shortcut a record lists: a real shortcut whose
// target can be read, and is the recorded one. A plain file of that name,
// or a shortcut that leads elsewhere now, is someone else's.
bool IsRecordedShortcut(const std::string& link, const std::string& recordedTarget);

// Whether this install may replace an existing shortcut (current: where it
// leads now): its record lists it with that target, or another install's
// record does, the one it leads into, and that install can give it up: not
// while this folder is a copy of it that still stands (a copy never takes
// from its original), nor while its record is damaged. Only asks.
// takenFrom: the folder of that other install, else empty.
bool MayReplaceShortcut(const InstallRecord& record, const std::string& link, const std::string& current,
                        std::string& takenFrom);
// Takes the shortcut over from the install in `from`, as MayReplaceShortcut
// allowed: that install's record and its script (scriptName in its folder)
// no longer name it, so its uninstall leaves it to this one.
void TakeOverShortcut(const InstallRecord& record, const std::string& link, const std::string& from,
                      const std::string& scriptName);

// Whether the items record that folder (as a folder, "\" or not).
bool RecordsFolder(const std::vector<RecordItem>& items, const std::string& folder);

// The parents of a folder (innermost first) that installs made: missing
// now, or recorded. Above a folder that was there before any install nothing
// is ours; nor is a drive's root or a folder of the shell (known), whoever
// made it.
std::vector<std::string> ParentsInstallsMade(const std::string& folder, const std::vector<RecordItem>& earlier,
                                             const std::function<bool(const std::string&)>& known);

// The shortcuts earlier runs made that this run does not make again and
// that are still the ones recorded: the run removes them.
std::vector<std::string> ShortcutsToRemove(const std::vector<RecordItem>& earlier,
                                           const std::vector<std::string>& madeNow);

// Folders in the order the script removes them: each before its parent.
void SortDeepestFirst(std::vector<std::string>& folders);

struct EarlierItems {
    std::vector<std::string> files; // files and shortcuts
    std::vector<std::string> folders; // deepest first
    std::vector<std::string> entryRoots; // "HKCU", "HKLM"
};
// What earlier runs made that still exists and that this run's script does
// not remove itself (namedNow: its own lines name the item, or its closing
// lines remove it): the uninstaller names them too. What this run recorded
// but never reached (a cancel, a failure) stays the earlier run's to remove.
// mayRemoveFolder: whether a folder may be removed at all; onWait: called
// every few hundred items.
EarlierItems ItemsLeftByEarlierRuns(const std::vector<RecordItem>& earlier,
                                    const std::function<bool(const RecordItem&)>& namedNow,
                                    const std::function<bool(const std::string&)>& mayRemoveFolder,
                                    const std::function<void()>& onWait);

// Temporary copies interrupted runs and saves left in the install folder:
// those the record lists, in the staging folder a run recorded, or named
// NAME.~tv beside a planned file the record lists (as earlier versions named
// them). Relative to the install folder. A file of such a name that no run
// recorded is the user's, and stays.
std::vector<std::string> Leftovers(const InstallRecord& record, const std::string& stagingFolder,
                                   const std::vector<std::string>& plannedFolders,
                                   const std::vector<std::string>& plannedFiles, const std::function<void()>& onWait);

// The choices an install was made with that a run over it keeps.
struct KeptChoices {
    bool allUsers = false;
    bool registered = false;
};
KeptChoices ChoicesOf(const std::vector<RecordItem>& items);

// What a damaged record can be rebuilt from, each proven by what is on
// disk: the shortcuts setup makes (the bounds' names in the bounds' folders
// and in the program groups given) that are real shortcuts leading to the
// file setup pairs with their name in this install, each group that holds
// one, and the planned files (relative) the folder holds.
std::vector<RecordItem> ProvenItems(const InstallRecord& record, const std::vector<std::string>& groups,
                                    const std::vector<std::string>& plannedFiles);
