#pragma once
#include "CommandLine.h"

namespace plat {
class Application;
}

// The program after its application object exists: the setup window (also
// for a passive run), or the run alone for --silent. Returns the process's
// exit code. An error while the window is being created is shown in the
// standard error box (standard error when unattended) and gives 1603.
int RunSetup(plat::Application& app, const CommandLineOptions& options);
