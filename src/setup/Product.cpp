/*
 * Builds the bounds of an install record from the shortcut table and the shell folders, looked up
 * per user and for all users.
 */
#include "Product.h"

#include "../engine/OrvFiles.h"
#include "../engine/OrvString.h"

#include <iterator>

RecordBounds ProductRecordBounds() {
    RecordBounds b;
    b.shortcuts.assign(std::begin(kShortcuts), std::end(kShortcuts));
    // A folder this system does not have holds no shortcut of ours.
    auto add = [](std::vector<std::string>& to, std::string (*folder)(bool), bool allUsers) {
        // A lookup that throws counts like an empty answer: the remaining folders are still added.
        try {
            if (const std::string f = folder(allUsers); !f.empty()) to.push_back(AddTrailingSlash(f));
        } catch (const std::exception&) {
        }
    };
    for (bool allUsers : {false, true}) {
        add(b.shortcutFolders, GetDesktopFolder, allUsers);
        add(b.shortcutFolders, GetStartupFolder, allUsers);
        add(b.groupRoots, GetStartMenuFolder, allUsers);
    }
    return b;
}
