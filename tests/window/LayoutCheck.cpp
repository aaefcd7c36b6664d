#include "LayoutCheck.h"

#include "ui/Controls.h"
#include "ui/Dpi.h"
#include "platform/Handles.h"

#include <algorithm>

namespace plat {

namespace {

std::string ClassOf(HWND h) {
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    return cls;
}

std::string NameOf(HWND h) {
    std::string text = WindowText(h);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return ClassOf(h) + " \"" + text + "\"";
}

RECT PlaceInParent(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The room a control's text has, or false for a control without text to fit.
bool MeasureRoom(HWND h, int dpi, ControlRoom& room) {
    const std::string cls = ClassOf(h);
    const std::string text = WindowText(h);
    const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
    RECT c;
    GetClientRect(h, &c);
    SIZE need{};
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        // The box, the gap after it and the focus frame around the caption.
        need = TextExtent(h, text, 0, 0);
        need.cx += ScaleToDpi(13 + 4 + 2, dpi);
        need.cy = std::max<LONG>(need.cy, ScaleToDpi(13, dpi));
    } else if (cls == "TvSpeedButton") {
        // Inside the raised edges.
        need = TextExtent(h, text, 0, 0);
        need.cx += ScaleToDpi(4, dpi);
        need.cy += ScaleToDpi(4, dpi);
    } else if (cls == "TvPanel") {
        if (text.empty()) return false;
        need = TextExtent(h, text, 0, DT_NOPREFIX);
    } else if (lstrcmpiA(cls.c_str(), "Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_BITMAP) return false;
        const bool wraps = (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP;
        need = TextExtent(h, text, wraps ? c.right : 0, DT_NOPREFIX | DT_EXPANDTABS);
        room.sizesToText = true;
    } else if (lstrcmpiA(cls.c_str(), "Edit") == 0) {
        if (style & ES_MULTILINE) return false;
        // One line of text; it scrolls sideways, so only its height counts.
        need = TextExtent(h, "Ag", 0, 0);
        need.cx = 0;
    } else {
        return false;
    }
    room.name = NameOf(h);
    room.spareWidth = c.right - need.cx;
    room.spareHeight = c.bottom - need.cy;
    return true;
}

// Whether a control's text is drawn as large as its font was asked for.
// A font kept as pictures of a few sizes stops at its largest: at a high
// scaling its text stays small in a box made for larger text, and nothing
// is cut. Compared by the letters' height (the cell less its room for
// accents), as the font was asked for by it.
bool TextScaled(HWND h, int& asked, int& drawn) {
    const auto font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    if (!font || !GetObjectA(font, sizeof lf, &lf) || lf.lfHeight >= 0) return true;
    WindowDC dc(h);
    const HGDIOBJ old = SelectObject(dc.get(), font);
    TEXTMETRICA tm{};
    const bool measured = GetTextMetricsA(dc.get(), &tm) != 0;
    SelectObject(dc.get(), old);
    if (!measured) return true;
    asked = -lf.lfHeight;
    drawn = tm.tmHeight - tm.tmInternalLeading;
    return drawn * 10 >= asked * 9;
}

struct Walk {
    int dpi;
    LayoutReport* report;
};

void CheckChildren(HWND parent, Walk& walk) {
    std::vector<HWND> shown;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) shown.push_back(c);
    RECT inside;
    GetClientRect(parent, &inside);
    for (size_t i = 0; i < shown.size(); ++i) {
        const RECT r = PlaceInParent(shown[i]);
        ControlRoom room;
        if (MeasureRoom(shown[i], walk.dpi, room)) {
            if (room.spareWidth < 0 || room.spareHeight < 0)
                walk.report->problems.push_back(room.name + " is cut: its text needs " +
                                                std::to_string(-std::min(room.spareWidth, 0)) + " px more width, " +
                                                std::to_string(-std::min(room.spareHeight, 0)) + " px more height");
            int asked = 0, drawn = 0;
            if (!TextScaled(shown[i], asked, drawn))
                walk.report->problems.push_back(room.name + " draws its text " + std::to_string(drawn) +
                                                " px high where its font asked for " + std::to_string(asked) +
                                                " px: the text did not scale");
            walk.report->rooms.push_back(room);
        }
        if (r.left < inside.left || r.top < inside.top || r.right > inside.right || r.bottom > inside.bottom)
            walk.report->problems.push_back(NameOf(shown[i]) + " reaches outside " + NameOf(parent));
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const RECT o = PlaceInParent(shown[j]);
            RECT both;
            if (IntersectRect(&both, &r, &o))
                walk.report->problems.push_back(NameOf(shown[i]) + " overlaps " + NameOf(shown[j]));
        }
        CheckChildren(shown[i], walk);
    }
}

} // namespace

LayoutReport CheckLayout(HWND window, int dpi) {
    LayoutReport report;
    Walk walk{dpi, &report};
    CheckChildren(window, walk);
    return report;
}

} // namespace plat
