#pragma once
// Looking at a QL canvas the way a person would: is this text there, in this colour?
#include <string_view>

#include "ql/QLCanvas.hpp"

// Every set pixel of the text's glyphs, drawn at (x, y), has `colour` on the canvas.
inline bool textAt(const QLCanvas& canvas, std::string_view text, int x, int y, int colour) {
    QLCanvas reference;
    reference.text(text, x, y, 7);
    bool any = false;
    for (int py = 0; py < QLCanvas::height; ++py)
        for (int px = 0; px < QLCanvas::width; ++px)
            if (reference.at(px, py) == 7) {
                any = true;
                if (canvas.at(px, py) != qlColour(colour)) return false;
            }
    return any || text.find_first_not_of(' ') == std::string_view::npos;
}

// Every pixel of the rectangle has `colour`.
inline bool filled(const QLCanvas& canvas, int x, int y, int w, int h, int colour) {
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px)
            if (canvas.at(px, py) != colour) return false;
    return true;
}

// The number of pixels of `colour` in the rectangle.
inline int count(const QLCanvas& canvas, int x, int y, int w, int h, int colour) {
    int n = 0;
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px)
            if (canvas.at(px, py) == colour) ++n;
    return n;
}
