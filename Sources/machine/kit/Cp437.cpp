// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cp437.hpp"

#include <array>

namespace {

// Bytes 0x00-0x1F and 0x7F-0xFF of code page 437 as drawn on a PC screen.
constexpr std::array<char32_t, 32> kLow = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                           0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                           0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                           0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// The first entry is byte 0x7F, so byte b sits at b - 127: 0x80 is entry 1, U+00C7, and 0xFF is
// the last, U+00A0.
constexpr std::array<char32_t, 129> kHigh = {
    0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF,
    0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1,
    0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593,
    0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5,
    0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264,
    0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Decodes one scalar; returns false on malformed input (one byte consumed).
bool nextScalar(std::string_view s, std::size_t& i, char32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 110 means two bytes, 1110 three, 11110 four. A
    // continuation byte cannot start a sequence and gets 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length is checked against the end before later bytes are read, so a sequence cut off by
    // the end of the text counts as malformed.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return false;
    }
    // Keeps the lead byte's payload bits; each later byte adds six. C3 A4 starts as 3 and becomes
    // 0xE4.
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 2) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives one failure, then 'A'.
            ++i;
            return false;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    return true;
}

} // namespace

namespace Cp437 {

char32_t toUnicode(std::uint8_t b) {
    // The tables cover the two ends of the byte range; 0x20 to 0x7E stand for themselves.
    if (b < 32) return kLow[b];
    if (b < 127) return b;
    return kHigh[b - 127];
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+2550 becomes E2 95 90.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string toUtf8(std::string_view text) {
    std::string out;
    // A lower bound only: a cell can take up to three bytes of UTF-8, and the string grows as
    // needed.
    out.reserve(text.size());
    for (char c : text)
        appendUtf8(out, toUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string fromScalars(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // The loop has no step of its own because nextScalar moves i by at least one byte, on failure
    // too.
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (!nextScalar(utf8, i, cp) || cp > 0xFF) {
            out += '?';
        } else {
            // The scalar's value itself is the byte, with no glyph lookup: ä gives 0xE4 here, but
            // 0x84 in fromUnicodeGlyphs.
            out += static_cast<char>(cp);
        }
    }
    return out;
}

std::optional<std::uint8_t> fromUnicode(char32_t cp) {
    // Answering ASCII first also makes a space 0x20; the search would find byte 0, which is drawn
    // as a blank too.
    if (cp >= 32 && cp < 127) return static_cast<std::uint8_t>(cp);
    // Searches from the lowest byte up: ß, U+00DF, is found at 0xE1. A control character such as
    // U+000A is in neither table and gives none.
    for (int b = 0; b < 256; ++b)
        if ((b < 32 || b >= 127) && toUnicode(static_cast<std::uint8_t>(b)) == cp)
            return static_cast<std::uint8_t>(b);
    return std::nullopt;
}

std::string toLatin1(std::string_view cp437) {
    std::string out(cp437.size(), '?');
    for (std::size_t i = 0; i < cp437.size(); ++i)
        out[i] = static_cast<char>(toLatin1(static_cast<std::uint8_t>(cp437[i])));
    return out;
}

std::string fromUnicodeGlyphs(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        // A failure uses up one byte, so a broken sequence can leave several '?' in the result.
        if (!nextScalar(utf8, i, cp)) {
            out += '?';
            continue;
        }
        if (cp >= 32 && cp < 127) {
            out += static_cast<char>(cp);
            continue;
        }
        // Stays '?' when the search finds no glyph, which is also what happens to line breaks and
        // tabs.
        char found = '?';
        for (int b = 0; b < 256; ++b) {
            if ((b < 32 || b >= 127) && toUnicode(static_cast<std::uint8_t>(b)) == cp) {
                found = static_cast<char>(b);
                break;
            }
        }
        out += found;
    }
    return out;
}

} // namespace Cp437
