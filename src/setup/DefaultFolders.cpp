#include "DefaultFolders.h"

#include <windows.h>
#include <knownfolders.h>

#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"
#include "../plan/Product.h"
#include "../platform/FileSystem.h"

namespace {

const char kDefaultInstallPath[] = "C:\\Program Files\\Orvanne Works\\Tempovar\\";
const char kProgramFilesRoot[] = "C:\\Program Files\\";
const char kGroupName[] = "Orvanne\\Tempovar\\";

} // namespace

std::string DefaultInstallPath() {
    // An administrator installs into Program Files. A standard user cannot
    // write there: his install goes into his own programs folder, as
    // per-user installers' do, where no administrator is needed.
    if (plat::CanCreateIn(kProgramFilesRoot)) return kDefaultInstallPath;
    std::string mine = plat::KnownFolderPath(FOLDERID_UserProgramFiles);
    if (mine.empty()) {
        // Where Windows puts it; some systems (Wine) do not name it.
        const std::string local = plat::KnownFolderPath(FOLDERID_LocalAppData);
        if (local.empty()) return kDefaultInstallPath;
        mine = AddTrailingSlash(local) + "Programs";
    }
    return AddTrailingSlash(mine) + "Orvanne Works\\Tempovar\\";
}

bool IsUsersOwnFolder(const std::string& defaultFolder) { return !SamePath(defaultFolder, kDefaultInstallPath); }

std::unique_ptr<TInstaller> CreateDefaultInstaller() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string programFolder = AddTrailingSlash(plat::ExtractFolder(path));
    return std::make_unique<TInstaller>(programFolder + "pac\\", DefaultInstallPath(), ProductOwnFiles());
}

std::string DefaultProgramGroup(bool allUsers, const std::optional<std::string>& group) {
    if (group) return AddTrailingSlash(*group);
    // Windows 10 and 11 list only what lies in Programs.
    return AddTrailingSlash(GetProgramsFolder(allUsers)) + kGroupName;
}

std::string MachineFolder(std::string (*folder)(bool)) {
    try {
        return AddTrailingSlash(folder(true));
    } catch (const std::exception&) {
        return {};
    }
}

