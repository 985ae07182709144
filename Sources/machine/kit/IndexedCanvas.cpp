// SPDX-License-Identifier: GPL-2.0-or-later
#include "IndexedCanvas.hpp"

#include <algorithm>
#include <cstdlib>

#include "DOSScreen.hpp"

// Draws into a frame of one-byte palette indices and hands finished copies to the screen. Shapes
// may reach outside the frame: rectangles and sprites are cut to the clip by an intersection
// worked in 64 bits, so x + w cannot overflow there, while lines and glyphs test pixel by pixel.
// The clip itself is kept inside the frame, which is why the loops can index the pixels without a
// further check. Drawing changes the canvas alone; present() compares it with the frame handed
// over last and passes on a copy with the box that differs.
CanvasRect CanvasRect::intersect(const CanvasRect& o) const {
    const long long x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const long long x1 = std::min(static_cast<long long>(x) + w, static_cast<long long>(o.x) + o.w);
    const long long y1 = std::min(static_cast<long long>(y) + h, static_cast<long long>(o.y) + o.h);
    if (x1 <= x0 || y1 <= y0) return {static_cast<int>(x0), static_cast<int>(y0), 0, 0};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// A size below 1 becomes 1, so the frame has at least one pixel. The pixel count reads width_ and
// height_, which works because they are declared, and so initialised, before pixels_.
IndexedCanvas::IndexedCanvas(int width, int height, std::uint8_t fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill), clip_{0, 0, width_,
                                                                                                 height_} {}

void IndexedCanvas::setClip(const CanvasRect& clip) {
    clip_ = clip.intersect({0, 0, width_, height_});
}
void IndexedCanvas::clearClip() {
    clip_ = {0, 0, width_, height_};
}

std::uint8_t IndexedCanvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void IndexedCanvas::setPixel(int x, int y, std::uint8_t color) {
    if (!clip_.contains(x, y)) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = color;
}

// Goes through fillRect, so with a clip set only the clipped part takes the colour.
void IndexedCanvas::fill(std::uint8_t color) {
    fillRect(0, 0, width_, height_, color);
}

void IndexedCanvas::fillRect(int x, int y, int w, int h, std::uint8_t color) {
    const CanvasRect r = CanvasRect{x, y, w, h}.intersect(clip_);
    if (r.empty()) return;
    for (int row = r.y; row < r.y + r.h; ++row) {
        auto begin = pixels_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + r.x;
        std::fill(begin, begin + r.w, color);
    }
}

void IndexedCanvas::hline(int x, int y, int length, std::uint8_t color) {
    fillRect(x, y, length, 1, color);
}
void IndexedCanvas::vline(int x, int y, int length, std::uint8_t color) {
    fillRect(x, y, 1, length, color);
}

void IndexedCanvas::frameRect(int x, int y, int w, int h, std::uint8_t color) {
    if (w <= 0 || h <= 0) return;
    hline(x, y, w, color);
    hline(x, y + h - 1, w, color);
    vline(x, y, h, color);
    vline(x + w - 1, y, h, color);
}

void IndexedCanvas::line(int x0, int y0, int x1, int y1, std::uint8_t color) {
    // Far-off end points are clamped first so a wild coordinate cannot make a long loop.
    const int limit = 4 * std::max(width_, height_) + 16;
    auto clampCoord = [limit](int v) { return std::clamp(v, -limit, limit); };
    x0 = clampCoord(x0), y0 = clampCoord(y0), x1 = clampCoord(x1), y1 = clampCoord(y1);
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Bresenham's error term, with dy kept negative so one loop serves every direction. From (0,0)
    // to (3,1) dx is 3, dy is -1 and err starts at 2; the pixels set are (0,0), (1,0), (2,1) and
    // (3,1).
    int err = dx + dy;
    for (;;) {
        setPixel(x0, y0, color);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void IndexedCanvas::blit(std::span<const std::uint8_t> sprite, int w, int h, int x, int y,
                         std::optional<std::uint8_t> transparent) {
    if (w <= 0 || h <= 0 || sprite.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
    const CanvasRect r = CanvasRect{x, y, w, h}.intersect(clip_);
    for (int py = r.y; py < r.y + r.h; ++py) {
        for (int px = r.x; px < r.x + r.w; ++px) {
            // Source positions count from the unclipped x and y, so a sprite cut at the left or
            // top shows its remaining part in place instead of shifting.
            const std::uint8_t c = sprite[static_cast<std::size_t>(py - y) * w + (px - x)];
            if (transparent && c == *transparent) continue;
            pixels_[static_cast<std::size_t>(py) * width_ + px] = c;
        }
    }
}

void IndexedCanvas::glyph(std::span<const std::uint8_t> bits, int bytesPerRow, int width, int rows, int x,
                          int y, std::uint8_t ink, std::optional<std::uint8_t> paper) {
    if (bytesPerRow <= 0 || width <= 0 || rows <= 0) return;
    // A row holds no more than bytesPerRow * 8 pixels; a greater width would read on into the next
    // row's bytes.
    width = std::min(width, bytesPerRow * 8);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < width; ++col) {
            const std::size_t index = static_cast<std::size_t>(row) * bytesPerRow + col / 8;
            if (index >= bits.size()) return;
            // Column 10 lies in the row's second byte (10 / 8 = 1) and is shifted down by 7 - 2 =
            // 5.
            const bool on = (bits[index] >> (7 - col % 8)) & 1;
            if (on)
                setPixel(x + col, y + row, ink);
            else if (paper)
                setPixel(x + col, y + row, *paper);
        }
    }
}

bool IndexedCanvas::present(DOSScreen& screen) {
    return present(screen, {0, 0, width_, height_});
}

bool IndexedCanvas::present(DOSScreen& screen, const CanvasRect& changed) {
    const DOSPixelBox whole{0, 0, width_, height_};
    DOSPixelBox box = whole;
    std::shared_ptr<const std::vector<std::uint8_t>> frame;
    // The last frame is a valid base for comparison only while the screen still shows it; a
    // changed generation means other content replaced it, and then the whole frame goes out.
    if (screen.pixelGeneration() == presentedGeneration_ && presented_) {
        const CanvasRect c = changed.intersect({0, 0, width_, height_});
        const auto differs = dosChangedBox(presented_->data(), pixels_.data(), width_, {c.x, c.y, c.w, c.h});
        if (!differs) return false;
        box = *differs;
        frame = frames_.make(pixels_, width_, box);
    } else {
        frame = frames_.make(pixels_);
    }
    // The screen and the view share this copy; the next frame is compared with it.
    presented_ = frame;
    screen.presentPixels(std::move(frame), width_, height_, box);
    // Read after presentPixels, so that the generation remembered is the one belonging to this
    // frame.
    presentedGeneration_ = screen.pixelGeneration();
    return true;
}
