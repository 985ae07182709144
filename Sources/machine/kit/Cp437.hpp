// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <optional>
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
// The code page 437 byte that shows this character, if there is one (a key typed on the host
// shows as itself at the DOS prompt).
std::optional<std::uint8_t> fromUnicode(char32_t cp);
// Code page 437 bytes as Latin-1 bytes (the form the exit password is kept in, and what the
// guests that read Latin-1 take): a byte whose glyph is not in Latin-1 becomes '?'.
std::string toLatin1(std::string_view cp437);
inline std::uint8_t toLatin1(std::uint8_t byte) {
    const char32_t cp = toUnicode(byte);
    return cp <= 0xFF ? static_cast<std::uint8_t>(cp) : static_cast<std::uint8_t>('?');
}
// `count` cells of one byte (none for a count below 1): box lines, bars, single glyphs.
inline std::string repeat(std::uint8_t byte, int count = 1) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), static_cast<char>(byte)) : std::string();
}

} // namespace Cp437
