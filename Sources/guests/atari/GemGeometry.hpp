// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Window geometry of the GEM desktop, worked out from a window's frame, its entry count and
// the view on demand; nothing is cached.
#include <optional>

#include "GemTypes.hpp"

namespace GemGeometry {

// Rows that count as visible for scrolling: text lines of 16 pixels or icon rows of 52.
int visibleRows(const GemRect& frame, bool text);
// Icon columns of 80 pixels; 1 in the text view.
int columns(const GemRect& frame, bool text);
// Rows of the whole listing: entries, or icon rows rounded up.
int totalRows(const GemRect& frame, int count, bool text);
int maxScroll(const GemRect& frame, int count, bool text);
int clampScroll(int scroll, const GemRect& frame, int count, bool text);
// A page for the slider track: the visible rows of a large enough window, else one row.
int pageRows(const GemRect& frame, bool text);
GemRect vSlider(const GemRect& frame, int scroll, int count, bool text);
// The entry's line or icon cell; none when it is scrolled out of the work area.
std::optional<GemRect> entryRect(const GemRect& frame, int scroll, int index, bool text);
// Whether a point inside an entry's rectangle hits it (icons: the picture or the label).
bool hitsEntry(const GemRect& rect, int x, int y, bool text);
GemRect workArea(const GemRect& frame);

// Where the outline of a moved or resized window goes for a pointer position.
GemRect moveOutline(const GemRect& outline, int px, int py, int grabX, int grabY);
GemRect sizeOutline(const GemRect& outline, int px, int py);

// The frame of the k-th window opened (k windows already open).
GemRect newWindowFrame(int k);
inline constexpr GemRect fullFrame{0, 20, 640, 380};
// Step k of 8 of the growing outline.
GemRect growStep(const GemRect& from, const GemRect& to, int k);

// Halves away from zero.
int roundHalfAway(double v);

} // namespace GemGeometry
