// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One SuperBASIC channel: a rectangle of the canvas with a border, paper and ink, a text cursor
// in 6 by 10 cells and the graphics coordinates of POINT, LINE and CIRCLE. Drawing stays inside
// the inner area (the rectangle less the border); colours go through the four-colour rule.
#include <string_view>

#include "QLCanvas.hpp"

struct QLRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const QLRect&) const = default;
};

class QLWindow {
  public:
    QLWindow(QLCanvas& canvas, int x, int y, int w, int h, int paper, int ink, int borderWidth,
             int borderColour, int borderContrast);

    QLCanvas& canvas;
    // The outer rectangle; it never changes.
    int x, y, w, h;
    long long paper, ink;
    // b rows at the top and bottom, 2b columns at the left and right.
    int borderWidth;
    int borderColour;   // pixels whose x + y is odd
    int borderContrast; // pixels whose x + y is even
    // The text cursor; cx may equal the column count after the last column was written.
    int cx = 0, cy = 0;
    bool fillMode = false;
    // The last graphics point, in graphics coordinates.
    double lastX = 0, lastY = 0;

    // The inner area and its text grid.
    int left() const { return x + 2 * borderWidth; }
    int top() const { return y + borderWidth; }
    int innerWidth() const { return w - 4 * borderWidth; }
    int innerHeight() const { return h - 2 * borderWidth; }
    int columns() const { return innerWidth() / 6; }
    int rows() const { return innerHeight() / 10; }

    // Text.
    void drawBorder();
    void cls();
    QLRect cursorRect() const;
    void newline();
    void backspace();
    // Writes one character (Latin-1) at the cursor, wrapping first when the row is full; the
    // cell is opaque. Control characters show as blanks: a line break is the caller's newline.
    void putChar(unsigned char c);
    // putChar for each character, a line feed starting a new line.
    void write(std::string_view latin1);
    void scroll();

    // Graphics: 100 units span the inner height, an x unit is 1.5 y units, the origin is the
    // bottom-left of the inner area. A value that is not finite draws nothing; pixel values far
    // outside are limited to +-2^40, so nothing overflows and no walk is longer than the window.
    long long gx(double gxValue) const;
    long long gy(double gyValue) const;
    void plot(long long px, long long py);
    void line(double x1, double y1, double x2, double y2);
    void circle(double cxValue, double cyValue, double r);
    // Places the text cursor, limited to the grid.
    void at(long long row, long long column);

  private:
    bool inInner(long long px, long long py) const;
};
