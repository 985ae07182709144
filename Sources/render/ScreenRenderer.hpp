// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The simulated display as an RGBA picture: text cells through the font's glyph masks (8 by 16
// pixels each, the cursor as a bar in its cell's foreground), or a guest's pixel frame through
// its palette. Plain C++, shared by the show's view and the CRT monitor.
#include <array>
#include <cstdint>
#include <optional>

#include "DOSFont.hpp"
#include "DOSScreen.hpp"
#include "RGBAImage.hpp"

using DOSGlyphMasks = std::array<std::optional<DOSGlyphMask>, 256>;

namespace ScreenRenderer {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kRows = 25;
inline constexpr int kMaxColumns = 80;

// The column count the renderer may read: never more cells than a row holds; none below one.
std::optional<int> usableColumns(int columns);
// Whether the cursor shows in this blink phase and lies on the grid.
bool cursorDrawn(const DOSTextSnapshot& text, bool cursorOn, int columns);

// The text screen as a picture of columns x 8 by 400 pixels; none without a usable column count.
std::optional<RGBAImage> renderTextFrame(DOSScreen& screen, const DOSFont& font, bool cursorOn);
std::optional<RGBAImage> renderTextFrame(const DOSTextSnapshot& text, const DOSGlyphMasks& masks,
                                         bool cursorOn);
// Renders cells [c0, c1) x [r0, r1) of `text` into `image`, with the cursor when it lies there.
void renderTextCells(const DOSTextSnapshot& text, const DOSGlyphMasks& masks, bool cursorOn, int columns,
                     RGBAImage& image, int c0, int r0, int c1, int r1);

// The 256 colours of a frame without palette, as memory bytes red, green, blue, 255.
const std::array<std::uint32_t, 256>& paletteRGBA();
// A pixel frame as RGBA; none when its size is empty or its pixels are short.
std::optional<RGBAImage> makePixelImage(const DOSPixelFrame& frame);
// Converts pixels [x0, x1) x [y0, y1) of `frame` into `image`, a picture of the frame's size
// made by makePixelImage.
void convertPixels(const DOSPixelFrame& frame, RGBAImage& image, int x0, int y0, int x1, int y1);

} // namespace ScreenRenderer
