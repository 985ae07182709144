// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The sixteen text-mode colours, also the default palette of pixel frames.
#include <array>
#include <cstdint>

struct DOSRGB {
    double red, green, blue;
};

namespace DOSColors {
extern const std::array<DOSRGB, 16> palette;
// The same colours as bytes (0, 85, 170, 255).
std::array<std::uint8_t, 3> bytes(std::uint8_t index);
} // namespace DOSColors
