/*
 * Each test starts with an empty payload folder on disk, while the install folder is only a path
 * until MakeInstallFolder runs, so a test can also see what happens without it.
 */
#pragma once
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/Installer.h"
#include "plan/Product.h"

#include <windows.h>

// A payload folder and an install folder under one test folder, with the
// installer's log collected.
class InstallerFixture : public testing::Test {
protected:
    InstallerFixture() : inst(t / "pac\\", t / "inst\\", ProductOwnFiles()) {
        CreateDirectoryA((t / "pac").c_str(), nullptr);
        inst.OnLog = [this](const std::string& m) { log.push_back(m); };
    }
    std::string Src(const std::string& n) const { return t / ("pac\\" + n); }
    std::string Dst(const std::string& n) const { return t / ("inst\\" + n); }
    void MakeInstallFolder() { CreateDirectoryA((t / "inst").c_str(), nullptr); }
    static std::string Del(const std::string& p) { return "if exist \"" + p + "\" " + PlainDel(p); }
    static std::string PlainDel(const std::string& p) { return "del \"" + p + "\""; }
    static std::string Rmdir(const std::string& p) { return "rmdir \"" + p + "\""; }

    // Declared before inst, whose constructor arguments are built from it: members are initialised
    // in order of declaration.
    TestFolder t;
    TInstaller inst;
    plat::StringList log;
};
