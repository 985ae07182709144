#pragma once
// A picture scaled to its place on the view sharp-bilinear: as if first enlarged by whole pixels
// (nearest neighbour) to the smallest multiple at or above the place, then smoothed down to the
// exact size. Every source pixel covers the same area at any scale, edges stay sharp, and only
// the seams between pixels are blended. Kept in the window system's 32-bit form (0xFFRRGGBB) and
// redone only where the picture changed: a typed character costs one cell.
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

class ScaledPicture {
  public:
    // Scales `picture` into exactWidth x exactHeight, rounded to whole pixels. Everything is redone
    // when a size changed; otherwise only the pixels showing `changed` (picture pixels), or none.
    void update(const RGBAImage& picture, double exactWidth, double exactHeight,
                std::optional<PixelArea> changed);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* pixels() const { return pixels_.data(); }
    std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // The part of the scaled picture the last update rewrote.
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

    int width_ = 0, height_ = 0, sourceWidth_ = 0, sourceHeight_ = 0;
    Taps columns_, rows_;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> source_, upper_, lower_;
    PixelArea lastUpdated_;
};
