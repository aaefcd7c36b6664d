#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Controls.h"

namespace plat {

// Where the folder picker starts: the folder the text names; for an empty
// text the folder last picked, or "\" before any pick; "\" also when the text
// names no existing folder.
std::string BrowseStartFolder(const std::string& text, const std::string& lastPicked);

// The shell's folder picker: the tree from the desktop down, OK only on an
// existing file-system folder, no way to make a new one. Empty when cancelled.
std::optional<std::string> PickFolder(HWND owner, const std::string& startFolder);

struct FolderFieldArgs {
    Container* parent = nullptr;
    Bounds bounds;
    std::string text;
    std::string name;       // the field's, as its label reads ("Tempovar Location")
    std::string browseName; // the browse button's ("Browse for the Tempovar location...")
};

// A one-line text field with a browse button beside it; Alt+Down works like
// the button.
class FolderField : public Container {
public:
    static constexpr int kButtonWidth = 21; // at 96 dpi

    explicit FolderField(const FolderFieldArgs& a);
    // Raises when the text holds a character the ANSI code page lacks.
    std::string FieldText() const;
    void SetFieldText(const std::string& text);
    HWND EditHwnd() const { return edit_; }
    HWND ButtonHwnd() const { return button_ ? button_->hwnd() : nullptr; }
    void Browse();
    // The field and its button, drawn as they act.
    void SetEnabled(bool enabled) override;
    // The picker in use; tests replace it.
    std::function<std::optional<std::string>(HWND, const std::string&)> picker = PickFolder;

protected:
    void Realign() override;
    void Rescale() override;

private:
    HWND edit_ = nullptr;
    std::string name_; // the label's text, as a reader says it
    std::unique_ptr<SpeedButton> button_;
    std::string lastPicked_;
};

} // namespace plat
