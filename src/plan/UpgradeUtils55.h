#pragma once
#include <string>
#include <vector>

#include "../engine/Installer.h"

// Brings an install folder of version 5.5 into the current layout: deletes
// files no longer used and moves the user's data files into "data\".
bool UpgradeFrom55(TInstaller& installer);

// Whether a folder holds a 5.5 installation, with or without its program:
// 5.5 kept its data files (".tvd") and its uninstall log ("Uninst.isu") at
// the top of the install folder, which version 6 never does.
bool IsInstall55(const std::string& installFolder);

// The install-folder names the migration may delete, move or replace,
// relative to the install folder.
std::vector<std::string> UpgradeTouchedFiles55();
