// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A picture scaled to its place on the view sharp-bilinear: as if first enlarged by whole pixels
// (nearest neighbour) to the smallest multiple at or above the place, then smoothed down to the
// exact size. Every source pixel covers the same area at any scale, edges stay sharp, and only
// the seams between pixels are blended. In the window system's 32-bit form (0xFFRRGGBB): either
// kept here and redone only where the picture changed (update), or drawn straight into the
// window's own pixels where it is repainted (draw), so that nothing is copied twice. Each source
// row is smoothed across once and kept until it changes: a scrolled text screen only blends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "RGBAImage.hpp"

struct PixelArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelArea&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
    PixelArea united(const PixelArea& other) const;
};

// The few parts of a picture that changed: changes far apart stay apart, so that only they are
// scaled and shown again; areas that nearly touch, or more than kMost, are joined.
class PixelAreas {
  public:
    static constexpr std::size_t kMost = 8;
    PixelAreas() = default;
    PixelAreas(std::nullopt_t) {}
    PixelAreas(const PixelArea& area) { add(area); }
    PixelAreas(const std::optional<PixelArea>& area) {
        if (area) add(*area);
    }
    void add(const PixelArea& area);
    void add(const PixelAreas& areas);
    PixelArea bounding() const;
    bool empty() const { return areas_.empty(); }
    explicit operator bool() const { return !areas_.empty(); }
    std::size_t size() const { return areas_.size(); }
    const PixelArea& operator[](std::size_t i) const { return areas_[i]; }
    auto begin() const { return areas_.begin(); }
    auto end() const { return areas_.end(); }
    bool operator==(const PixelAreas&) const = default;

  private:
    std::vector<PixelArea> areas_;
};

class ScaledPicture {
  public:
    // Follows `picture` as it is to be scaled into exactWidth x exactHeight (rounded to whole
    // pixels): its rows moved up by `scrolled` since the last call, then the picture pixels
    // `changed` changed. Answers true when the size is new, and everything is to be drawn.
    bool follow(const RGBAImage& picture, double exactWidth, double exactHeight, int scrolled,
                const PixelAreas& changed);
    // Draws `area` of the scaled picture (scaled pixels, clipped to its size) into `dest`, whose
    // first pixel is the scaled picture's top left and whose rows are `stride` pixels apart.
    // The picture is the one last followed.
    void draw(const RGBAImage& picture, const PixelArea& area, std::uint32_t* dest, std::ptrdiff_t stride);

    // Follows the picture and keeps the whole scaled picture here, redone only where it changed
    // (everywhere after a scroll or a new size).
    void update(const RGBAImage& picture, double exactWidth, double exactHeight, const PixelAreas& changed,
                int scrolled = 0);
    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* pixels() const { return pixels_.data(); }
    std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // The part of the scaled picture the last update or draw wrote.
    const PixelArea& lastUpdated() const { return lastUpdated_; }

  private:
    // For each scaled column (or row): the two source pixels it blends and the second's weight
    // out of 256.
    struct Taps {
        std::vector<int> first, second;
        std::vector<std::uint32_t> weight;
        std::vector<int> seams; // the indices whose weight is not 0
        // Per source pixel: where its run of scaled pixels starts, and its seam with the next.
        std::vector<int> runStart, seamAt;
        std::vector<std::uint32_t> seamWeight;
        bool runs = true; // every seam blends a source pixel with the next one
    };
    static Taps taps(int scaled, int source);
    // Makes the taps for a new size and forgets every line; answers whether it was new.
    bool fit(const RGBAImage& picture, int width, int height);
    // Source row `sy` smoothed across, made where it is not at hand for source columns
    // [sx0, sx1).
    const std::uint32_t* line(const RGBAImage& picture, int sy, int sx0, int sx1);
    // Scaled columns [cx0, cx1) of rows [cy0, cy1) into dest (see draw).
    void render(const RGBAImage& picture, int cx0, int cy0, int cx1, int cy1, std::uint32_t* dest,
                std::ptrdiff_t stride);

    int width_ = 0, height_ = 0, sourceWidth_ = 0, sourceHeight_ = 0;
    Taps columns_, rows_;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> source_;
    // Every source row smoothed across, once: a scroll moves them with their rows (through the
    // slots), a change makes its part of its rows anew.
    std::vector<std::uint32_t> lines_;
    std::size_t lineStride_ = 0;
    std::vector<int> slots_; // per source row, its line's slot in lines_
    struct Span {
        int from = 0, to = 0; // source columns [from, to); none when empty
    };
    std::vector<Span> stale_; // per slot, the source columns its line is to be made again for
    PixelArea lastUpdated_;
};
