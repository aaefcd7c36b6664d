#pragma once
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "ui/Application.h"
#include "setup/InstallerF.h"

#include <memory>

// A fresh application object with an observable error box, and a helper to
// create the setup window with given arguments.
class WindowFixture : public testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<plat::Application>();
        app->errorBox = [this](const std::string& text, const std::string& caption) {
            errors.push_back(text);
            captions.push_back(caption);
        };
    }
    void TearDown() override {
        form.reset();
        Pump();
        app.reset();
    }
    TFSetup& Open(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "setup.exe");
        form = std::make_unique<TFSetup>(args);
        // No box may wait for an answer nobody gives: a question is recorded
        // and answered No, unless a test answers it itself.
        form->confirmReplace = [this](const std::string& folder, const std::string&) {
            questions.push_back("replace files in " + folder);
            return false;
        };
        form->confirmCancel = [this] {
            questions.push_back("cancel");
            return false;
        };
        form->Show();
        Pump();
        return *form;
    }
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Sends a key through the form's keyboard routing as the loop would.
    bool Key(WPARAM vk, bool alt, HWND target = nullptr) {
        MSG m{};
        m.hwnd = target ? target : GetFocus();
        if (!m.hwnd) m.hwnd = form->hwnd();
        m.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        m.wParam = vk;
        m.lParam = alt ? (1 << 29) : 0;
        bool taken = form->PreTranslate(m);
        if (!taken) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Pump();
        return taken;
    }
    // Place and size of a window inside its parent's client area.
    static RECT PlaceOf(HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    std::unique_ptr<plat::Application> app;
    std::unique_ptr<TFSetup> form;
    std::vector<std::string> errors, captions, questions;
};
