#pragma once
#include <windows.h>

#include <string>

#include "Controls.h"

// What the controls of the toolkit share across their files; not for the
// toolkit's users.
namespace plat {

// Gives a control its parent's font (none: the system's).
void SendFont(HWND h, HFONT f);
// A standard control of the window class cls, placed at its 96-dpi bounds
// scaled to the parent's dpi. Raises when Windows cannot create it.
HWND CreateStandard(const char* cls, DWORD style, DWORD exStyle, Container* parent, const Bounds& design,
                    const std::string& text);

} // namespace plat
