// Runs a program and writes its whole exit code to a file. A Windows exit
// code such as 1618 reaches a Unix shell cut to its low eight bits; the
// end-to-end tests read the code a deployment tool would see from the file.
// usage: exitcode.exe CODE_FILE PROGRAM [ARGS...]   (the rest of the command line is passed on as it stands)
//        exitcode.exe CODE_FILE @COMMAND_FILE       (the command line is the file's first line, as a tool
//                                                     would take it from the registry)
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The command line after its first n arguments (blanks separate, quotes group).
const char* SkipArguments(const char* line, int n) {
    for (int i = 0; i < n; ++i) {
        while (*line == ' ' || *line == '\t') ++line;
        bool quoted = false;
        while (*line && (quoted || (*line != ' ' && *line != '\t'))) {
            if (*line == '"') quoted = !quoted;
            ++line;
        }
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: exitcode.exe CODE_FILE PROGRAM [ARGS...]\n");
        return 2;
    }
    char command[32768];
    if (argv[2][0] == '@') {
        FILE* in = fopen(argv[2] + 1, "rb");
        if (!in || !fgets(command, sizeof command, in)) {
            fprintf(stderr, "cannot read %s\n", argv[2] + 1);
            return 2;
        }
        fclose(in);
        command[strcspn(command, "\r\n")] = '\0';
    } else {
        lstrcpynA(command, SkipArguments(GetCommandLineA(), 2), sizeof command);
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        fprintf(stderr, "cannot start %s (error %lu)\n", command, GetLastError());
        return 2;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    FILE* f = fopen(argv[1], "w");
    if (!f) return 2;
    fprintf(f, "%lu\n", code);
    fclose(f);
    return 0;
}
