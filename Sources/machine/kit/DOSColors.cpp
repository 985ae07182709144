// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSColors.hpp"

#include <cmath>

namespace DOSColors {

// Builds the sixteen colours from thirds of full intensity and converts an index to bytes on
// demand.
constexpr double L = 1.0 / 3.0, M = 2.0 / 3.0;

const std::array<DOSRGB, 16> palette = {{
    {0, 0, 0},
    {0, 0, M},
    {0, M, 0},
    {0, M, M},
    {M, 0, 0},
    {M, 0, M},
    {M, L, 0},
    {M, M, M},
    {L, L, L},
    {L, L, 1},
    {L, 1, L},
    {L, 1, 1},
    {1, L, L},
    {1, L, 1},
    {1, 1, L},
    {1, 1, 1},
}};

std::array<std::uint8_t, 3> bytes(std::uint8_t index) {
    const DOSRGB& c = palette[index & 15];
    // Rounding matters because 2/3 has no exact double: 2/3 * 255 must give 170, where truncation
    // could give 169.
    auto b = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255.0)); };
    return {b(c.red), b(c.green), b(c.blue)};
}

} // namespace DOSColors
