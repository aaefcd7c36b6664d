#include "Controls.h"
#include "ControlHelpers.h"


namespace plat {

CheckBox::CheckBox(const CheckBoxArgs& a) {
    HWND h = CreateStandard("BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, a.parent, a.bounds, a.caption);
    Attach(h, a.parent, Align::None, a.bounds);
    SetChecked(a.checked);
}

bool CheckBox::Checked() const { return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
    SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace plat
