#pragma once
#include <string>
#include <vector>

#include "../engine/Installer.h"

// Brings an install folder of version 5.5 into the current layout: deletes
// files no longer used and moves the user's data files into "data\".
bool UpgradeFrom55(TInstaller& installer);

// The install-folder names the migration may delete, move or replace,
// relative to the install folder.
std::vector<std::string> UpgradeTouchedFiles55();
