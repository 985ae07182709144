// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A move of pixels already shown: the rows of `area` take the pixels `rows` rows below them, and
// the last `rows` rows of it are left to be drawn anew. A scrolled screen moves this way instead
// of being drawn and sent whole.
#include <QRect>

struct PixelMove {
    QRect area;
    int rows = 0;
    // The part of `area` that holds moved pixels.
    QRect moved() const { return QRect(area.left(), area.top(), area.width(), area.height() - rows); }
};
