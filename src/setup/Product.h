#pragma once
#include "../engine/InstallRecord.h"

// What this product installs, by name: the stages copy these, the checks
// look at them, the record's bounds name the shortcuts.

inline const char* const kApplicationFiles[] = {"tempovar.exe", "tvsync.exe", "tvtimer.exe", "tvlib.dll"};
inline const char* const kToolFiles[] = {"tvshift.exe", "TVPlaces.exe", "tvserver.exe"};
inline const char* const kReplacedFolders[] = {"map\\", "sounds\\", "loc-data\\", "user-data\\"};
inline const char kKeptFolder[] = "data\\";
inline const char* const kDocumentFiles[] = {"Readme.txt", "License.txt", "UserGuide.pdf"};
// The user's settings: installed only where none is.
inline const char kSettingsFile[] = "tempovar.conf";
// Written by the run itself; the longest of them also has a temporary name.
inline const char* const kRunFiles[] = {"uninstall.bat", "install.log", "install.rec"};
inline const char kScriptName[] = "uninstall.bat";
inline const char kLogName[] = "install.log";
// How setup's own script and log begin: they are known by it.
inline const char kScriptFirstLine[] = "REM Tempovar Uninstaller";
inline const char kLogFirstMessage[] = "Starting Install";
// The shortcuts setup makes, each with the file of the install it leads to.
inline const RecordBounds::Shortcut kShortcuts[] = {
    {"Tempovar.lnk", "tempovar.exe"},        {"Lap Timer.lnk", "tvtimer.exe"},
    {"Shift Editor.lnk", "tvshift.exe"},     {"Places Editor.lnk", "TVPlaces.exe"},
    {"Clock Server.lnk", "tvserver.exe"},    {"Tempovar User Guide.lnk", "UserGuide.pdf"},
    {"UnInstall Tempovar.lnk", "uninstall.bat"}};
// Dot-named like the temporaries: no payload folder can have this name.
inline const char kStagingFolder[] = ".~tv\\";
// The record's name of --all-users.
inline const char kAllUsersChoice[] = "all-users";

// What a record of this product may name: its shortcuts, in the folders
// setup puts them in besides the program group, and groups in the start menus.
RecordBounds ProductRecordBounds();

// Whether a path inside an install folder (relative to it, a folder's
// ending in "\") is one a run makes there: a file of the plan or the
// temporary of one, or anything in the product's folders and the staging
// folder. Nothing else there is the product's, whatever a record says.
bool IsProductPath(const std::string& relative);
