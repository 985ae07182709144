// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Looking at a QL canvas the way a person would: is this text there, in this colour?
#include <string_view>

#include "ql/QLCanvas.hpp"

// The text drawn at (x, y) is there: within its 6 by 10 cells every set pixel of the glyphs
// has `colour` and every other pixel has not (cells off the canvas are not looked at).
inline bool textAt(const QLCanvas& canvas, std::string_view text, int x, int y, int colour) {
    QLCanvas reference;
    reference.text(text, x, y, 7);
    const int want = qlColour(colour);
    for (int py = y; py < y + 10; ++py)
        for (int px = x; px < x + 6 * static_cast<int>(text.size()); ++px) {
            if (px < 0 || py < 0 || px >= QLCanvas::width || py >= QLCanvas::height) continue;
            if ((reference.at(px, py) == 7) != (canvas.at(px, py) == want)) return false;
        }
    return true;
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
