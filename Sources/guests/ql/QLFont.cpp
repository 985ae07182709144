// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLFont.hpp"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// `high` holds the first digit of a pair until the second arrives. In "4G 7" the pair 4G is
// invalid and gives 0, and the 7 stays without a partner and is dropped.
std::array<std::uint8_t, 960> qlFontFromHex(std::string_view hex) {
    std::array<std::uint8_t, 960> table{};
    std::size_t n = 0;
    int high = -2; // -2: no first digit of a pair read yet
    for (char c : hex) {
        if (isSpace(c)) continue;
        if (high == -2) {
            high = hexDigit(c);
            // The invalid digit still has to count as the first of its pair. Left at -2, the next
            // digit would be taken as a first one and every later pair would shift by one.
            if (high == -1) high = -3; // remember that the pair is invalid
            continue;
        }
        const int low = hexDigit(c);
        const int byte = high >= 0 && low >= 0 ? high * 16 + low : 0;
        if (n < table.size()) table[n++] = static_cast<std::uint8_t>(byte);
        high = -2;
    }
    return table;
}

const std::array<std::uint8_t, 960>& qlFont() {
    static const std::array<std::uint8_t, 960> table = qlFontFromHex(qlFontHex);
    return table;
}

// The blank rows are static because the span only points at them. Slot 33, the letter A, starts at
// byte 330 of the table.
std::span<const std::uint8_t, 10> qlGlyph(int slot) {
    static const std::array<std::uint8_t, 10> blank{};
    if (slot < 0 || slot >= 96) return std::span<const std::uint8_t, 10>(blank);
    return std::span<const std::uint8_t, 10>(qlFont().data() + 10 * slot, 10);
}

int qlGlyphSlot(unsigned char c) {
    if (c == 0xA3) return 64;
    if (c == 0xA9) return 95;
    if (c >= 32 && c <= 126) return c - 32;
    return 0;
}
