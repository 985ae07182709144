// SPDX-License-Identifier: GPL-2.0-or-later
#include "PsionText.hpp"

#include <charconv>
#include <cmath>

#include "Text.hpp"

namespace psion {

// Latin-1 white space: tab to carriage return, blank, next line (0x85) and no-break space (0xA0).
// The parameter is unsigned so that bytes from 128 up compare as 128 to 255, not as negative
// values.
bool isSpace(unsigned char c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0;
}
bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isNumeric(unsigned char c) {
    return isAsciiDigit(c) || c == 0xB2 || c == 0xB3 || c == 0xB9 || c == 0xBC || c == 0xBD || c == 0xBE;
}
bool isLetter(unsigned char c) {
    // 0xAA, 0xB5 and 0xBA are the ordinal signs and the micro sign. The gaps left at 0xD7 and 0xF7
    // are the multiplication and division signs.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xAA || c == 0xB5 || c == 0xBA ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}
unsigned char upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // Latin-1 keeps its accented pairs 32 apart too, so 0xE9 becomes 0xC9. 0xDF and 0xFF have no
    // capital in Latin-1 and come back unchanged.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    return c;
}
unsigned char lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}
std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    return out;
}

namespace {
// Narrows [a, b) from both ends while `drop` accepts the byte; a text made only of such bytes ends
// with a == b and gives an empty string.
template <class Pred> std::string trim(std::string_view text, Pred drop) {
    std::size_t a = 0, b = text.size();
    while (a < b && drop(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && drop(static_cast<unsigned char>(text[b - 1])))
        --b;
    return std::string(text.substr(a, b - a));
}
} // namespace

std::string trimBlanks(std::string_view text) {
    return trim(text, [](unsigned char c) { return c == ' ' || c == '\t'; });
}
std::string trimWhitespace(std::string_view text) {
    return trim(text, isSpace);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first: without it the subtraction would wrap and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<double> readNumber(std::string_view text) {
    if (text.empty() || isSpace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    std::string_view hex = text;
    const bool negative = hex.front() == '-';
    if (hex.front() == '+' || hex.front() == '-') hex.remove_prefix(1);
    // Anything without a 0x prefix goes to the decimal reader whole, its sign included.
    if (hex.size() < 2 || hex[0] != '0' || (hex[1] != 'x' && hex[1] != 'X')) return Text::readReal(text);
    // from_chars does not take the 0x prefix in hex format, so only the digits may remain.
    hex.remove_prefix(2);
    double v = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, std::chars_format::hex);
    // The sign was already taken before the prefix, and from_chars would accept a minus here, so
    // "0x-1" must be refused by hand. A bare "0x" and leftovers as in "0x1g" fail here too.
    if (hex.empty() || hex.front() == '+' || hex.front() == '-' || end != hex.data() + hex.size())
        return std::nullopt;
    // from_chars leaves v untouched for overflow and underflow alike, so the result is chosen from
    // the exponent: "0x1p5000" gives infinity, "0x1p-5000" gives 0.
    if (ec == std::errc::result_out_of_range) {
        // Too large unless its binary exponent is negative.
        const auto p = hex.find_first_of("pP");
        v = p != std::string_view::npos && p + 1 < hex.size() && hex[p + 1] == '-' ? 0.0 : HUGE_VAL;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

std::optional<long long> readInteger(std::string_view text) {
    return Text::parseDecimal(text);
}

} // namespace psion
