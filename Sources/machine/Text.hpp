#pragma once
// Small text helpers shared by the shell's commands, the drive and the settings file.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace Text {

// a-z to A-Z; every other byte (code page 437 letters included) stays.
inline std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Length of the well-formed UTF-8 sequence that starts at s[i], else 0 (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut end).
inline std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    const std::size_t n = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0; // overlong
    if (lead == 0xED && byte(i + 1) > 0x9F) return 0; // surrogate
    if (lead == 0xF0 && byte(i + 1) < 0x90) return 0; // overlong
    if (lead == 0xF4 && byte(i + 1) > 0x8F) return 0; // past U+10FFFF
    return n;
}

inline bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// An optional sign and at least one digit, nothing else, within 64 bits.
inline std::optional<long long> parseDecimal(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

} // namespace Text
