// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A plain RGBA picture (8 bits per component, rows top to bottom) made without any graphics
// library; the host wraps it for display.
#include <cstdint>
#include <vector>

struct RGBAImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> data; // width * height * 4 bytes: red, green, blue, alpha

    RGBAImage() = default;
    RGBAImage(int w, int h) : width(w), height(h), data(static_cast<std::size_t>(w) * h * 4, 0) {}
    std::uint8_t* pixel(int x, int y) { return data.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};
