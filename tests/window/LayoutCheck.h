#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Whether a window's controls show their whole text and keep clear of each
// other, measured with the fonts and at the dpi they are drawn with.
namespace plat {

struct ControlRoom {
    std::string name;    // window class and text
    int spareWidth = 0;  // pixels the text could grow before it is cut; negative: cut
    int spareHeight = 0;
    bool sizesToText = false; // a label, which grows with its text: it is cut only by what it overlaps
};

struct LayoutReport {
    std::vector<ControlRoom> rooms;      // every visible control with text
    std::vector<std::string> problems;   // cut text, overlapping controls, a control outside its parent
};

// dpi: the one the window is drawn at.
LayoutReport CheckLayout(HWND window, int dpi);

} // namespace plat
