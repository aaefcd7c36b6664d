#include "Application.h"
#include "../platform/SystemLibraries.h"

#include "Controls.h"
#include "../platform/TextFile.h"

#include <commctrl.h>

#include <cctype>

namespace plat {

namespace {
Application* g_app = nullptr;
}

Application& App() { return *g_app; }

std::string TitleFromProgramPath(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/:") + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    if (!name.empty()) CharLowerBuffA(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

Application::Application(bool windowless) : com_(windowless), instance_(GetModuleHandleA(nullptr)) {
    g_app = this;
    // The controls of the manifest's Common Controls 6, which draw in the
    // visual style of the system.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    sys::InitCommonControlsEx(&icc);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    title_ = TitleFromProgramPath(path);
    highContrast = [] {
        HIGHCONTRASTA hc{sizeof hc, 0, nullptr};
        return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
    };
    errorBox = [](const std::string& text, const std::string& caption) {
        // Without a usable desktop no box can show: the text then goes to
        // standard error rather than nowhere.
        if (!MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR))
            WriteStdErrLine(caption + ": " + text);
    };
}

Application::~Application() {
    if (g_app == this) g_app = nullptr;
}

void Application::Terminate() {
    terminated_ = true;
    // Wakes a waiting loop; unlike a quit message it cannot end a nested
    // modal loop such as an error box early.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void Application::ShowException(const std::exception& e) { errorBox(ErrorBoxText(e.what()), title_); }

void Application::Run(Form& mainForm) {
    mainForm.Show();
    MSG msg;
    while (!terminated_ && IsWindow(mainForm.hwnd())) {
        // Unicode messages: a character typed into a Unicode field reaches it
        // as typed, not through the code page.
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        if (r <= 0) break;
        if (terminated_) break;
        if (!mainForm.PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

} // namespace plat
