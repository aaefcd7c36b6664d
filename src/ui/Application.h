#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "../platform/Handles.h"

namespace plat {

class Form;

// The application object: COM on the main thread, the message loop, the
// title and the standard error box. The only global of the program.
class Application {
public:
    // windowless: COM without the hidden window of a single-threaded
    // apartment, for a run that makes no window at all.
    explicit Application(bool windowless = false);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    HINSTANCE Instance() const { return instance_; }
    const std::string& Title() const { return title_; }

    // Shows the main form and runs the message loop until the form is
    // destroyed or a termination request is taken.
    void Run(Form& mainForm);
    // Ends the loop before it handles any further input.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Shows an error that escaped an event handler or the start-up.
    void ShowException(const std::exception& e);
    // Where the error box goes; replaceable so it can be observed.
    std::function<void(const std::string& text, const std::string& caption)> errorBox;
    // Whether the user chose a high-contrast theme, in which the system's
    // colours rule everywhere; replaceable so tests can switch it.
    std::function<bool()> highContrast;

private:
    ComApartment com_;
    HINSTANCE instance_;
    std::string title_;
    bool terminated_ = false;
};

// The running application; set while an Application object exists.
Application& App();

// The application title for a program path: its file name without the
// extension, lower-cased after the first character.
std::string TitleFromProgramPath(const std::string& path);
// The error box text: the message with a full stop added when its last
// character sorts above ".".
std::string ErrorBoxText(const std::string& message);

} // namespace plat
