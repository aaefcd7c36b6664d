#include "FolderField.h"

#include "Accessible.h"

#include "Application.h"
#include "../platform/FileSystem.h"
#include "../platform/Handles.h"
#include "../platform/PlatformError.h"
#include "../platform/TextFile.h"

#include <shlobj.h>

#include <memory>

namespace plat {

std::string BrowseStartFolder(const std::string& text, const std::string& lastPicked) {
    if (text.empty()) return lastPicked.empty() ? "\\" : lastPicked;
    return FolderExists(text) ? text : "\\";
}

namespace {

std::optional<std::string> PathOfItem(LPCITEMIDLIST pidl) {
    char buf[MAX_PATH + 1] = {};
    if (!pidl || !SHGetPathFromIDListA(pidl, buf) || !buf[0]) return std::nullopt;
    return std::string(buf);
}

int CALLBACK BrowseCallback(HWND dlg, UINT msg, LPARAM lp, LPARAM data) {
    if (msg == BFFM_INITIALIZED) {
        SendMessageA(dlg, BFFM_SETSELECTIONA, TRUE, data);
    } else if (msg == BFFM_SELCHANGED) {
        auto path = PathOfItem(reinterpret_cast<LPCITEMIDLIST>(lp));
        SendMessageA(dlg, BFFM_ENABLEOK, 0, path && FolderExists(*path));
    }
    return 0;
}

} // namespace

std::optional<std::string> PickFolder(HWND owner, const std::string& startFolder) {
    char display[MAX_PATH + 1] = {};
    BROWSEINFOA bi{};
    bi.hwndOwner = owner;
    bi.pidlRoot = nullptr; // the desktop
    bi.pszDisplayName = display;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(startFolder.c_str());
    TaskMem pidl(SHBrowseForFolderA(&bi));
    if (!pidl) return std::nullopt;
    return PathOfItem(static_cast<LPCITEMIDLIST>(pidl.get()));
}

FolderField::FolderField(const FolderFieldArgs& a) {
    font_ = a.parent->Font();
    name_ = a.name;
    CreateCustom({"TvFolderField", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT,
                  a.parent->hwnd(), ScaleToDpi(a.bounds, a.parent->Dpi()), ""});
    // A Unicode edit: what is typed, pasted or set from another program
    // stays as written, also a character the code page lacks (which FieldText
    // then refuses rather than read as a look-alike).
    edit_ = CreateWindowExW(0, L"EDIT", Widen(a.text).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0,
                            0, 0, 0, hwnd_, nullptr, App().Instance(), nullptr);
    if (!edit_) throw PlatformError("Cannot create a folder field");
    SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // Its label lies in another window: a screen reader is told the name.
    if (!a.name.empty()) SetAccessibleTraits(edit_, {.name = [name = a.name] { return name; }});
    Attach(hwnd_, a.parent, Align::None, a.bounds);
    // Placed beside the text by Realign.
    button_ = std::make_unique<SpeedButton>(SpeedButtonArgs{this, {}, "...", [this] { Browse(); }, a.browseName});
    Realign();
    if (Form* f = a.parent->OwnerForm())
        f->AddKeyHandler([this](const MSG& m) {
            if (m.message != WM_SYSKEYDOWN || m.wParam != VK_DOWN || m.hwnd != edit_) return false;
            Browse();
            return true;
        });
}

std::string FolderField::FieldText() const {
    // Read as Unicode: the ANSI text Windows gives puts a look-alike for a
    // character its code page lacks ("\u03A9mega" would read "Omega"), a
    // folder nobody typed.
    std::wstring wide(static_cast<size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
    wide.resize(static_cast<size_t>(GetWindowTextW(edit_, wide.data(), static_cast<int>(wide.size()))));
    std::string text;
    if (!NarrowExact(wide, text)) {
        // Named by its code: the text can only show it as "?".
        unsigned code = 0;
        std::string one;
        for (wchar_t c : wide)
            if (!NarrowExact(std::wstring(1, c), one)) {
                code = static_cast<unsigned>(c);
                break;
            }
        throw PlatformError(Format("%s holds a character (U+%04X) that file names cannot hold with this system's "
                                   "language settings, so setup cannot use the folder as written: %s. Type the folder "
                                   "without it",
                                   name_.empty() ? "The folder" : name_.c_str(), code, text.c_str()));
    }
    return text;
}

void FolderField::SetFieldText(const std::string& text) {
    SetWindowTextW(edit_, Widen(text).c_str());
    // A path longer than the field shows its end, the folder it names, as
    // the folder fields of Windows' own dialogs do.
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(edit_));
    SendMessageA(edit_, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
}

void FolderField::Rescale() {
    Container::Rescale();
    SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

void FolderField::Realign() {
    if (!edit_) return;
    RECT r;
    GetClientRect(hwnd_, &r);
    const int button = Scale(kButtonWidth);
    MoveWindow(edit_, 0, 0, r.right - button, r.bottom, TRUE);
    if (button_) MoveWindow(button_->hwnd(), r.right - button, 0, button, r.bottom, TRUE);
}

void FolderField::SetEnabled(bool enabled) {
    Control::SetEnabled(enabled);
    EnableWindow(edit_, enabled);
    button_->SetEnabled(enabled);
}

void FolderField::Browse() {
    auto picked = picker(GetAncestor(hwnd_, GA_ROOT), BrowseStartFolder(FieldText(), lastPicked_));
    if (!picked) return;
    lastPicked_ = *picked;
    SetFieldText(*picked);
}

} // namespace plat
