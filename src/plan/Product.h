#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../engine/InstallRecord.h"
#include "../engine/Installer.h"

// What this product installs, in one table: the stages copy its rows in
// their order, the checks, the record's bounds, the uninstaller's stops and
// the tests' payload read the same rows. A file, folder or shortcut added
// here is copied, checked and removed alike.

// The stages of a run, in their order (the migration runs between Tools and
// Data).
enum class Stage { Application, Tools, Data };

struct PlanFile {
    const char* name; // in the payload's top folder and the install's
    Stage stage;
    bool keptIfPresent = false; // installed only where none is (the user's settings)
};
inline constexpr PlanFile kPlanFiles[] = {
    {"tempovar.exe", Stage::Application},  {"tvsync.exe", Stage::Application}, {"tvtimer.exe", Stage::Application},
    {"tvlib.dll", Stage::Application},     {"tvshift.exe", Stage::Tools},      {"TVPlaces.exe", Stage::Tools},
    {"tvserver.exe", Stage::Tools},        {"Readme.txt", Stage::Data},        {"tempovar.conf", Stage::Data, true},
    {"License.txt", Stage::Data},          {"UserGuide.pdf", Stage::Data}};
// The application itself, the first of its files: the payload is known by
// it, "Run Tempovar" starts it, and the uninstall stops while it runs.
inline constexpr const char* kMainProgram = kPlanFiles[0].name;
// The user's settings: the file kept where there is one.
constexpr const char* SettingsFileName() {
    for (const auto& f : kPlanFiles)
        if (f.keptIfPresent) return f.name;
    return nullptr;
}
inline constexpr const char* kSettingsFile = SettingsFileName();

// The folders the Data stage copies whole, before its files.
struct PlanFolder {
    const char* name; // ends in "\"
    bool kept;        // files already there stay (the user's data)
};
inline constexpr PlanFolder kPlanFolders[] = {
    {"map\\", false}, {"sounds\\", false}, {"loc-data\\", false}, {"user-data\\", false}, {"data\\", true}};
// The folder whose files are kept, where the migration moves the 5.5 data.
constexpr const char* KeptFolderName() {
    for (const auto& f : kPlanFolders)
        if (f.kept) return f.name;
    return nullptr;
}
inline constexpr const char* kKeptFolder = KeptFolderName();

// Where a shortcut goes, each by its own box of the window.
enum class Place { Group, Desktop, Startup };
struct PlanShortcut {
    Stage stage;
    Place place;
    const char* link;
    const char* target; // a file of the install
    const char* description;
};
// Made at the end of their stage, in this order.
inline constexpr PlanShortcut kPlanShortcuts[] = {
    {Stage::Application, Place::Group, "Tempovar.lnk", "tempovar.exe", "Tempovar"},
    {Stage::Application, Place::Group, "Lap Timer.lnk", "tvtimer.exe", "Lap Timer"},
    {Stage::Application, Place::Desktop, "Tempovar.lnk", "tempovar.exe", "Tempovar"},
    {Stage::Application, Place::Startup, "Tempovar.lnk", "tempovar.exe", "Tempovar"},
    {Stage::Tools, Place::Group, "Shift Editor.lnk", "tvshift.exe", "Seasonal Clock Shift Editor"},
    {Stage::Tools, Place::Group, "Places Editor.lnk", "TVPlaces.exe", "The Tempovar Places Editor"},
    {Stage::Tools, Place::Group, "Clock Server.lnk", "tvserver.exe", "Tempomar Server"},
    {Stage::Data, Place::Group, "Tempovar User Guide.lnk", "UserGuide.pdf", "Tempovar User Guide"}};

// Written by the run itself: its uninstaller, its log, its record (the
// record's name is the record's own), and the uninstaller's shortcut in the
// group, made with the script.
inline constexpr const char kScriptName[] = "uninstall.bat";
inline constexpr const char kLogName[] = "install.log";
inline constexpr const char* const kRunFiles[] = {kScriptName, kLogName, InstallRecord::kFileName};
inline constexpr PlanShortcut kUninstallShortcut = {Stage::Data, Place::Group, "UnInstall Tempovar.lnk", kScriptName,
                                                    "Uninstall Tempovar"};

// The shortcuts a run makes, as full paths: place by place, each link once,
// the uninstaller's last in the group. folderOf gives a place's folder
// (ending in "\"), none where its box is not checked.
std::vector<std::string> PlannedLinks(const std::function<std::optional<std::string>(Place)>& folderOf);

// The names above, for the installer.
TInstaller::OwnFiles ProductOwnFiles();

// How setup's own script and log begin: they are known by it.
inline constexpr const char kScriptFirstLine[] = "REM Tempovar Uninstaller";
inline constexpr const char kLogFirstMessage[] = "Starting Install";
// Dot-named like the temporaries: no payload folder can have this name.
inline constexpr const char kStagingFolder[] = ".~tv\\";
// The record's name of --all-users.
inline constexpr const char kAllUsersChoice[] = "all-users";

// Whether a file is one of the programs (the application's and the
// tools'): the uninstall stops while one of them runs.
inline constexpr bool IsProgram(const PlanFile& f) { return f.stage != Stage::Data; }

// What a record of this product may name: its shortcuts, in the folders
// setup puts them in besides the program group, and groups in the start menus.
RecordBounds ProductRecordBounds();

// Whether a path inside an install folder (relative to it, a folder's
// ending in "\") is one a run makes there: a file of the plan or the
// temporary of one, or anything in the product's folders and the staging
// folder. Nothing else there is the product's, whatever a record says.
bool IsProductPath(const std::string& relative);
