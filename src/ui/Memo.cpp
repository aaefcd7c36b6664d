#include "Controls.h"
#include "ControlHelpers.h"
#include "../platform/Handles.h"

#include <algorithm>

namespace plat {

Memo::Memo(const MemoArgs& a) {
    HWND h = CreateStandard("EDIT", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                            WS_EX_CLIENTEDGE, a.parent, a.bounds, "");
    // The log of a large install is far longer than the default limit.
    SendMessageA(h, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    Attach(h, a.parent, a.align, a.bounds);
}

void Memo::Clear() { SetWindowTextA(hwnd_, ""); }

void Memo::Append(const std::string& text) {
    // Past the end is the end: measuring the whole text would cost more the
    // longer it grows.
    SendMessageA(hwnd_, EM_SETSEL, 0x7FFFFFFE, 0x7FFFFFFE);
    SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Memo::ReplaceAll(const std::string& text) {
    SendMessageA(hwnd_, EM_SETSEL, 0, -1);
    SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Memo::Prepend(const std::string& text) { InsertAt(0, text); }

size_t Memo::InsertAt(size_t at, const std::string& text) {
    DWORD selStart = 0, selEnd = 0;
    SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    const LRESULT firstShown = SendMessageA(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LRESULT linesBefore = SendMessageA(hwnd_, EM_GETLINECOUNT, 0, 0);
    // Not drawn until the view is back where it was: no flicker.
    SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(hwnd_, EM_SETSEL, at, at);
    SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // The caret now ends the inserted text: the inserted length in the
    // control's own units is how far it moved.
    DWORD end = 0;
    SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&end), 0);
    const DWORD inserted = end - static_cast<DWORD>(at);
    SendMessageA(hwnd_, EM_SETSEL, selStart + inserted, selEnd + inserted);
    const LRESULT added = SendMessageA(hwnd_, EM_GETLINECOUNT, 0, 0) - linesBefore;
    const LRESULT nowShown = SendMessageA(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageA(hwnd_, EM_LINESCROLL, 0, firstShown + added - nowShown);
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    // The frame too: the scroll box has moved.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return end;
}

void Memo::ReplaceFrom(size_t at, const std::string& text) {
    const LRESULT firstShown = SendMessageA(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LRESULT rows = SendMessageA(hwnd_, EM_GETLINECOUNT, 0, 0);
    const bool atEnd = firstShown + VisibleLines() >= rows;
    // Not drawn until it is all in: the text is never seen half replaced.
    SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(hwnd_, EM_SETSEL, at, -1);
    SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    if (!atEnd) SendMessageA(hwnd_, EM_LINESCROLL, 0, firstShown - SendMessageA(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

int Memo::VisibleLines() const {
    RECT r{};
    SendMessageA(hwnd_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    TEXTMETRICA tm{};
    {
        WindowDC dc(hwnd_);
        HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc.get(), &tm);
        SelectObject(dc.get(), old);
    }
    if (tm.tmHeight <= 0) return 1;
    return std::max<int>(1, (r.bottom - r.top + tm.tmHeight - 1) / tm.tmHeight);
}

StringList Memo::Lines() const { return SplitLines(Text()); }

void Memo::SetReadOnly(bool readOnly) { SendMessageA(hwnd_, EM_SETREADONLY, readOnly, 0); }

} // namespace plat
