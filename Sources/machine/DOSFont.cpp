#include "DOSFont.hpp"

// Until the atlas loader lands the font has no glyphs: cells show their background only.
DOSFont::DOSFont() { loadAtlas(); }
void DOSFont::loadAtlas() {}
void DOSFont::drawGlyph(std::uint8_t, std::uint8_t, std::uint8_t, double, double, double, double, RGBAImage&) const {}
const std::array<std::uint8_t, 4096>& DOSFont::glyphBits() {
    static const std::array<std::uint8_t, 4096> bits{};
    return bits;
}
