#pragma once
// A complete payload, a new install folder and a program group under one
// test folder, and the setup window to run them with.
#include "Payload.h"
#include "WindowFixture.h"

#include "engine/OrvFiles.h"
#include "engine/OrvString.h"
#include "platform/TextFile.h"

#include <regex>

namespace runtest {

inline std::string PlainDel(const std::string& p) { return "del \"" + p + "\""; }
inline std::string Del(const std::string& p) { return "if exist \"" + p + "\" " + PlainDel(p); }
inline std::string Rmdir(const std::string& p) { return "rmdir \"" + p + "\""; }
// The script's last line: the record, the script, the install folder and
// the parents installs made, on one line.
inline std::string LastLine(const std::string& inst, const std::vector<std::string>& parents = {}) {
    std::string line =
        "cd /d \"%TEMP%\" & " + PlainDel(inst + "install.rec") + " & " + PlainDel(inst + "uninstall.bat") + " & " + Rmdir(inst);
    for (const auto& p : parents) line += " & " + Rmdir(p);
    return line + " & goto 2>nul & cmd /c exit 0";
}

// The lines that remove what a killed save of the run's own files leaves.
inline std::vector<std::string> OwnTemporaryLines(const std::string& inst) {
    return {PlainDel(inst + ".uninstall.bat.~tv") + " 2>nul", PlainDel(inst + ".install.log.~tv") + " 2>nul",
            PlainDel(inst + ".install.rec.~tv") + " 2>nul"};
}

// The message part of a log line, after the time stamp.
inline std::string Message(const std::string& line) {
    static const std::regex stamp(R"(^\d{8}-\d\d:\d\d:\d\d:  )");
    std::smatch m;
    return std::regex_search(line, m, stamp) ? m.suffix().str() : "<no stamp> " + line;
}

} // namespace runtest
using namespace runtest;

// A complete payload with one file in each sub-folder, a new install folder
// and a program group under the test folder.
class RunFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        pac = t / "pac\\";
        inst = t / "inst\\";
        group = t / "Start Menu\\Orvanne\\Tempovar\\";
        WritePayload(pac);
        desktop = AddTrailingSlash(GetDesktopFolder(false));
        startup = AddTrailingSlash(GetStartupFolder(false));
        DeleteFileA((desktop + "Tempovar.lnk").c_str());
        DeleteFileA((startup + "Tempovar.lnk").c_str());
    }
    void TearDown() override {
        DeleteFileA((desktop + "Tempovar.lnk").c_str());
        DeleteFileA((startup + "Tempovar.lnk").c_str());
        WindowFixture::TearDown();
    }
    TFSetup& OpenForRun() {
        TFSetup& f = Open({"--sourcepath", pac, "--destination", inst});
        f.eProgramGroup.SetFieldText(group);
        return f;
    }
    // count more payload files, named by pattern (one %04d), each holding its name.
    void AddPayloadFiles(const char* pattern, int count) {
        char name[64];
        for (int i = 0; i < count; ++i) {
            snprintf(name, sizeof name, pattern, i);
            WriteText(pac + name, name);
        }
    }
    plat::StringList LogMessages() {
        form->CompleteLogView();
        plat::StringList out;
        for (const auto& l : form->mLog.Lines()) out.push_back(Message(l));
        return out;
    }

    TestFolder t;
    std::string pac, inst, group, desktop, startup;
};

