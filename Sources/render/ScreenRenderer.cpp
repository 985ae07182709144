// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScreenRenderer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "DOSColors.hpp"

// Turns a text snapshot or an indexed pixel frame into an RGBA image. Both paths turn colours into
// packed 32-bit values and copy those straight into the image bytes, which is why the byte order
// is checked here. The whole-picture functions check the input and create the image, then hand
// over to a function that fills a rectangle of it. Those rectangle functions can also refresh part
// of an existing image, but they rely on the checks having been made.
static_assert(std::endian::native == std::endian::little, "paletteRGBA packs red into the low byte");

namespace ScreenRenderer {

namespace {

constexpr int kTextHeight = kRows * kCellHeight;
// Pixel rows of a cell whose centres lie inside the cursor bar (12.8 to 16 below the cell top).
constexpr int kCursorFirstRow = 13;

std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16 | 0xFF000000u;
}

// Only the low four bits count, so index 17 gives colour 1.
std::uint32_t textColour(std::uint8_t index) {
    const auto c = DOSColors::bytes(index & 15);
    return pack(c[0], c[1], c[2]);
}

} // namespace

std::optional<int> usableColumns(int columns) {
    if (columns < 1) return std::nullopt;
    return std::min(columns, kMaxColumns);
}

bool cursorDrawn(const DOSTextSnapshot& s, bool cursorOn, int columns) {
    if (!s.cursorVisible || !cursorOn) return false;
    // Cursor positions count from 1, cells from 0.
    const int x = s.cursorX - 1, y = s.cursorY - 1;
    return x >= 0 && x < columns && y >= 0 && y < kRows;
}

std::optional<RGBAImage> renderTextFrame(DOSScreen& screen, const DOSFont& font, bool cursorOn) {
    return renderTextFrame(screen.snapshot(), font.glyphMasks(), cursorOn);
}

std::optional<RGBAImage> renderTextFrame(const DOSTextSnapshot& text, const DOSGlyphMasks& masks,
                                         bool cursorOn) {
    const auto columns = usableColumns(text.columns);
    if (!columns) return std::nullopt;
    RGBAImage image(*columns * kCellWidth, kTextHeight);
    renderTextCells(text, masks, cursorOn, *columns, image, 0, 0, *columns, kRows);
    return image;
}

// The cell range is not clipped: it must lie within the snapshot's cells, and the image must be
// large enough for it.
void renderTextCells(const DOSTextSnapshot& text, const DOSGlyphMasks& masks, bool cursorOn, int columns,
                     RGBAImage& image, int c0, int r0, int c1, int r1) {
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::array<std::uint32_t, kCellWidth> line{};
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            const DOSCell& cell = text.cells[r][c];
            const std::uint32_t bg = textColour(cell.background), fg = textColour(cell.foreground);
            // A space or a character without a glyph becomes plain background.
            const DOSGlyphMask* mask =
                cell.character != 32 && masks[cell.character] ? &*masks[cell.character] : nullptr;
            std::uint8_t* dst = image.bits() + static_cast<std::size_t>(r) * kCellHeight * stride +
                                static_cast<std::size_t>(c) * kCellWidth * 4;
            for (int y = 0; y < kCellHeight; ++y, dst += stride) {
                const std::uint8_t bits = mask ? (*mask)[y] : 0;
                // The highest bit is the leftmost pixel: 0x80 lights x = 0 and 0x01 lights x = 7.
                for (int x = 0; x < kCellWidth; ++x)
                    line[x] = (bits & (0x80 >> x)) ? fg : bg;
                std::memcpy(dst, line.data(), sizeof line);
            }
        }
    }

    // The cursor comes last because the cell loop would paint over it. In a partial redraw it is
    // drawn only if its cell was redrawn too.
    if (!cursorDrawn(text, cursorOn, columns)) return;
    const int x = text.cursorX - 1, y = text.cursorY - 1;
    if (x < c0 || x >= c1 || y < r0 || y >= r1) return;
    line.fill(textColour(text.cells[y][x].foreground));
    // Fills the last three pixel rows of the cell; in cell row 2 these are rows 45 to 47.
    for (int py = y * kCellHeight + kCursorFirstRow; py < (y + 1) * kCellHeight; ++py)
        std::memcpy(image.pixel(x * kCellWidth, py), line.data(), sizeof line);
}

const std::array<std::uint32_t, 256>& paletteRGBA() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = textColour(static_cast<std::uint8_t>(i % 16));
        return t;
    }();
    return table;
}

namespace {

// Starts from the default colours, so a short palette replaces only its own entries: with 100 of
// them, indexes 100 to 255 keep the default.
std::array<std::uint32_t, 256> colourTable(const DOSPixelFrame& frame) {
    std::array<std::uint32_t, 256> table = paletteRGBA();
    if (frame.palette) {
        const std::size_t n = std::min<std::size_t>(frame.palette->size(), 256);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = (*frame.palette)[i];
            table[i] = pack(e[0], e[1], e[2]);
        }
    }
    return table;
}

} // namespace

std::optional<RGBAImage> makePixelImage(const DOSPixelFrame& frame) {
    const int w = frame.width, h = frame.height;
    if (w < 1 || h < 1 || !frame.pixels) return std::nullopt;
    // Multiplied as size_t, since the product of two large int sizes could overflow.
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (frame.pixels->size() < count) return std::nullopt;
    RGBAImage image(w, h);
    convertPixels(frame, image, 0, 0, w, h);
    return image;
}

// Checks nothing itself: the frame must have its pixels, and the rectangle must lie inside both
// frame and image. Source rows are frame.width bytes apart, one byte per pixel.
void convertPixels(const DOSPixelFrame& frame, RGBAImage& image, int x0, int y0, int x1, int y1) {
    const std::array<std::uint32_t, 256> table = colourTable(frame);
    const std::uint8_t* src = frame.pixels->data();
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = src + static_cast<std::size_t>(y) * frame.width;
        std::uint8_t* dst = image.pixel(x0, y);
        for (int x = x0; x < x1; ++x, dst += 4)
            std::memcpy(dst, &table[row[x]], 4);
    }
}

} // namespace ScreenRenderer
