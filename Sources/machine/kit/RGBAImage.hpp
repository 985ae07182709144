// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A plain RGBA picture (8 bits per component, rows top to bottom) made without any graphics
// library; the host wraps it for display.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

struct RGBAImage {
    int width = 0;
    int height = 0;
    // width * height * 4 bytes from `origin` on: red, green, blue, alpha. A picture that scrolls
    // keeps spare rows past its own, down which its rows slide rather than being copied.
    std::vector<std::uint8_t> data;
    std::size_t origin = 0;

    RGBAImage() = default;
    RGBAImage(int w, int h) : width(w), height(h), data(static_cast<std::size_t>(w) * h * 4, 0) {}
    std::uint8_t* bits() { return data.data() + origin; }
    const std::uint8_t* bits() const { return data.data() + origin; }
    std::size_t byteCount() const { return static_cast<std::size_t>(width) * height * 4; }
    std::uint8_t* pixel(int x, int y) { return bits() + (static_cast<std::size_t>(y) * width + x) * 4; }
    bool samePixels(const RGBAImage& other) const {
        return width == other.width && height == other.height &&
               std::equal(bits(), bits() + byteCount(), other.bits());
    }
    // Room for `rows` spare rows past the picture's own.
    void keepSpareRows(int rows) {
        data.resize(origin + byteCount() + static_cast<std::size_t>(rows) * width * 4);
    }
    // The rows move up by `rows`; the last `rows` rows keep what they held. Slides down the spare
    // rows while there are enough, and only then copies the picture back to the top.
    void scrollUp(int rows) {
        if (rows <= 0 || rows >= height) return;
        const std::size_t stride = static_cast<std::size_t>(width) * 4, by = rows * stride;
        const std::size_t kept = static_cast<std::size_t>(height - rows) * stride;
        if (origin + byteCount() + by <= data.size()) {
            std::memcpy(bits() + byteCount(), bits() + kept, by);
            origin += by;
            return;
        }
        std::memmove(data.data(), bits() + by, kept);
        std::memmove(data.data() + kept, bits() + kept, by);
        origin = 0;
    }
};
