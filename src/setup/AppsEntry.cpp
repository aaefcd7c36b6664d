#include "AppsEntry.h"

#include "../engine/OrvString.h"
#include "../engine/ScriptLines.h"
#include "../plan/Product.h"
#include "../platform/FileSystem.h"
#include "../platform/LocalTime.h"
#include "../platform/Registry.h"
#include "../platform/TextFile.h"
#include "ProductVersion.h"
#include "Version.h"

const char* const kAppsEntryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tempovar";

HKEY AppsEntryRoot(bool allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// The entry belongs to the install it describes, and stays while the
// program does (it was running, say): detection then still finds it.
std::string RemoveAppsEntryLine(bool allUsers, const std::string& installFolder) {
    const std::string key = "\"" + plat::RegistryPath(AppsEntryRoot(allUsers), kAppsEntryKey) + "\"";
    const std::string remove = "reg delete " + key + " /f /reg:32 >nul 2>&1";
    const auto folder = ScriptPath(installFolder);
    // Without a script form of the folder neither condition can be written, so the removal is
    // unconditional.
    if (!folder) return remove;
    const std::string unlessRunning = "if not exist \"" + *folder + "tempovar.exe\" ";
    // A folder named by its short form is not what the entry holds.
    if (!plat::FitsConsoleCodePage(installFolder)) return unlessRunning + remove;
    // reg prints name, type and value; "tokens=2,*" puts the type in %%a and the whole rest in
    // %%b, so a folder with blanks stays in one piece.
    return unlessRunning + "for /f \"tokens=2,*\" %%a in ('reg query " + key +
           " /v InstallLocation /reg:32 2^>nul') do if /i \"%%b\"==\"" + *folder + "\" " + remove;
}

std::string WriteAppsEntry(bool allUsers, const std::string& inst, const std::vector<std::string>& files,
                           const std::string& version) {
    const HKEY root = AppsEntryRoot(allUsers);
    // The files as installed, in KB, as the entry's size.
    ULONGLONG bytes = 0;
    for (const auto& f : files) bytes += plat::FileSize(inst + f).value_or(0);
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::string date = plat::FormatIsoDate(today);
    const std::string script = "\"" + CommandLinePath(inst + kScriptName) + "\"";
    plat::RegistryKey key(root, kAppsEntryKey);
    key.SetString("DisplayName", "Tempovar");
    // Detection rules read the version: an install no run completed has none.
    if (version.empty())
        key.RemoveValue("DisplayVersion");
    else
        key.SetString("DisplayVersion", version);
    key.SetString("Publisher", TEMPOVAR_PUBLISHER);
    key.SetString("InstallLocation", inst);
    key.SetString("DisplayIcon", inst + "tempovar.exe,0");
    key.SetString("UninstallString", "cmd.exe /c \"" + script + " " + kUninstallAskArgument + "\"");
    key.SetString("QuietUninstallString", "cmd.exe /c \"" + script + "\"");
    key.SetDword("NoModify", 1);
    key.SetDword("NoRepair", 1);
    key.SetDword("EstimatedSize", static_cast<DWORD>((bytes + 1023) / 1024));
    key.SetString("InstallDate", date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2));
    return plat::RegistryPath(root, kAppsEntryKey);
}

bool AppsEntryDescribes(bool allUsers, const std::string& folder) {
    return SamePath(plat::ReadRegistryString(AppsEntryRoot(allUsers), kAppsEntryKey, "InstallLocation"), folder);
}
