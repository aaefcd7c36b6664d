#pragma once
#include <string>
#include <vector>

#include "../engine/InstallRecord.h"

// Whose a file found in the install folder is, before a run replaces it or
// names it in its uninstall script. A record's word counts only for the
// folder it speaks for: not a copy's whose original still stands (copied
// from another install, it proves nothing here), and only for the items it
// names that could be read. Setup's own files are known by how they begin.
struct FileClaimArgs {
    const InstallRecord& record;
    std::string installFolder; // ends in "\"
    std::string sourceFolder;  // the payload, ends in "\"
};

class FileClaims {
public:
    explicit FileClaims(const FileClaimArgs& args);

    // Whether the existing file `name` (relative to the install folder) is
    // this install's: the record names it; or the run copies it (`copied`)
    // and it holds the very bytes the payload's copy holds, so replacing it
    // loses nothing; or it is one of setup's own files.
    bool IsOurs(const std::string& name, bool copied) const;

private:
    bool IsSetupsOwn(const std::string& name) const;

    const FileClaimArgs args_;
    std::vector<std::string> recorded_; // the record's files, as RecordKey makes them, sorted
};
