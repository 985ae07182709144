// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A private frame of palette indices that a pixel guest draws a whole picture into and then
// hands to the screen once. The view never sees half a frame, and presenting a frame that did
// not change costs a compare and nothing else.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "PresentedFrames.hpp"

class DOSScreen;

struct CanvasRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    CanvasRect intersect(const CanvasRect& o) const;
    bool operator==(const CanvasRect&) const = default;
};

class IndexedCanvas {
  public:
    IndexedCanvas(int width, int height, std::uint8_t fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }

    // Drawing is limited to the clip, which is always inside the frame.
    void setClip(const CanvasRect& clip);
    void clearClip();
    const CanvasRect& clip() const { return clip_; }

    // The index at (x, y); 0 outside the frame.
    std::uint8_t at(int x, int y) const;
    void setPixel(int x, int y, std::uint8_t color);
    void fill(std::uint8_t color);
    void fillRect(int x, int y, int w, int h, std::uint8_t color);
    void hline(int x, int y, int length, std::uint8_t color);
    void vline(int x, int y, int length, std::uint8_t color);
    // A one-pixel outline.
    void frameRect(int x, int y, int w, int h, std::uint8_t color);
    // Both end points included.
    void line(int x0, int y0, int x1, int y1, std::uint8_t color);
    // A w by h block of indices, row by row; the transparent index is skipped.
    void blit(std::span<const std::uint8_t> sprite, int w, int h, int x, int y,
              std::optional<std::uint8_t> transparent = std::nullopt);
    // A one-bit glyph: `rows` bytes per row group of `bytesPerRow`, bit 7 of the first byte the
    // leftmost pixel, `width` pixels across. Set bits take `ink`; clear ones `paper` if given.
    void glyph(std::span<const std::uint8_t> bits, int bytesPerRow, int width, int rows, int x, int y,
               std::uint8_t ink, std::optional<std::uint8_t> paper = std::nullopt);

    // Hands the frame to the screen when it differs from the one handed over last (or the
    // screen's frame was replaced meanwhile); returns whether it did.
    bool present(DOSScreen& screen);
    // The same, told that the frame changed only inside `changed` since the last present.
    bool present(DOSScreen& screen, const CanvasRect& changed);
    // Forgets what was presented, so the next present hands the frame over in any case.
    void invalidate() { presented_.reset(); }

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    CanvasRect clip_;
    std::shared_ptr<const std::vector<std::uint8_t>> presented_;
    PresentedFrames frames_;
    std::uint64_t presentedGeneration_ = 0;
};
