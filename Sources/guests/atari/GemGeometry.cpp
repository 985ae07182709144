// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace GemGeometry {

int roundHalfAway(double v) {
    return static_cast<int>(std::round(v));
}

int visibleRows(const GemRect& frame, bool text) {
    // A frame 300 high leaves 233, enough for 14 text lines or 4 icon rows. A smaller window still
    // counts as one row.
    const int room = frame.h - 67;
    if (text) return room < 16 ? 1 : room / 16;
    return room < 52 ? 1 : room / 52;
}

int columns(const GemRect& frame, bool text) {
    if (text) return 1;
    const int room = frame.w - 29;
    // Never 0, because totalRows and entryRect divide by it. A frame 456 wide has room for 5.
    return room < 80 ? 1 : room / 80;
}

int totalRows(const GemRect& frame, int count, bool text) {
    if (text) return count;
    const int cols = columns(frame, false);
    // Rounds up so a part-filled last row counts: 11 entries in 5 columns make 3 rows.
    return (count + cols - 1) / cols;
}

int maxScroll(const GemRect& frame, int count, bool text) {
    return std::max(0, totalRows(frame, count, text) - visibleRows(frame, text));
}

int clampScroll(int scroll, const GemRect& frame, int count, bool text) {
    return std::max(0, std::min(scroll, maxScroll(frame, count, text)));
}

int pageRows(const GemRect& frame, bool text) {
    // 82 and 118 are one less than 67 + 16 and 67 + 52, so the result matches visibleRows.
    if (text) return frame.h > 82 ? (frame.h - 67) / 16 : 1;
    return frame.h > 118 ? (frame.h - 67) / 52 : 1;
}

GemRect vSlider(const GemRect& frame, int scroll, int count, bool text) {
    const int visible = visibleRows(frame, text);
    const int total = totalRows(frame, count, text);
    // An empty window counts as fully visible, which also avoids dividing by zero.
    double ratio = total == 0 ? 1.0 : static_cast<double>(visible) / total;
    if (ratio >= 1.0) ratio = 1.0;
    const int most = maxScroll(frame, count, text);
    const double position = most == 0 ? 0.0 : static_cast<double>(scroll) / most;
    const int track = frame.h >= 98 ? frame.h - 97 : 1;
    int height = roundHalfAway(track * ratio);
    if (height < 16) height = 16;
    // Comes after the minimum of 16, so in a very short window the slider still fits its track.
    if (height > track) height = track;
    // With a frame 300 high and 20 text lines the track is 203 and the slider 142. Scroll 3 of 6
    // moves it half of the spare 61, rounded to 31.
    const int top = frame.y + 58 + roundHalfAway(position * (track - height));
    return {frame.x + frame.w - 19, top, 18, height};
}

std::optional<GemRect> entryRect(const GemRect& frame, int scroll, int index, bool text) {
    GemRect r;
    if (text) {
        r = {frame.x + 1, frame.y + 43 + 16 * (index - scroll), frame.w - 21, 16};
    } else {
        const int cols = columns(frame, false);
        const int c = index % cols, row = index / cols;
        r = {frame.x + 9 + 80 * c, frame.y + 47 + 52 * (row - scroll), 72, 43};
    }
    // An entry needs its top inside the work area and at least 8 pixels above the bottom edge, so
    // one cut off at the bottom still gets a rectangle.
    if (r.y < frame.y + 39 || r.y + 8 > frame.y + frame.h - 20) return std::nullopt;
    return r;
}

bool hitsEntry(const GemRect& rect, int x, int y, bool text) {
    if (!rect.contains(x, y)) return false;
    if (text) return true;
    // The picture is the middle 32 columns and the label a strip beneath it; the row between them
    // and the corners beside the picture hit nothing.
    const bool picture = x >= rect.x + 20 && x <= rect.x + 51 && y >= rect.y && y <= rect.y + 31;
    const bool label = y >= rect.y + 33 && y <= rect.y + 42;
    return picture || label;
}

GemRect workArea(const GemRect& frame) {
    return {frame.x + 1, frame.y + 39, frame.w - 21, frame.h - 59};
}

GemRect moveOutline(const GemRect& outline, int px, int py, int grabX, int grabY) {
    GemRect r = outline;
    // Subtracting the grab offset keeps the grabbed point under the pointer. The limits leave at
    // least 60 columns and 40 rows between the corner and the picture's far edges.
    r.x = std::clamp(px - grabX, 0, 580);
    r.y = std::clamp(py - grabY, 20, 360);
    return r;
}

GemRect sizeOutline(const GemRect& outline, int px, int py) {
    GemRect r = outline;
    // The picture's edge is applied last and beats the minimum of 200: at x 580 the width is 60.
    r.w = std::min(std::max(px - r.x + 10, 200), 640 - r.x);
    r.h = std::min(std::max(py - r.y + 10, 120), 400 - r.y);
    return r;
}

GemRect newWindowFrame(int k) {
    return {104 + 20 * k, 36 + 20 * k, 456, 300};
}

GemRect growStep(const GemRect& from, const GemRect& to, int k) {
    // k counts eighths of the way, 0 giving from and 8 giving to. From 100 to 200, step 3 adds
    // 37.5, rounded to 38.
    auto lerp = [k](int a, int b) { return a + roundHalfAway(k / 8.0 * (b - a)); };
    return {lerp(from.x, to.x), lerp(from.y, to.y), lerp(from.w, to.w), lerp(from.h, to.h)};
}

} // namespace GemGeometry
