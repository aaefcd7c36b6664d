#pragma once
#include <windows.h>

#include <functional>

namespace plat {

// The answer to WM_GETOBJECT for a button of our own class: the system's
// accessible object for the window (its place, state, focus and parent),
// told to be a push button named by its caption without the "&", whose
// default action, "Press", runs press. A screen reader then reads it as it
// reads Windows' own buttons. Returns 0 for any other object asked for.
LRESULT AnswerButtonObject(HWND button, WPARAM wp, LPARAM lp, std::function<void()> press);

} // namespace plat
