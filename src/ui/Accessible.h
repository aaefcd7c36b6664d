#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace plat {

// What a screen reader is told of a window beyond what the system's object
// for it says (its place, focus, parent and value).
struct AccessibleTraits {
    long role = 0;                     // 0: the system's
    std::function<std::string()> name; // unset: the system's
    // A push button of our own class: its default action, "Press", posts
    // BM_CLICK (a reader's call returns at once, as with Windows' buttons),
    // and BM_GETSTATE tells whether it is pressed.
    bool pushButton = false;
};

// The answer to WM_GETOBJECT: the system's object for the window, told what
// traits say; hidden (also through a parent) it reads as invisible, disabled
// as unavailable. Returns 0 for any other object asked for.
LRESULT AnswerAccessibleObject(HWND window, WPARAM wp, LPARAM lp, const AccessibleTraits& traits);

// For a window of a system class (an edit, a static text): answers its
// WM_GETOBJECT with traits from now on, for as long as the window lives.
void SetAccessibleTraits(HWND window, AccessibleTraits traits);

// Text drawn on several lines as a reader says it: each line a sentence,
// but a line ending in a backslash (a path broken there) goes on unbroken.
std::string AsSentences(const std::string& text);

} // namespace plat
