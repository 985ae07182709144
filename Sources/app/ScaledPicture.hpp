#pragma once
// A picture scaled to its place on the view by nearest-neighbour sampling (no smoothing), kept in
// the window system's 32-bit form (0xFFRRGGBB) and redone only where the picture changed. One
// full scale of a text screen to 1920x1080 costs a third of a general scaled image draw, and a
// typed character costs one cell.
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
    int width_ = 0, height_ = 0, sourceWidth_ = 0, sourceHeight_ = 0;
    std::vector<int> sourceColumn_, sourceRow_; // for each scaled column and row
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> line_;
    PixelArea lastUpdated_;
};
