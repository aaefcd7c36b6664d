#include "UpgradeUtils55.h"

#include "../platform/FileSystem.h"

#include <algorithm>

namespace {

const char* const kObsolete[] = {"help.pdf",     "Uninst.isu",   "tvdst.tvd",   "tvzones.tvd",
                                 "tvzones.bak",  "tvalarms.tvd", "tvalarms.bak"};

const char* const kMoved[] = {"location.tvd", "tempovar.conf", "tvclocks.tvd",    "tvclocks.bak",
                              "tvalarm.tvd",  "tvalarm.bak",   "tvtraqdt.tvd",    "tvtraqdt.bak",
                              "tvserverlog.tvd", "tvsynclog.tvd", "tvservers.tvd"};

const char kDataFolder[] = "data\\";

} // namespace

bool IsInstall55(const std::string& installFolder) {
    auto there = [&](const char* name) {
        const std::string n = name;
        return (n == "Uninst.isu" || (n.size() > 4 && n.compare(n.size() - 4, 4, ".tvd") == 0)) &&
               plat::FileExists(installFolder + n);
    };
    return std::any_of(std::begin(kObsolete), std::end(kObsolete), there) ||
           std::any_of(std::begin(kMoved), std::end(kMoved), there);
}

std::vector<std::string> UpgradeTouchedFiles55() {
    std::vector<std::string> names(std::begin(kObsolete), std::end(kObsolete));
    for (const char* name : kMoved) {
        names.push_back(name);
        names.push_back(std::string(kDataFolder) + name);
    }
    return names;
}

bool UpgradeFrom55(TInstaller& installer) {
    installer.Log("Upgrading from Tempovar 5.5");
    for (const char* name : kObsolete)
        if (installer.InstalledFileExists(name)) installer.DeleteInstalledFile(name);
    for (const char* name : kMoved) {
        const std::string moved = std::string(kDataFolder) + name;
        // Once "data\" holds the file it is the user's own: a top-level copy
        // left by an earlier install must not replace it.
        if (installer.InstalledFileExists(name) && installer.InstalledFileExists(moved)) {
            installer.Log("Keeping File: " + moved + ", " + name + " left in place");
            // Listed as a moved file would be, so the uninstaller still empties
            // "data\", and the copy left in place too.
            installer.AddUninstallDel(installer.InstallPath + moved);
            installer.AddUninstallDel(installer.InstallPath + name);
            continue;
        }
        installer.MoveInstalledFile(name, kDataFolder);
    }
    return true;
}
