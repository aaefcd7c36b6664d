#include "CommandLine.h"

#include "../engine/Installer.h"
#include "../engine/OrvString.h"

const char* const kUsageLines[13] = {
    "Tempovar Installer Parameters",
    "USAGE:",
    "setup.exe [--install] [--sourcepath <filepath>] [--destination <filepath>]",
    "",
    "-h, --help",
    "      Request this information",
    "--install",
    "      Use the installer in install mode (GUI) <DEFAULT>",
    "--sourcepath <filepath>",
    "      Specifies the location of the source files to install",
    "--destination [<filepath>]",
    "      Specifies the location of the Tempovar application directory",
    "",
};

void ApplyCommandLine(const std::vector<std::string>& args, const CommandLineTarget& target) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
        if (arg == "-h" || arg == "--help") {
            for (const char* line : kUsageLines) target.writeLine(line);
            target.requestTerminate();
        } else if (arg == "--sourcepath") {
            target.installer->SourcePath = AddTrailingSlash(value);
        } else if (arg == "--destination") {
            target.installer->InstallPath = AddTrailingSlash(value);
            if (target.installPathChanged) target.installPathChanged();
        }
    }
}
