#pragma once
#include <memory>
#include <optional>
#include <string>

#include "../engine/Installer.h"

// The folders a run uses when nobody names others.

// The default install folder: Program Files where this user may write there,
// else the user's own programs folder (%LOCALAPPDATA%\Programs).
std::string DefaultInstallPath();
// Whether a default folder DefaultInstallPath gave is the user's own one.
bool IsUsersOwnFolder(const std::string& defaultFolder);
// A new installer with the start-up's defaults: the payload in "pac" beside
// the program and the default install folder.
std::unique_ptr<TInstaller> CreateDefaultInstaller();
// The program-group folder of the start-up: group when given, otherwise
// "Orvanne\Tempovar\" in the Programs folder of the user's start menu (the
// machine's with allUsers).
std::string DefaultProgramGroup(bool allUsers, const std::optional<std::string>& group);
// One of the machine's folders (folder(true): the Desktop, the start menu)
// with its "\"; empty on a system that has none.
std::string MachineFolder(std::string (*folder)(bool));
