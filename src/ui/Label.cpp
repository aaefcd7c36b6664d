#include "Controls.h"
#include "ControlHelpers.h"

namespace plat {

Label::Label(const LabelArgs& a) : wordWrap_(a.wordWrap), caption_(a.text) {
    HWND h = CreateStandard("STATIC", SS_LEFT | (a.wordWrap ? 0 : SS_LEFTNOWORDWRAP), 0, a.parent, a.bounds, a.text);
    Attach(h, a.parent, Align::None, a.bounds);
    AutoSize();
}

void Label::SetCaption(const std::string& text) {
    caption_ = text;
    SetText(text);
    AutoSize();
}

void Label::Rescale() {
    Control::Rescale();
    AutoSize();
}

void Label::AutoSize() {
    if (wordWrap_) {
        const std::string shown = BreakLongPaths(caption_, bounds_.w, [this](const std::string& word) {
            return static_cast<int>(TextExtent(hwnd_, word, 0, DT_NOPREFIX | DT_SINGLELINE).cx);
        });
        if (shown != Text()) SetText(shown);
    }
    const SIZE s = TextExtent(hwnd_, Text(), wordWrap_ ? bounds_.w : 0, DT_NOPREFIX | DT_EXPANDTABS);
    Bounds b = bounds_;
    if (!wordWrap_) b.w = s.cx;
    b.h = s.cy;
    bounds_ = b;
    MoveWindow(hwnd_, b.x, b.y, b.w, b.h, TRUE);
}

std::string BreakLongPaths(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& width) {
    std::string out, line;
    auto breakLine = [&] {
        // Each blank-separated word of the line on its own: only one too
        // wide for a whole line needs a break.
        std::string result;
        size_t at = 0;
        while (at <= line.size()) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            std::string word = line.substr(at, end - at);
            while (maxWidth > 0 && width(word) > maxWidth) {
                size_t cut = std::string::npos;
                for (size_t k = word.find('\\'); k != std::string::npos && k + 1 < word.size(); k = word.find('\\', k + 1))
                    if (width(word.substr(0, k + 1)) <= maxWidth) cut = k;
                if (cut == std::string::npos) break; // no backslash fits: as Windows wraps it
                result += word.substr(0, cut + 1) + "\r\n";
                word = word.substr(cut + 1);
            }
            result += word;
            if (end < line.size()) result += ' ';
            at = end + 1;
        }
        out += result;
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            breakLine();
            out += c;
        } else {
            line += c;
        }
    }
    breakLine();
    return out;
}

} // namespace plat
