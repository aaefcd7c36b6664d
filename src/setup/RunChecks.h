#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../engine/InstallRecord.h"
#include "../engine/Installer.h"
#include "../platform/FileSystem.h"
#include "RunChoices.h"

// What a run checks before it changes anything, in one place: the folder
// rules, the payload, the path limits, the held files, the files not ours,
// the log's guard. A run that passes has its plan; one that does not, the
// reason it is refused.

// Whether a folder is, or holds, a folder of the shell or of Windows: such a
// folder is never an install folder or a program group, and never removed.
bool HoldsKnownFolder(const std::string& folder, const std::vector<std::string>& known);
bool IsKnownFolder(const std::string& folder, const std::vector<std::string>& known);
// A folder field's text as an absolute path: without the quotes of a pasted
// path and a device prefix; "C:" is the drive, not its current folder.
std::string AbsoluteFolder(const std::string& text);

// Every file and folder the run writes in the install folder, relative to
// it, the payload listed once for all the checks.
struct PlannedPaths {
    struct File {
        std::string name;
        bool replaced;       // replaced, moved or deleted (not kept when there)
        bool copied = false; // copied from the payload
        uint64_t size = 0;   // the payload's copy, in bytes
    };
    std::vector<std::string> folders;
    std::vector<File> files;
    ListedTrees payloadTrees; // the payload's folders as listed for the plan
    std::vector<std::string> FileNames() const;
};
PlannedPaths ListPlannedPaths(const std::string& sourcePath, const std::function<void()>& onWait);

// Why a run is refused before it changes anything.
struct Refusal {
    // What the refusal is about: where a window user changes something.
    enum class About { Run, InstallFolder, GroupFolder };
    int exitCode;
    std::string why;
    bool tellAtOnce; // shown at once (the error box, standard error), not in the log alone
    About about = About::Run;
};

// The install folder's text, checked before its record is read: one
// Windows cannot make as it stands is a folder that cannot be created.
std::optional<Refusal> UnusableInstallFolderText(const std::string& installFolder);
// The folder texts as given, before they are made absolute: a name ending
// in a dot or a blank, which Windows would drop.
std::optional<Refusal> FolderTextsWindowsWouldCut(const RunChoices& choices);

// What a run that passed its checks goes ahead with.
struct RunPlan {
    PlannedPaths paths;
    std::unique_ptr<plat::MachineLock> lock; // no other run meanwhile
    std::string log;                         // --log, in full
    std::string payloadNote;                 // whether the installation files were checked, for the log
    std::unique_ptr<CheckedFiles> checked;   // what the check kept of the files' bytes, to copy from
};

class RunChecks {
public:
    struct Args {
        const TInstaller& installer; // its payload and install folders
        const RunChoices& choices;
        const InstallRecord& record; // of the install folder
        const std::vector<std::string>& known; // the shell's and Windows' folders
        std::function<void()> onWait;
        // Asked when the folder is no Tempovar install but holds files the
        // run would replace; unset: refused.
        std::function<bool(const std::string& folder, const std::string& names)> confirmReplace;
        std::function<void(const std::string& message)> log;
        // Asked when a newer version is installed (what stands there and
        // where, in a sentence); true: install the older one as
        // --allow-downgrade does. Unset: refused.
        std::function<bool(const std::string& installed)> confirmDowngrade = nullptr;
    };
    explicit RunChecks(Args args);

    // Every other check, in order; fills the plan of a run that may go on.
    // Raises "Unable to create directory" for an empty group field.
    std::optional<Refusal> BeforeAnyChange(RunPlan& plan) const;
    // A replaced file another program holds open (checked again once
    // programs were closed).
    std::optional<std::string> FileHeldOpen(const PlannedPaths& planned) const;

private:
    std::optional<std::string> UnsuitableInstallFolder() const;
    // Why the run would replace a newer version of Tempovar.
    std::optional<std::string> NewerInstalled() const;
    std::optional<std::string> UnsuitableGroupFolder() const;
    std::optional<std::string> PathOverLimit(const PlannedPaths& planned) const;
    // Existing planned files when the folder is no Tempovar install.
    std::vector<std::string> FilesNotOurs(const PlannedPaths& planned) const;
    // A planned folder or file that leads out of the install folder.
    std::optional<std::string> LinkOutOfInstall(const PlannedPaths& planned) const;
    std::optional<Refusal> LogReplacesAPlannedFile(const std::string& log, const PlannedPaths& planned) const;
    // The installation files measured against their manifest, when there is one.
    std::optional<Refusal> PayloadNotAsReleased(const PlannedPaths& planned, RunPlan& plan) const;
    // A volume that has too little free space for what the run writes.
    std::optional<Refusal> NotEnoughSpace(const PlannedPaths& planned) const;
    const std::vector<std::string>& Known() const { return args_.known; }
    void Waiting() const {
        if (args_.onWait) args_.onWait();
    }

    Args args_;
    const TInstaller& in_;
    const RunChoices& choices_;
    const InstallRecord& record_;
};
