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
template <typename Char>
const Char* SkipArguments(const Char* line, int n) {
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
    // Passed on in UTF-16, as Windows holds it: its ANSI copy would put
    // look-alikes for what the code page lacks.
    wchar_t command[32768];
    if (argv[2][0] == '@') {
        char line[32768];
        FILE* in = fopen(argv[2] + 1, "rb");
        if (!in || !fgets(line, sizeof line, in)) {
            fprintf(stderr, "cannot read %s\n", argv[2] + 1);
            return 2;
        }
        fclose(in);
        line[strcspn(line, "\r\n")] = '\0';
        MultiByteToWideChar(CP_ACP, 0, line, -1, command, 32768);
    } else {
        lstrcpynW(command, SkipArguments(GetCommandLineW(), 2), 32768);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // ERROR_INTERNAL_ERROR is Wine's word for a new process that died while
    // Wine itself was starting it, before its program ran (seen once in a few
    // thousand starts on a busy machine): try again, and leave a note beside
    // the code file so that the test's log shows it.
    int tries = 0;
    DWORD error = 0;
    while (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || ++tries == 3) {
            fprintf(stderr, "cannot start %ls (error %lu)\n", command, error);
            return 2;
        }
        Sleep(500);
    }
    if (tries > 0) {
        char note[MAX_PATH + 8];
        snprintf(note, sizeof note, "%s.note", argv[1]);
        if (FILE* f = fopen(note, "w")) {
            fprintf(f, "started on try %d; before that Wine gave error %lu\n", tries + 1, error);
            fclose(f);
        }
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
