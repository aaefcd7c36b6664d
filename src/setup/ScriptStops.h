#pragma once
#include <string>

#include "../platform/TextFile.h"

// Where the uninstall script stops before it removes everything: the
// question of an interactive uninstall, and a program of the install that
// is still there (it runs).

// The question, and the script's end on anything but Y (the user's No, as
// setup's own, ends with 1602). The data folder holds the users' data: it is
// named. A quiet uninstall asks nothing.
plat::StringList AskLines(const std::string& installFolder);
// Lines that stop the uninstall where a program file stays: after
// Tempovar's own del line, and before the entry, the log, the script and
// the record are removed.
void AddHeldProgramChecks(plat::StringList& lines, const std::string& installFolder);
