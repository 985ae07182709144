#pragma once
// Code page 437 text inside the machine is std::string with one byte per cell. Conversion to
// and from host (UTF-8) text happens only at the edges.
#include <cstdint>
#include <string>
#include <string_view>

namespace Cp437 {

// Host text to cells: each Unicode scalar U+0000..U+00FF stands for the byte of the same
// value; anything above becomes '?'. Malformed UTF-8 bytes become '?'.
std::string fromScalars(std::string_view utf8);
// The real glyph of each code page 437 byte as Unicode (for showing screens outside).
char32_t toUnicode(std::uint8_t byte);
std::string toUtf8(std::string_view cp437);
void appendUtf8(std::string& out, char32_t cp);
// UTF-8 host text to code page 437 by glyph (box lines, umlauts); unknown glyphs become '?'.
std::string fromUnicodeGlyphs(std::string_view utf8);
// `count` cells of one byte (none for a count below 1): box lines, bars, single glyphs.
inline std::string repeat(std::uint8_t byte, int count = 1) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), static_cast<char>(byte)) : std::string();
}

} // namespace Cp437
